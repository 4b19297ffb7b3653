#pragma once
// AlarmPageBase: what the monitor page and the main window ask of the alarm-message page. The
// program's page is AlarmMessage (MonitorPageFactory::CreateAlarmPage); tests put stand-ins in
// its place.
// Channel ids are the tree's 64-bit unique ids; -1 means none.
//
// GUI thread only.
#include <QFrame>
#include <QList>
#include <QString>
#include <cstdint>

#include "Common/Notify/MessageInfo.h"

class AlarmPageBase : public QFrame {
    Q_OBJECT
public:
    explicit AlarmPageBase(QWidget* parent = nullptr);
    ~AlarmPageBase() override;

    // A newly pushed alarm; the view adds it when it concerns the channel being shown.
    virtual void AddAlarmMessage(const MessageInfo_t& msg) = 0;
    // Alarms that arrived together, in their order (by default one by one; AlarmMessage takes
    // them at once).
    virtual void AddAlarmMessages(const QList<MessageInfo_t>& msgs)
    {
        for (const MessageInfo_t& msg : msgs)
            AddAlarmMessage(msg);
    }
    // Passes a tree state to the page's device-tree panel; 0 shows the loading placeholder.
    virtual void InitTreeState(int iState) = 0;
    // Opens the alarm message list at that alarm; a channel not in the tree only gets a toast.
    virtual void OpenAlarmMessage(int64_t iChnlUID, QString strMessageId, QString strToken,
                                  int64_t iAlarmTime) = 0;
    // Clears the alarm message list and its state.
    virtual void Reset() = 0;
    // Whether the page is the current sub-module.
    virtual void SetActive(bool bActive) = 0;
    // Moves the alarm view's floating popup to the view's global top-left point.
    virtual void UpdatePopupPosition() = 0;

public slots:
    // The record drive has no space left: the page's record player ends local recording.
    virtual void OnRecDiskFull() = 0;

signals:
    // View commands of the page's device-tree panel, passed on unchanged.
    void SignalViewCommon(QString strViewCmd, QString strParam);
    // Asks for sub-module iView (0 live view) with a channel (-1 none).
    void SignalShowView(int iView, int64_t iChnlUID);
};
