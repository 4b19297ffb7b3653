#pragma once
// CallEventDlg: the dialog for calls that devices place to the program ("DB call"). It queues
// call notifications, shows the oldest with a ring picture, "receive [%1] call event" and the
// call time, rings in a loop while the first call waits, and sends the user's answer to the
// calling device through the device manager ("answer" or "refuse"). An accepted call stays until
// the response to that very request arrives: success opens the channel in the live-view page
// with two-way talk; a response for another request, or one arriving after the call was
// rejected, changes nothing. Calls received more than 60 seconds ago (program clock) are dropped
// when the next one is due.
//
// Threads: OnLogicEvent runs on the logic library's bus thread and only emits a queued signal;
// everything else runs on the GUI thread.
#include <QImage>
#include <QString>
#include <vector>

#include "Common/Notify/MessageInfo.h"
#include "Common/QDlgSkin.h"
#include "IZRLogicObserver.h"

namespace Ui {
class CallEventDlg;
}

namespace ZRLogic {
class IDeviceManager;
}

class SoundClip;

class CallEventDlg : public QDlgSkin, public ZRLogic::IZRLogicObserver {
    Q_OBJECT
public:
    static constexpr const char* kRingObjectName = "CallEventRing";

    // Observes the device manager of the application object from here to the destructor.
    explicit CallEventDlg(QWidget* parent = nullptr);
    ~CallEventDlg() override;

    // Shows the dialog and queues a copy of the call; the first one rings and is displayed at
    // once, later ones wait silently.
    void AddCallEvent(const MessageInfo_t& call);

    // Bus thread: the response to a call-device action becomes SignalSetCallDevActionResponse.
    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override;

    // Inspection.
    const std::vector<MessageInfo_t>& Queue() const { return m_vecCalls; }
    SoundClip* Ring() const { return m_pRing; }
    int PendingAnswer() const { return m_iPendingSeq; }

Q_SIGNALS:
    void SignalSetCallDevActionResponse(int iRet, QString strAction, int iSeq);

public Q_SLOTS:
    void OnBtnAcceptClicked();
    void OnBtnRejectClicked();
    void OnSetCallDevActionResponse(int iRet, QString strAction, int iSeq);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowCurrentCall();
    void DisplayFront();
    void StartRing();
    void StopRing();
    // Drops the front call, then shows the next one or hides.
    void Next(bool enableTitleBar);

    Ui::CallEventDlg* ui;
    std::vector<MessageInfo_t> m_vecCalls;
    QImage* m_pBand = nullptr;  // owned by the shared picture cache
    QImage* m_pRingPic = nullptr;
    SoundClip* m_pRing = nullptr;  // a child while ringing (none without the sound library)
    ZRLogic::IDeviceManager* m_pDeviceManager = nullptr;
    // The "answer" request in flight for the front call: its sequence number (-1 none) and device.
    int m_iPendingSeq = -1;
    QString m_strPendingDevice;
};
