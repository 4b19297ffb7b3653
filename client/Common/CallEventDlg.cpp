/*
 * Keeps incoming calls in a queue whose front is the one on screen, and lets the user answer or
 * refuse it. Accepting sends a request and remembers its sequence number and device; the result
 * comes back on the bus thread, crosses to the GUI thread as a signal and is matched against both
 * before the queue moves on. Rejecting moves on at once without waiting for a result. Next() is
 * the step both paths end in, and it needs a queue that is not empty.
 */
#include "Common/CallEventDlg.h"

#include <QEvent>
#include <QPainter>

#include "Common/NoticeRules.h"
#include "Common/ModalPrompts.h"
#include "Common/QCommon.h"
#include "Common/SoundClip.h"
#include "Common/SoundLibrary.h"
#include "MainFrame/ILiveView.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "System/QSystem.h"
#include "ZRLogicInterface.h"
#include "ui_CallEventDlg.h"

CallEventDlg::CallEventDlg(QWidget* parent)
    : QDlgSkin(parent)
    , ui(new Ui::CallEventDlg)
    , m_pDeviceManager(theClientApp.m_pDeviceManager)
{
    ui->setupUi(this);
    ui->labTitle->setText(tr("DB call"));
    ui->labAccept->setText(tr("Accept VT"));
    ui->labReject->setText(tr("Reject VT"));
    connect(ui->btnAccept, &QPushButton::clicked, this, &CallEventDlg::OnBtnAcceptClicked);
    connect(ui->btnReject, &QPushButton::clicked, this, &CallEventDlg::OnBtnRejectClicked);
    // Emitted on the bus thread: queued to this object's thread.
    connect(this, &CallEventDlg::SignalSetCallDevActionResponse, this, &CallEventDlg::OnSetCallDevActionResponse);
    QCommon* common = QCommon::Instance();
    // Either picture may be null or empty, so the painting code tests for both before drawing.
    m_pBand = common->GetLocalPic(QStringLiteral("./Skin/theme1/common/sos_bg.png"));
    m_pRingPic = common->GetLocalPic(QStringLiteral("./Skin/theme1/common/ring.png"));
    if (m_pDeviceManager)
        m_pDeviceManager->AddObserver(this);
    ui->wgtCallEventPic->installEventFilter(this);
    SetMoveTarget(this, true);
    setModal(true);
    setWindowFlags(windowFlags() | Qt::Dialog);
}

CallEventDlg::~CallEventDlg()
{
    // Returns once no delivery to this observer runs or will run.
    if (m_pDeviceManager)
        m_pDeviceManager->RemoveObserver(this);
    StopRing();
    delete ui;
}

void CallEventDlg::AddCallEvent(const MessageInfo_t& call)
{
    show();
    m_vecCalls.push_back(call);
    // Size 1 means the queue was empty before this call. A later call neither rings nor replaces
    // the one shown, and Next() does not start the ring again when its turn comes.
    if (m_vecCalls.size() == 1) {
        StartRing();
        DisplayFront();
    }
}

void CallEventDlg::StartRing()
{
    // Removes a clip left from an earlier call, so that two never play at once and the pointer to
    // the old one is not lost.
    StopRing();
    // The sound library is loaded by the first sound of the run; without it the call shows silently.
    m_pRing = SoundLibrary::Current().MakeClip(QSystem::Instance()->MessageVoice, this);
    if (!m_pRing)
        return;
    m_pRing->setObjectName(QString::fromLatin1(kRingObjectName));
    m_pRing->SetLoops(SoundClip::kInfinite);
    m_pRing->Play();
}

void CallEventDlg::StopRing()
{
    if (!m_pRing)
        return;
    m_pRing->Stop();
    delete m_pRing;
    m_pRing = nullptr;
}

void CallEventDlg::DisplayFront()
{
    const MessageInfo_t& call = m_vecCalls.front();
    ui->labMsg->setText(tr("receive [%1] call event").arg(call.strChannelName));
    ui->labTime->setText(NoticeRules::TimeText(call.iMsgTime));
}

void CallEventDlg::ShowCurrentCall()
{
    // Age is checked only here, when the queue advances; AddCallEvent() displays a first call
    // without this test. Dropping may empty the queue, so the check for a front call has to follow
    // it.
    NoticeRules::DropStale(&m_vecCalls, NoticeRules::NowSeconds());
    if (!m_vecCalls.empty())
        DisplayFront();
    else
        hide();
}

void CallEventDlg::Next(bool enableTitleBar)
{
    m_vecCalls.erase(m_vecCalls.begin());
    // With calls left, the title bar is not touched; it is enabled again only when this removal
    // empties the queue and the caller asks for it.
    if (!m_vecCalls.empty()) {
        ShowCurrentCall();
        return;
    }
    hide();
    IMainWindow* mainWindow = theClientApp.m_pMainFrame;
    if (enableTitleBar && mainWindow && !mainWindow->IsTitleBarEnabled())
        mainWindow->SetTitleBarEnabled(true);
}

void CallEventDlg::OnBtnAcceptClicked()
{
    StopRing();
    if (m_vecCalls.empty())
        return;
    const QString device = m_vecCalls.front().strDeviceId;
    // The call stays at the front while the request is in flight; its device is kept to recognise
    // the response.
    m_strPendingDevice = device;
    if (m_pDeviceManager)
        m_iPendingSeq = m_pDeviceManager->SetCallDevAction(device.toUtf8().constData(), "answer");
}

void CallEventDlg::OnBtnRejectClicked()
{
    StopRing();
    if (m_vecCalls.empty())
        return;
    if (m_pDeviceManager)
        m_pDeviceManager->SetCallDevAction(m_vecCalls.front().strDeviceId.toUtf8().constData(), "refuse");
    // A late answer to this call must not reach the next one.
    m_iPendingSeq = -1;
    m_strPendingDevice.clear();
    Next(false);
}

void CallEventDlg::OnSetCallDevActionResponse(int iRet, QString strAction, int iSeq)
{
    if (strAction != QLatin1String("answer"))
        return;
    // Accept as request 7, then reject: the pending number is -1, so response 7 stops here and
    // cannot remove the call now in front. The device check also covers a front call that has
    // changed.
    if (m_iPendingSeq == -1 || iSeq != m_iPendingSeq || m_vecCalls.empty() ||
        m_vecCalls.front().strDeviceId != m_strPendingDevice)
        return;
    m_iPendingSeq = -1;
    m_strPendingDevice.clear();
    const MessageInfo_t& call = m_vecCalls.front();
    // Result 0 opens the channel in the live view, 18 only shows that the call is accepted, and
    // other values show a failure. All three then drop the call.
    if (iRet == 18) {
        ToastParam_t toast;
        toast.parent = this;
        toast.text = tr("Call is accepted");
        ModalPrompts::ShowPageToast(toast);
    } else if (iRet == 0) {
        // A missing device manager gives -1, which the test below treats like an unknown channel:
        // nothing is opened, but the call is still removed.
        const int64_t uid =
            m_pDeviceManager ? m_pDeviceManager->GetChannelUID(call.strDeviceId.toUtf8().constData(), call.iChannelNo) : -1;
        ILiveView* liveView = theClientApp.m_pMainFrame ? theClientApp.m_pMainFrame->GetRealMonitor() : nullptr;
        if (uid >= 0 && liveView)
            liveView->PlayAndTalk(uid);
    } else {
        ToastParam_t toast;
        toast.parent = this;
        toast.text = tr("Accept failed");
        ModalPrompts::ShowPageToast(toast);
    }
    // Must come last: it erases the front element that `call` refers to.
    Next(true);
}

int CallEventDlg::OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (pEvent && pEvent->iType == ZRLogic::DeviceManagerSetCallDevActionEvent::kTypeId) {
        const auto* action = static_cast<const ZRLogic::DeviceManagerSetCallDevActionEvent*>(pEvent);
        // Copies the values out of the event, so the slot that runs later on the GUI thread does
        // not touch the event itself.
        Q_EMIT SignalSetCallDevActionResponse(pEvent->iResult, QString::fromStdString(action->strAction), pEvent->iSeq);
    }
    return 0;
}

int CallEventDlg::OnNotifyEvent(ZRLogic::ZRLogicEvent* /*pEvent*/)
{
    return 0;
}

bool CallEventDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->wgtCallEventPic && event->type() == QEvent::Paint && m_pRingPic && !m_pRingPic->isNull()) {
        QPainter painter(ui->wgtCallEventPic);
        painter.drawImage(ui->wgtCallEventPic->rect(), *m_pRingPic);
    }
    // The paint event is passed on after drawing, so unless the base filter consumes it the
    // widget's own painting follows, on top of the picture.
    return QDlgSkin::eventFilter(watched, event);
}

void CallEventDlg::paintEvent(QPaintEvent* event)
{
    // Calls QWidget directly, so any painting done by QDlgSkin is bypassed; the band is then
    // stretched over the full width, 200 pixels high.
    QWidget::paintEvent(event);
    if (m_pBand && !m_pBand->isNull()) {
        QPainter painter(this);
        painter.drawImage(QRect(0, 0, width(), 200), *m_pBand);
    }
}
