#pragma once
// Monitor: the page of the monitor module in the main window's module tab. A bar of five
// sub-module buttons (MonitorTabBG) beside a stack of five pages: live view, record playback,
// alarm messages, device configuration and monitor settings (index 0-4; a channel id of -1
// means none). It is the one sender of the device manager's ChangeCorp (on an organisation
// change and on the user's refresh command) and keeps the refresh state that decides whether
// the local cache is dropped; it executes the view commands "ViewCmd-RefreshTreeBtn" and
// "ViewCmd-AlarmModuleRedDot" and passes alarm and device-configuration traffic of the main
// window on to the right page. The pages come from MonitorPageFactory.
//
// Threads: OnLogicEvent runs on the logic library's bus thread and only emits
// SignalChangeCorpResult, which reaches OnChangeCorpResult queued on the GUI thread; everything
// else runs on the GUI thread.
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "IZRLogicObserver.h"

namespace Ui {
class Monitor;
}
class AlarmPageBase;
class IDeviceConfigPage;
class LivePageBase;
class MonitorConfig;
class MonitorTabBG;
class PlaybackPageBase;
class QRadioButton;
class QStackedWidget;
struct MessageInfo_t;

class Monitor : public QWidget, public ZRLogic::IZRLogicObserver {
    Q_OBJECT
public:
    // Sub-module indexes: the button's place in the bar and the page's place in the stack.
    enum SubModule { kLive = 0, kPlayback = 1, kAlarm = 2, kDeviceConfig = 3, kMonitorConfig = 4, kCount = 5 };
    // The refresh states: organisation just set, load running, last load answered 0, last load
    // failed.
    enum RefreshState { kStateNew = 0, kStateLoading = 1, kStateLoaded = 2, kStateFailed = -1 };

    explicit Monitor(QWidget* parent = nullptr);
    ~Monitor() override;

    // The current organisation was set or switched: loads its tree, reloads the
    // device-configuration page and shows the live view.
    void ChangeCorp(const QString& corpId);
    // The module's tab was closed: resets the pages and shows the live view.
    void ResetModule();
    // The main window moved: the pages' floating parts follow it.
    void MoveFloatWidgets();
    // A notification asks to open its alarm: the alarm page, then the message there.
    void QueryAlarmRecord(const MessageInfo_t& msg);
    // A new alarm arrived.
    void AddAlarmMessage(const MessageInfo_t& msg);
    // Alarms that arrived together, in their order.
    void AddAlarmMessages(const QList<MessageInfo_t>& msgs);
    // A device push message for the device-configuration page.
    void PushSilenceMessage(QString strJson);

    LivePageBase* GetRealMonitor() const { return m_pRealMonitor; }
    PlaybackPageBase* GetPlayback() const { return m_pPlayback; }
    AlarmPageBase* GetAlarmMessage() const { return m_pAlarmMessage; }
    IDeviceConfigPage* GetDeviceConfig() const { return m_pDeviceConfig; }
    MonitorConfig* GetMonitorConfig() const { return m_pMonitorConfig; }

    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override;

    // For tests and the main window's look: the state, the corp, the dot, the bar and stack.
    int RefreshState() const { return m_iRefreshState; }
    const QString& CorpId() const { return m_strCorpId; }
    bool AlarmNewPoint() const { return m_bAlarmNewPoint; }
    QWidget* AlarmNewPointWidget() const { return m_wgtAlarmNewPoint; }
    MonitorTabBG* TabBar() const;
    QStackedWidget* Stack() const;
    QRadioButton* Button(int iIndex) const;

signals:
    void SignalChangeCorpResult(int iRet, int iDeptListSize);

public slots:
    void OnShowView(int iView, int64_t iChnlUID = -1);
    void OnViewCommon(QString strViewCmd, QString strParam);
    void OnTreeRefresh();
    void OnOpenMonitorSubModule();
    void OnChangeCorpResult(int iRet, int iDeptListSize);

private:
    void BuildPages();
    void ShowLiveView();
    void TellPagesActive();
    void ShowAlarmPoint();
    void OnRefreshCommand();

    Ui::Monitor* ui = nullptr;
    QString m_strCorpId;
    int m_iRefreshState = kStateNew;
    bool m_bAlarmNewPoint = false;
    QWidget* m_wgtAlarmNewPoint = nullptr;

    LivePageBase* m_pRealMonitor = nullptr;
    PlaybackPageBase* m_pPlayback = nullptr;
    AlarmPageBase* m_pAlarmMessage = nullptr;
    IDeviceConfigPage* m_pDeviceConfig = nullptr;
    MonitorConfig* m_pMonitorConfig = nullptr;
};
