#pragma once
// Playback: the record-playback page of the monitor module. The device tree (RealLeftBar) at
// the left; at the right a tab bar ("Cloud Record", "Device Record", an underline under the
// current one, and a mode button) over a stack of the two modes: the time axis
// (PlaybackTimeAxis, index 0) and the file list (PlayBackView, index 1). The page opens on the
// file list with the mode button checked and hidden, so the file list is what the user works
// in; the time axis is built behind it.
//
// The page passes the tree's channel choice to the file list and the file list's choice back to
// the tree, switches the record source of the mode shown, and answers the monitor page and the
// main window (reset, tree state, active page, running downloads, popup position).
//
// Threads: OnLogicEvent and OnNotifyEvent run on the logic's bus thread and only emit signals
// that the page's own connections queue to the GUI thread; everything else is GUI thread.
#include <QList>
#include <QMutex>
#include <QString>
#include <cstdint>
#include <map>
#include <string>

#include "Common/CoalescedNotice.h"
#include "IZRLogicObserver.h"
#include "Monitor/PlaybackPageBase.h"

namespace Ui {
class Playback;
}
class PlayBackView;
class PlaybackTimeAxis;
class QButtonGroup;
class QPushButton;
class RealLeftBar;

class Playback : public PlaybackPageBase, public ZRLogic::IZRLogicObserver {
    Q_OBJECT
public:
    explicit Playback(QWidget* parent = nullptr);
    ~Playback() override;

    // PlaybackPageBase.
    void Reset() override;
    void InitTreeState(int iState) override;
    void SetActive(bool bActive) override;
    bool CheckDownloadTasks() override;
    void UpdatePopupPosition() override;
    // For the selected channel: the file list queries again next time, and the month of record
    // days is asked for (no answer is waited for).
    void RequeryRecords();

    // Where the underline of a tab button goes, in the page's coordinates, from the button's
    // top-left corner there and its size: centred under it, 4 pixels below, 18 by 4.
    static QRect TabUnderLineRect(const QPoint& buttonTopLeft, const QSize& buttonSize);

    // The parts, for tests.
    RealLeftBar* LeftBar() const;
    PlaybackTimeAxis* TimeAxis() const { return m_pTimeAxis; }
    PlayBackView* FileView() const { return m_pFileView; }
    QPushButton* Button(const char* szObjectName) const;
    QWidget* TabUnderLine() const { return m_pTabUnderLine; }
    int64_t SelectedChannel() const { return m_llSelectedChannel; }
    int PendingCount() const;

    // Logic observer (bus thread).
    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override;

signals:
    void SignalUpdateRecordDate(int iResult, int iSeq, std::map<std::string, std::string> mapBitmap);
    void SignalToCloudStorage(QString strParam);
    void SignalToDeviceDetail(int64_t llChannelId);
    void SignalShowDevAddWgt();
    void SignalClearChannel();
    void SignalDeleteChannel(int64_t llChannelId);
    void SignalAddChannel();

public slots:
    void OnRecDiskFull() override;
    void OnChannelDblClicked(int64_t llChannelId);
    void OnViewCommon(QString strViewCmd, QString strParam);
    void OnSelectChannel(int64_t llChannelId);
    void OnQueryRecordBitmap(int64_t llChannelId);
    void OnRefresh();
    void OnToCloudStorage();
    void OnClearAllRecordMark();
    void OnClearCalendarMark();
    void OnQuitStopDownload(QDate date);
    void OnUpdateRecordDate(int iResult, int iSeq, std::map<std::string, std::string> mapBitmap);
    void OnClearChannel();
    void OnDeleteChannel(int64_t llChannelId);
    void OnAddChannel();
    void OnRecordModeChanged();
    void OnRecordTypeChanged();
    void OnCalendarDateChanged(QDate date);
    void OnCalendarMonthChanged(int iYear, int iMonth);
    void OnGoToday();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void InitConnections();
    void MoveTabUnderLine(QPushButton* pButton);
    void MoveUnderCheckedTab();
    // The month of record days of a channel; bTrack keeps its number in the pending list.
    void QueryRecordBitmap(int64_t llChannelId, bool bTrack);

    Ui::Playback* ui = nullptr;
    int64_t m_llSelectedChannel = -1;
    QButtonGroup* m_pTabGroup = nullptr;
    QList<int> m_listRequestNo;
    mutable QMutex m_mutex;
    QWidget* m_pTabUnderLine = nullptr;
    PlaybackTimeAxis* m_pTimeAxis = nullptr;
    PlayBackView* m_pFileView = nullptr;
    bool m_bObserving = false;
    // One SignalAddChannel for a burst of channel notifications not yet taken.
    CoalescedNotice m_channelAdded;
};
