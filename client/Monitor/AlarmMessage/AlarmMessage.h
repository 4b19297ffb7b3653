#pragma once
// AlarmMessage: the alarm sub-page of the monitor page: the shared device-tree bar in its alarm
// mode at the left, the alarm message list at the right. A channel clicked in the tree is shown
// in the list; the page is the entry through which the monitor page reaches the list (resets,
// pushed alarms, an alarm's record asked for from a notification, activation, a moved window, a
// full record disk). A pushed alarm also marks its channel as having a new alarm (unless it is
// the channel on show) and writes the channel's row unread in the unread database.
//
// GUI thread only.
#include "Monitor/AlarmPageBase.h"

namespace Ui {
class AlarmMessage;
}
class AlarmMsgView;
class RealLeftBar;

class AlarmMessage : public AlarmPageBase {
    Q_OBJECT
public:
    explicit AlarmMessage(QWidget* parent = nullptr);
    ~AlarmMessage() override;

    void AddAlarmMessage(const MessageInfo_t& msg) override;
    // Each alarm goes to the list; each channel among them is marked once, for its last alarm
    // (its new-alarm mark and time, its unread row), whatever the number of its alarms.
    void AddAlarmMessages(const QList<MessageInfo_t>& msgs) override;
    void InitTreeState(int iState) override;
    void OpenAlarmMessage(int64_t iChnlUID, QString strMessageId, QString strToken, int64_t iAlarmTime) override;
    void Reset() override;
    void SetActive(bool bActive) override;
    void UpdatePopupPosition() override;

    AlarmMsgView* View() const;
    RealLeftBar* LeftBar() const;

public slots:
    void OnRecDiskFull() override;
    void OnChannelClicked(int64_t iChnlUID);
    void OnViewCommon(QString strCmd, QString strParam);

private:
    // Marks the channel of an alarm as having a new one (unless it is on show), at the alarm's
    // time, and writes the channel's row unread.
    void MarkChannel(const MessageInfo_t& msg);

    Ui::AlarmMessage* ui;
};
