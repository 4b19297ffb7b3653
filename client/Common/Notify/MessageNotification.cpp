/*
 * Shows notifications as a card in the corner of the screen. AddMessages sorts messages by kind,
 * passes alarms and new-message hints to the main window and chooses the list and index to show;
 * ShowMessageAt copies that entry into m_curMsg, from which the buttons and the painting work. A
 * picture comes in two steps, a download to a local file and a load into an image, and
 * m_iLoadTicket drops answers for a card no longer shown. m_pFrameGate limits how often arriving
 * messages cause a refresh, and m_pHideTimer fades the card and hides it.
 */
#include "Common/Notify/MessageNotification.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextOption>
#include <QTimer>
#include <QUrl>

#include "Common/AppClock.h"
#include "Common/CentralData/DBUnreadMessage.h"
#include "Common/DesktopServices.h"
#include "Common/DownloadManager/PictureDownloader.h"
#include "Common/KeyMemory/KeyMemory.h"
#include "Common/Notify/MessageNotifyDraw.h"
#include "Common/Notify/MessageTimer.h"
#include "Common/Notify/NotifyPictureLoader.h"
#include "Common/QCommon.h"
#include "Common/TonePreview.h"
#include "Common/TranslucentWindow.h"
#include "DeviceManager/IDeviceManager.h"
#include "KTGui/KTNormalImpPushButton.h"
#include "KTGui/KTNormalPushButton.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "System/VersionUpdateDlg.h"
#include "System/QSystem.h"
#include "desktop/FileRevealer.h"
#include "desktop/UrlOpener.h"
#include "ui_MessageNotification.h"
#include "vtl/DPrintLog.h"

namespace {

const QColor kAccent(0x11, 0x46, 0xFF);
const QColor kTextColour(0x2A, 0x2C, 0x4D);
const QColor kTimeColour(0x88, 0x88, 0x88);
// The loader is asked for this same size, so a picture that comes back at 177 by 100 needs no
// further scaling in ShowPicture.
constexpr int kPictureWidth = 177;
constexpr int kPictureHeight = 100;
constexpr int kPictureRadius = 7;

// The pointer is read afresh on each call and may be null, so callers test it before use.
IMainWindow* MainWindow()
{
    return theClientApp.m_pMainFrame;
}

// Returns the button it was given, so that the different button classes share one setup. A null
// name leaves the object name unset. The explicit setVisible is needed because Qt hides a widget
// when its parent is set. With Qt::NoFocus a click does not move the keyboard focus to the button.
QPushButton* MakeButton(QPushButton* button, QWidget* parent, const char* name, const QRect& geometry,
                        const QString& text, bool shown)
{
    button->setParent(parent);
    if (name)
        button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setText(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setVisible(shown);
    return button;
}

// Seconds since 1970 UTC shown in local time.
QString LocalTimeText(int64_t seconds, const QString& format)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString(format);
}

QFont PixelFont(const QFont& base, int pixels)
{
    QFont font(base);
    font.setPixelSize(pixels);
    return font;
}

// The returned pointer points into *keep, so the caller's byte array must outlive every use of the
// pointer and stay unchanged meanwhile.
const char* Utf8(const QString& text, QByteArray* keep)
{
    *keep = text.toUtf8();
    return keep->constData();
}

}  // namespace

MessageNotification::MessageNotification(QWidget* parent)
    : QWidget(parent), ui(new Ui::MessageNotification), m_pImage(new QImage())
{
    // Qt can queue a signal's arguments only when their types are registered; without this a
    // queued signal carrying one of them would not be delivered.
    qRegisterMetaType<int64_t>("int64_t");
    qRegisterMetaType<MessageInfo_t>("MessageInfo_t");
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MessageNotification"));
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    TranslucentWindow::Apply(this);

    // The buttons stand at fixed points of the pop-up, so its room stays.
    TranslucentWindow::GiveShadow(ui->wgtContentPos, 10, TranslucentWindow::Room::kKeep);
    ui->wgtContentPos->SetOwner(this);

    CreateButtons();

    m_pHideTimer = new QTimer(this);
    m_pHideTimer->setInterval(kTickMs);
    connect(m_pHideTimer, &QTimer::timeout, this, &MessageNotification::OnHideTimeOut);
    // Single shot: it is started after a refresh, and while it runs AddMessages only notes that
    // another refresh is due.
    m_pFrameGate = new QTimer(this);
    m_pFrameGate->setSingleShot(true);
    m_pFrameGate->setInterval(kFrameMs);
    connect(m_pFrameGate, &QTimer::timeout, this, &MessageNotification::OnFrameGate);

    m_pPictureLoader = new NotifyPictureLoader(this);
    // Queued, so that the answer arrives through the event loop and not in the middle of the call
    // that asked for the picture. The same holds for the downloader's signal below.
    connect(m_pPictureLoader, &NotifyPictureLoader::SignalLoaded, this, &MessageNotification::OnPictureLoaded,
            Qt::QueuedConnection);
    if (PictureDownloader* downloader = theClientApp.m_pPictureDownloader)
        connect(downloader, &PictureDownloader::SignalDownloadFinish, this,
                &MessageNotification::PictureDownloadFinishByPath, Qt::QueuedConnection);
    // Comes after the buttons, timers and loader exist, because the main window is handed this
    // object.
    ConnectMainWindow();
    hide();
}

MessageNotification::~MessageNotification()
{
    m_pHideTimer->stop();
    delete m_pPictureLoader;  // waits for a load under way, before the image goes
    m_pPictureLoader = nullptr;
    // The retry timers are created without a parent, so the map is their owner and they must be
    // deleted here.
    qDeleteAll(m_mapRetry);
    m_mapRetry.clear();
    delete m_pImage;
    delete ui;
}

// Creates each button once, at a fixed place; afterwards ShowMessageAt only shows and hides them.
// The new-version and detail buttons share one rectangle, which works because the first belongs to
// kind 5 and the other to kinds 6 and 7.
void MessageNotification::CreateButtons()
{
    m_pBtnClose = MakeButton(new QPushButton(), this, "btnClose", QRect(373, 26, 12, 12), QString(QChar(0xE696)), true);
    m_pBtnPrev = MakeButton(new QPushButton(), this, "btnPrev", QRect(11, 100, 8, 10), QString(QChar(0xE6C4)), true);
    m_pBtnNext = MakeButton(new QPushButton(), this, "btnNext", QRect(393, 100, 8, 10), QString(QChar(0xE694)), true);
    m_pBtnFileLocation = MakeButton(new KTGUI::KTNormalImpPushButton(), this, "btnFileLocation",
                                    QRect(226, 129, 160, 32), tr("Open Location"), true);
    m_pChkNotPrompt = new QCheckBox(tr("Not prompt"), this);
    m_pChkNotPrompt->setObjectName(QStringLiteral("chkNotPrompt"));
    m_pChkNotPrompt->setGeometry(26, 174, 150, 20);
    m_pChkNotPrompt->setCursor(Qt::PointingHandCursor);
    m_pChkNotPrompt->setFocusPolicy(Qt::NoFocus);
    m_pBtnAccept = MakeButton(new KTGUI::KTNormalImpPushButton(), this, nullptr, QRect(70, 185, 80, 30),
                              tr("Accept"), false);
    m_pBtnReject = MakeButton(new KTGUI::KTNormalPushButton(), this, nullptr, QRect(200, 185, 80, 30),
                              tr("Reject"), false);
    m_pBtnNewVersion = MakeButton(new KTGUI::KTNormalImpPushButton(), this, nullptr, QRect(205, 179, 135, 30),
                                  tr("Look New Version"), false);
    m_btnRealVideo = MakeButton(new QPushButton(), this, "m_btnRealVideo", QRect(273, 142, 48, 48),
                                QString(QChar(0xE6A6)), false);
    m_btnRealVideo->setToolTip(tr("Open Real Video"));
    m_btnOpenAlarmRecord = MakeButton(new QPushButton(), this, "m_btnOpenAlarmRecord", QRect(337, 142, 48, 48),
                                      QString(QChar(0xE67B)), false);
    m_btnOpenAlarmRecord->setToolTip(tr("Open Alarm Record"));
    m_btnVideoTalk = MakeButton(new QPushButton(), this, "m_btnVideoTalk", QRect(280, 190, 20, 20), QString(), false);
    m_btnVideoTalk->setToolTip(tr("Open Video Talk"));
    m_pBtnDetail = MakeButton(new KTGUI::KTNormalImpPushButton(), this, nullptr, QRect(205, 179, 135, 30),
                              tr("Look Detail"), false);

    connect(m_pBtnClose, &QPushButton::clicked, this, &MessageNotification::OnBtnClose);
    connect(m_pBtnPrev, &QPushButton::clicked, this, &MessageNotification::OnBtnPrev);
    connect(m_pBtnNext, &QPushButton::clicked, this, &MessageNotification::OnBtnNext);
    connect(m_pBtnFileLocation, &QPushButton::clicked, this, &MessageNotification::OnOpenLocation);
    connect(m_pChkNotPrompt, &QCheckBox::stateChanged, this, &MessageNotification::OnNotPrompt);
    connect(m_pBtnAccept, &QPushButton::clicked, this, &MessageNotification::OnAccept);
    connect(m_pBtnReject, &QPushButton::clicked, this, &MessageNotification::OnReject);
    connect(m_pBtnNewVersion, &QPushButton::clicked, this, &MessageNotification::SignalUpdateVersion);
    connect(m_btnRealVideo, &QPushButton::clicked, this, &MessageNotification::OnBtnRealVideo);
    connect(m_btnOpenAlarmRecord, &QPushButton::clicked, this, &MessageNotification::OnOpenAlarmRecord);
    connect(m_btnVideoTalk, &QPushButton::clicked, this, &MessageNotification::OnBtnVideoTalk);
    connect(m_pBtnDetail, &QPushButton::clicked, this, &MessageNotification::OnOpenDetailInfo);

    // Lets eventFilter notice the mouse entering these three buttons.
    m_btnRealVideo->installEventFilter(this);
    m_btnOpenAlarmRecord->installEventFilter(this);
    m_btnVideoTalk->installEventFilter(this);
}

void MessageNotification::ConnectMainWindow()
{
    if (IMainWindow* main = MainWindow())
        main->ConnectNotification(this);
}

// ---- Taking a message ----

void MessageNotification::AddMessage(const MessageInfo_t& msg, int screen)
{
    AddMessages(QList<MessageInfo_t>{msg}, screen);
}

// The loop gathers the outcome in locals (index, wanted, tone, shown) and the code after it
// applies that outcome once. Ten alarms in one call therefore give one resize, one tone and one
// change of card, while each message is still checked, numbered and handed on by itself.
void MessageNotification::AddMessages(const QList<MessageInfo_t>& msgs, int screen)
{
    QSystem* system = QSystem::Instance();
    IMainWindow* main = MainWindow();
    PictureDownloader* downloader = theClientApp.m_pPictureDownloader;
    // Messages numbered in this call start here. The download step after the loop compares iSeq
    // with it, so that pictures of alarms from earlier calls are not requested again.
    const int firstSeq = m_iSeqCounter;
    // What the messages one by one would leave: the shown list (the alarms, or the last other
    // message), the index shown in it, the window's size, whether the tone sounds, and whether
    // an alarm is on show (after another kind's notice none is: the next alarm then shows
    // itself, not the place the notice left in the list).
    bool alarmShown = isVisible() && m_curMsg.iMsgKind == 3;
    bool shown = false;
    bool showAlarms = false;
    bool tone = false;
    int index = m_iCurIndex;
    QSize wanted;
    // Alarms go on to the main window together, in their place among its other calls.
    QList<MessageInfo_t> toMain;
    // Called before any other call to the main window, so that the order of arrival is kept. For
    // two alarms, a system message and a third alarm, the main window gets the two alarms
    // together, then NotifyNewMessage, then the third alarm.
    const auto handOn = [&] {
        if (main && !toMain.isEmpty())
            main->AddAlarmMessages(toMain);
        toMain.clear();
    };
    for (const MessageInfo_t& msg : msgs) {
        MessageInfo_t copy(msg);
        if (!copy.bRemotePic && !copy.strPicUrl.isEmpty())
            copy.strPicPath = copy.strPicUrl;  // the picture is a local file

        switch (copy.iMsgKind) {
        case 3:
            // Without the alarm right for its channel an alarm is dropped entirely: it is neither
            // handed to the main window nor shown.
            if (!QCommon::HasRight(copy.iChannelUID, QCommon::kRightAlarm))
                continue;
            toMain.append(copy);
            // With prompting switched off the alarm has already been gathered for the main window,
            // but it gets no card, tone or place in the list.
            if (!system->MessagePrompt)
                continue;
            wanted = QSize(412, 212);
            tone = true;
            // A new alarm counts as not looked at, so the alarm list survives when the card fades
            // out by itself; OnHideTimeOut clears it only while this flag is set.
            m_bUserPaged = false;
            break;
        case 6:
            handOn();
            if (main)
                main->NotifyNewMessage(true);
            break;
        case 4:
        case 7:
        case 8:
            handOn();
            if (main)
                main->NotifyNewMessage(false);
            // A friend request stays in m_listFriend after its card has gone, until it is answered
            // or the list is cleared.
            if (copy.iMsgKind == 4) {
                m_listFriend.append(copy);
                emit SignalUpdateMyFriend(true);
            }
            break;
        case 1:
        case 2:
            wanted = QSize(412, 192);
            break;
        default:
            break;
        }
        if (copy.iMsgKind < 0 || copy.iMsgKind > 7)
            continue;  // 8, 9 and unknown kinds are not shown

        copy.iSeq = m_iSeqCounter++;
        copy.bPicLoaded = false;
        if (copy.iMsgKind == 3) {
            int current = index;
            m_listAlarm.append(copy);
            if (m_listAlarm.size() > kMaxAlarms) {
                // The oldest goes; the one looked at stays the one looked at.
                m_listAlarm.removeFirst();
                current = qMax(0, current - 1);
            }
            const int n = m_listAlarm.size();
            // A reader standing on the newest alarm follows to the new one, and any other position
            // stays. With three alarms and index 2, the append makes n 4, current equals n - 2 and
            // the index becomes 3; with index 0 it remains 0. When no alarm was on show, the
            // newest is taken.
            index = qBound(0, (!alarmShown || current == n - 2) ? n - 1 : current, n - 1);
            showAlarms = true;
            alarmShown = true;
        } else {
            if (copy.bRemotePic && !copy.strPicUrl.isEmpty() && downloader)
                downloader->Get(copy.strPicUrl);
            // Another kind of message replaces the shown list but leaves m_listAlarm alone, so the
            // next alarm brings the earlier ones back with it.
            m_listShow.clear();
            m_listShow.append(copy);
            index = 0;
            showAlarms = false;
            alarmShown = false;
        }
        shown = true;
    }
    // Hands on the alarms gathered since the last flush. It must come before the early return
    // below, since alarms taken with prompting off show nothing and would otherwise not reach the
    // main window.
    handOn();
    // Only kinds 1, 2 and 3 ask for a size, and the last of them in the batch wins; with none the
    // window keeps its size. This has to happen before size() is used to place the window.
    if (!wanted.isEmpty())
        resize(wanted);
    if (tone)
        PlayTone();
    if (!shown)
        return;

    // The pictures of the alarms taken that are still listed (an alarm that a later one of the
    // same batch pushed out of the list is never shown).
    if (downloader) {
        for (const MessageInfo_t& alarm : qAsConst(m_listAlarm)) {
            if (alarm.iSeq >= firstSeq && alarm.bRemotePic && !alarm.strPicUrl.isEmpty())
                downloader->Get(alarm.strPicUrl);
        }
    }
    // What the card shows changes at once; its painting and its picture wait for the frame's
    // refresh (at most one a frame, however many messages arrive).
    m_bCoalescing = true;
    if (showAlarms) {
        m_pBtnPrev->show();
        m_pBtnNext->show();
        // This is a copy, which is why PictureDownloadFinishByPath writes a finished file into
        // both lists.
        m_listShow = m_listAlarm;
    } else {
        m_pBtnPrev->hide();
        m_pBtnNext->hide();
    }
    ShowMessageAt(index);
    // Paging with the buttons runs without the flag, so the picture of a paged card is requested
    // right away.
    m_bCoalescing = false;

    move(PopupPosition(WorkArea(screen), size()));
    // show() sends no show event to a window that is already visible, so a new message must renew
    // the countdown here. For a hidden window showEvent starts the timer as well.
    ResetCountdown();
    show();
    // The first message after a quiet time is refreshed at once. If four more calls come while the
    // gate runs, they only set the flag and share a single refresh when it fires.
    if (m_pFrameGate->isActive()) {
        m_bRefreshDue = true;
        return;
    }
    Refresh();
    m_pFrameGate->start();
}

// Restarts the gate only after a refresh that was due. Otherwise the gate stays idle, and the next
// message is refreshed without delay.
void MessageNotification::OnFrameGate()
{
    if (!m_bRefreshDue)
        return;
    m_bRefreshDue = false;
    Refresh();
    m_pFrameGate->start();
}

void MessageNotification::Refresh()
{
    ++m_iRefreshes;
    // The request is made for m_curMsg as it stands now, so cards that were replaced since the
    // last refresh cost no picture load.
    if (m_bPictureDue) {
        m_bPictureDue = false;
        RequestPicture();
    }
    update();
    ui->wgtContentPos->update();
}

// Keeps the tone object while the configured file stays the same and replaces it when the setting
// has changed since the last alarm. A missing file is only logged, and only with TestVersion set;
// Play is called either way.
void MessageNotification::PlayTone()
{
    const QString file = QSystem::Instance()->MessageVoice;
    if (QSystem::Instance()->TestVersion && !QFile::exists(file))
        VTL_LOG("MessageNotification::AddMessage", 6, "file[%s] not exist", file.toUtf8().constData());
    if (!m_pTone || m_pTone->FileName() != file) {
        delete m_pTone;
        m_pTone = TonePreview::Create(file, this);
    }
    m_pTone->Play();
}

// Places the window at the lower right of the area. QRect::right() is the last pixel inside, so
// for an area of 1920 by 1040 at the origin and a card of 412 by 212 the result is (1919 - 412 -
// 3, 1039 - 212 - 3) = (1504, 824).
QPoint MessageNotification::PopupPosition(const QRect& area, const QSize& size)
{
    return QPoint(area.right() - size.width() - 3, area.bottom() - size.height() - 3);
}

// A set m_workArea function takes the place of the real screens. Otherwise -1 or a number past the
// last screen falls back to the primary screen, and with no screen at all a fixed rectangle keeps
// the position computable.
QRect MessageNotification::WorkArea(int screen) const
{
    if (m_workArea)
        return m_workArea(screen);
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* chosen = (screen >= 0 && screen < screens.size()) ? screens.at(screen) : QGuiApplication::primaryScreen();
    return chosen ? chosen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Brings any index into range and disables the arrow at each end: with five messages, index 5
// becomes 4 and the next arrow is disabled, while -1 becomes 0. A single message disables both
// arrows. An empty list sets the index to 0 and leaves m_curMsg as it was.
void MessageNotification::ShowMessageAt(int index)
{
    const int size = m_listShow.size();
    if (index <= 0) {
        m_pBtnPrev->setEnabled(false);
        index = 0;
    } else {
        m_pBtnPrev->setEnabled(true);
    }
    if (index >= size - 1) {
        m_pBtnNext->setEnabled(false);
        index = qMax(0, size - 1);
    } else {
        m_pBtnNext->setEnabled(true);
    }
    m_iCurIndex = index;
    if (size == 0)
        return;

    // m_curMsg is a copy, so what is later noted in it, such as bPicLoaded, does not reach the
    // list.
    m_curMsg = m_listShow.at(m_iCurIndex);
    LoadingPicture();
    ui->wgtContentPos->setToolTip(m_curMsg.strText);

    const int kind = m_curMsg.iMsgKind;
    if (kind == 3) {
        if (m_pChkNotPrompt->isChecked()) {
            // Unchecked without turning the prompt back on.
            disconnect(m_pChkNotPrompt, &QCheckBox::stateChanged, this, &MessageNotification::OnNotPrompt);
            // If the slot were still connected, it would also hide the card that is just being put
            // up.
            m_pChkNotPrompt->setChecked(false);
            connect(m_pChkNotPrompt, &QCheckBox::stateChanged, this, &MessageNotification::OnNotPrompt);
        }
        m_pChkNotPrompt->show();
        // Both actions depend on the user's rights for this alarm's channel, so they are decided
        // anew for each card.
        m_btnOpenAlarmRecord->setVisible(QCommon::HasRight(m_curMsg.iChannelUID, QCommon::kRightRecordReplay));
        m_btnRealVideo->setVisible(QCommon::HasRight(m_curMsg.iChannelUID, QCommon::kRightReal));
        m_btnVideoTalk->hide();
    } else {
        m_pChkNotPrompt->hide();
        m_btnOpenAlarmRecord->hide();
        m_btnRealVideo->hide();
        m_btnVideoTalk->hide();
    }
    m_pBtnFileLocation->setVisible(kind == 1 || kind == 2);
    m_pBtnAccept->setVisible(kind == 4);
    m_pBtnReject->setVisible(kind == 4);
    m_pBtnNewVersion->setVisible(kind == 5);
    m_pBtnDetail->setVisible(kind == 6 || kind == 7);
}

// ---- Countdown ----

void MessageNotification::ResetCountdown()
{
    // Gives the card its full life again and undoes a fade already begun. It does not start the
    // timer; StartCountdown does that when the window is shown.
    m_iLifeMs = kLifeMs;
    setWindowOpacity(1.0);
}

void MessageNotification::StartCountdown()
{
    if (!m_pHideTimer->isActive())
        m_pHideTimer->start();
    m_iLifeMs = kLifeMs;
}

void MessageNotification::StopCountdown()
{
    if (m_pHideTimer->isActive())
        m_pHideTimer->stop();
    m_iLifeMs = 0;
    // Alarms the user has paged through, or closed, count as seen and are forgotten, so the next
    // alarm starts a new list.
    if (m_bUserPaged)
        m_listAlarm.clear();
}

void MessageNotification::OnHideTimeOut()
{
    // While the mouse is over the card each tick first restores the full life and then takes one
    // tick off, so the card does not run out.
    if (m_bHover)
        ResetCountdown();
    // Catches a picture file that appears on disk only after the card was shown. A load under way
    // is not repeated, and neither is one for the path that failed last, which would otherwise be
    // tried on each tick.
    if (m_curMsg.bRemotePic && !m_curMsg.bPicLoaded && !m_bLoadPending && !m_curMsg.strPicPath.isEmpty() &&
        m_curMsg.strPicPath != m_strFailedPath && QFileInfo::exists(m_curMsg.strPicPath)) {
        LoadingPicture();
        update();
    }
    m_iLifeMs -= kTickMs;
    // The card is opaque until less than one second is left and then fades with the remaining
    // time: at 400 ms the opacity is 0.4. At zero or below it is hidden.
    if (m_iLifeMs >= 1000) {
        setWindowOpacity(1.0);
    } else if (m_iLifeMs > 0) {
        setWindowOpacity(m_iLifeMs / 1000.0);
    } else {
        if (m_bUserPaged)
            m_listAlarm.clear();
        hide();
    }
}

// ---- Mouse and events ----

bool MessageNotification::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip)
        VTL_LOG("MessageNotification::event", 2, "QEvent::ToolTip");
    return QWidget::event(event);
}

// Only watches: the base class returns false, so the buttons still receive their events.
bool MessageNotification::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_btnRealVideo || watched == m_btnOpenAlarmRecord || watched == m_btnVideoTalk) {
        if (event->type() == QEvent::ToolTip) {
            VTL_LOG("MessageNotification::eventFilter", 2, "QEvent::ToolTip");
        } else if (event->type() == QEvent::Enter) {
            VTL_LOG("MessageNotification::eventFilter", 2, "QEvent::Enter");
            activateWindow();  // so that the tool window's tooltips appear
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A drag starts only when the left button alone is held. The pressed point is kept relative to the
// window, and as the window has no frame, mouseMoveEvent can subtract it from the global position
// to keep that point under the cursor.
void MessageNotification::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->buttons() == Qt::LeftButton) {
        m_bDragging = rect().contains(event->pos());
        if (m_bDragging)
            m_ptDrag = event->pos();
    } else {
        m_bDragging = false;
    }
}

void MessageNotification::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    ResetCountdown();
    if (m_bDragging)
        move(event->globalPos() - m_ptDrag);
}

void MessageNotification::mouseReleaseEvent(QMouseEvent* event)
{
    ResetCountdown();
    QWidget::mouseReleaseEvent(event);
    m_bDragging = false;
}

// Coming back over a fading card makes it opaque at once; the flag then holds it there from tick
// to tick.
void MessageNotification::enterEvent(QEvent* event)
{
    ResetCountdown();
    m_bHover = true;
    QWidget::enterEvent(event);
}

void MessageNotification::leaveEvent(QEvent* event)
{
    m_bHover = false;
    QWidget::leaveEvent(event);
}

void MessageNotification::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
}

void MessageNotification::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    StartCountdown();
}

// The hover flag is cleared here too, since a flag left set on a hidden window would keep the next
// card from ever fading.
void MessageNotification::hideEvent(QHideEvent* event)
{
    m_bHover = false;
    m_iLifeMs = 0;
    if (m_pHideTimer->isActive())
        m_pHideTimer->stop();
    QWidget::hideEvent(event);
}

// ---- Buttons ----

void MessageNotification::OnBtnPrev()
{
    // Paging counts as having looked at the alarms, so the list is dropped when the card goes.
    // ShowMessageAt handles the ends of the list, so the index needs no check here.
    m_bUserPaged = true;
    ResetCountdown();
    ShowMessageAt(m_iCurIndex - 1);
    update();
}

void MessageNotification::OnBtnNext()
{
    m_bUserPaged = true;
    ResetCountdown();
    ShowMessageAt(m_iCurIndex + 1);
    update();
}

void MessageNotification::OnBtnClose()
{
    // Must be set before StopCountdown, which clears the alarm list only when this flag is set.
    m_bUserPaged = true;
    StopCountdown();
    hide();
}

// A recording is announced with its cover picture, while the user wants the video beside it: for
// kind 2 "clip.jpg" becomes "clip.mp4". The comparison is case-sensitive, and other kinds or
// endings come back unchanged.
QString MessageNotification::LocationPath(const QString& strPicPath, int iMsgKind)
{
    QString path = strPicPath;
    const QString cover = QStringLiteral(".jpg");
    if (iMsgKind == 2 && path.endsWith(cover))
        path = path.left(path.size() - cover.size()) + QStringLiteral(".mp4");
    return path;
}

void MessageNotification::OnOpenLocation()
{
    const QString path = LocationPath(m_curMsg.strPicUrl, m_curMsg.iMsgKind);
    if (!DesktopServices::FileRevealer().Reveal(path))
        VTL_LOG("MessageNotification::OnOpenLocation", 5, "the saved file could not be shown");
}

// The signal goes out first, while m_curMsg still describes the request on the card; then the card
// is hidden and the request leaves the list of open ones.
void MessageNotification::OnAccept()
{
    emit SignalAcceptFriendRequest(m_curMsg.iFriendId);
    hide();
    RemoveFriendRequest(m_curMsg.strTitle);
}

void MessageNotification::OnReject()
{
    emit SignalRejectFriendRequest(m_curMsg.iFriendId);
    hide();
    RemoveFriendRequest(m_curMsg.strTitle);
}

// Matches by title, so several open requests with the same title go together. Walking from the end
// keeps the indexes still to be visited valid after a removal. The signal then tells whether any
// request is left.
void MessageNotification::RemoveFriendRequest(const QString& strTitle)
{
    for (int i = m_listFriend.size() - 1; i >= 0; --i) {
        if (m_listFriend.at(i).strTitle == strTitle)
            m_listFriend.removeAt(i);
    }
    emit SignalUpdateMyFriend(!m_listFriend.isEmpty());
}

// Ticking the box turns alarm prompts off from now on: AddMessages then passes alarms to the main
// window without a card. The setting is written before the signal, so receivers read the new
// value.
void MessageNotification::OnNotPrompt(int iState)
{
    QSystem* system = QSystem::Instance();
    system->MessagePrompt = iState != Qt::Checked;
    hide();
    emit system->SignalValueChanged(QStringLiteral("MessagePrompt"));
}

void MessageNotification::OnOpenAlarmRecord()
{
    emit SignalQueryAlarmRecord(m_curMsg);
    if (theClientApp.m_pUnreadMessageDB)
        theClientApp.m_pUnreadMessageDB->InsertReadMessage(0, m_curMsg.iMsgId, true);
    // Opening the record counts as having seen the alarms. The card stays, and the list is cleared
    // when it runs out or is closed.
    m_bUserPaged = true;
}

void MessageNotification::OnBtnRealVideo()
{
    emit SignalRealVideoByAlarm(m_curMsg);
}

void MessageNotification::OnBtnVideoTalk()
{
    emit SignalVideoTalkByAlarm(m_curMsg);
}

// Both conditions are required: the mark in the text and an address that UrlOpener accepts as a
// web address. Anything else is shown by the client through SignalShowDetail.
bool MessageNotification::OpensInBrowser(const QString& strDetailUrl)
{
    return strDetailUrl.contains(QLatin1String("isLink=true")) &&
           desktop::UrlOpener::IsWebAddress(QUrl(strDetailUrl, QUrl::TolerantMode));
}

void MessageNotification::OnOpenDetailInfo()
{
    // A kind 7 message is passed on by its id alone, for its detail to be obtained; for the other
    // kinds the title and text already in the card go with the signal.
    if (m_curMsg.iMsgKind == 7) {
        emit SignalGetDetail(m_curMsg.iMsgId);
    } else if (OpensInBrowser(m_curMsg.strDetailUrl)) {
        DesktopServices::UrlOpener().OpenWebAddress(QUrl(m_curMsg.strDetailUrl, QUrl::TolerantMode));
    } else {
        emit SignalShowDetail(m_curMsg.iMsgId, m_curMsg.strTitle, m_curMsg.strText, 1);
    }
    hide();
}

void MessageNotification::OnClearNotDealFriend()
{
    m_listFriend.clear();
}

// ---- Pictures ----

void MessageNotification::SetPlaceholder()
{
    QImage* placeholder = QCommon::Instance()->GetLocalPic(QString::fromLatin1(kPlaceholder));
    // Copies of a QImage share their cache key, so equal keys mean m_pImage already holds the
    // placeholder, and the scaling and rounding need not be done again.
    if (placeholder && !placeholder->isNull() && m_pImage->cacheKey() == placeholder->cacheKey() &&
        !m_pixCard.isNull())
        return;  // shown already: its card picture stands
    ShowPicture(placeholder ? *placeholder : QImage());
    VTL_LOG("MessageNotification::LoadingPicture", 2, "[MessageNotification::m_pImage] path[%s]", kPlaceholder);
}

// Keeps the picture and prepares the pixmap that painting uses. The aspect ratio is not kept: a
// 400 by 400 picture is squeezed to 177 by 100. A null picture clears the pixmap, and the card is
// then painted without one.
void MessageNotification::ShowPicture(const QImage& picture)
{
    *m_pImage = picture;
    // Scaled and rounded once here: painting only draws it.
    m_pixCard = picture.isNull()
                    ? QPixmap()
                    : QCommon::Instance()->GetRoundedPixmap(
                          QPixmap::fromImage(picture.size() == QSize(kPictureWidth, kPictureHeight)
                                                 ? picture
                                                 : picture.scaled(kPictureWidth, kPictureHeight, Qt::IgnoreAspectRatio,
                                                                  Qt::FastTransformation)),
                          kPictureRadius, kPictureRadius);
}

// Puts up the placeholder at once and lets OnPictureLoaded replace it later. Kind 0 draws no
// picture and returns early. A message without a local file keeps the placeholder until
// PictureDownloadFinishByPath fills in the path and calls this again.
void MessageNotification::LoadingPicture()
{
    if (m_curMsg.iMsgKind == 0)
        return;
    ++m_iLoadTicket;  // an answer for an earlier message is dropped
    m_bLoadPending = false;
    m_bPictureDue = false;
    SetPlaceholder();
    if (m_curMsg.strPicPath.isEmpty())
        return;
    // Set even when the request itself waits for the refresh, so that OnHideTimeOut does not ask
    // for the same picture in between.
    m_bLoadPending = true;
    if (m_bCoalescing) {
        m_bPictureDue = true;  // asked by the frame's refresh, for the message shown then
        return;
    }
    RequestPicture();
}

void MessageNotification::RequestPicture()
{

    // The key: a remembered playback password for a device with its own key, else the serial.
    QString serial = m_curMsg.strDeviceId;
    // When the picture belongs to a related device, that device's serial must be used, as both the
    // password lookup and the default key depend on it.
    if (m_curMsg.bRelatedPic && !m_curMsg.vecRelated.empty())
        serial = QString::fromStdString(m_curMsg.vecRelated.front().strText2);
    QString key = serial;
    QByteArray serialUtf8;
    if (theClientApp.m_pDeviceManager &&
        theClientApp.m_pDeviceManager->GetDeviceEncryptMode(Utf8(serial, &serialUtf8)) == 1 &&
        theClientApp.m_pKeyMemory) {
        QString remembered;
        // If no password is remembered, key still holds the serial and the load is tried with
        // that.
        if (theClientApp.m_pKeyMemory->GetPassword(serial, &remembered, KeyMemory::kPlayback))
            key = remembered;
    }
    m_pPictureLoader->Load(m_iLoadTicket, m_curMsg.strPicPath, key.toStdString(), serial.toStdString(),
                           theClientApp.m_pVideoPlayer, QSize(kPictureWidth, kPictureHeight));
}

void MessageNotification::OnPictureLoaded(int iTicket, QString strPath, QImage image, bool bDecrypted)
{
    // Two tests, because the ticket tells one request from another while the path may have changed
    // for the card on show.
    if (iTicket != m_iLoadTicket || strPath != m_curMsg.strPicPath)
        return;  // the shown message changed meanwhile
    m_bLoadPending = false;
    if (image.isNull()) {
        VTL_LOG("MessageNotification::LoadingPicture", 5, "load pic failed, default pic");
        // Remembered so that the countdown tick does not load the same bad file again and again.
        m_strFailedPath = strPath;
        SetPlaceholder();
    } else {
        if (bDecrypted)
            VTL_LOG("MessageNotification::LoadingPicture", 2, "load pic failed, try decrypt and load again...");
        ShowPicture(image);
        VTL_LOG("MessageNotification::LoadingPicture", 2, "load pic success");
        // Ends the late-file check in OnHideTimeOut for this card. Only the copy on show is
        // marked; paging away and back loads the picture again.
        m_curMsg.bPicLoaded = true;
    }
    update();
    ui->wgtContentPos->update();
}

// On success the local path replaces the URL in the alarm list, in the shown list and, if it is
// the card on show, in m_curMsg. On failure one retry is arranged: the first failure stores a
// timer under the URL, the timer asks again, and the next result for that URL finds the timer and
// removes it without starting another.
void MessageNotification::PictureDownloadFinishByPath(int iError, QString strUrl, QString strFilePath)
{
    if (iError == 0 && !m_listShow.isEmpty()) {
        for (MessageInfo_t& alarm : m_listAlarm) {
            if (alarm.bRemotePic && alarm.strPicUrl == strUrl) {
                alarm.strPicUrl = alarm.strPicPath = strFilePath;
                break;
            }
        }
        // Starts one past the end, which m_iCurIndex cannot equal for a non-empty list, so a URL
        // found nowhere reloads nothing.
        int index = m_listShow.size();
        for (int i = 0; i < m_listShow.size(); ++i) {
            MessageInfo_t& shown = m_listShow[i];
            if (shown.bRemotePic && shown.strPicUrl == strUrl) {
                shown.strPicUrl = shown.strPicPath = strFilePath;
                index = i;
                break;
            }
        }
        if (index == m_iCurIndex) {
            m_curMsg.strPicUrl = m_curMsg.strPicPath = strFilePath;
            LoadingPicture();
            update();
        }
    }

    // take() removes the entry and gives a null pointer when there was none, so this one call both
    // tests for a retry and ends it.
    if (MessageTimer* retry = m_mapRetry.take(strUrl)) {
        // This was the one retry: whatever it brought, no more requests.
        retry->Stop();
        disconnect(retry, &MessageTimer::SignalReGetPicture, this, &MessageNotification::OnReGetPicture);
        delete retry;
    } else if (iError != 0 && !m_listShow.isEmpty() && !strUrl.isEmpty()) {
        // Started only while the card has messages to show, as a picture is of no use otherwise.
        // The map keeps the timer until the next result for this URL or the destructor.
        auto* retry = new MessageTimer(strUrl);
        connect(retry, &MessageTimer::SignalReGetPicture, this, &MessageNotification::OnReGetPicture);
        retry->Start(kRetrySeconds);
        m_mapRetry.insert(strUrl, retry);
    }
}

void MessageNotification::OnReGetPicture(QString strUrl)
{
    if (theClientApp.m_pPictureDownloader)
        theClientApp.m_pPictureDownloader->AddDownload(strUrl);
}

// ---- Drawing ----

QString MessageNotification::CardTitle() const
{
    switch (m_curMsg.iMsgKind) {
    case 0:
        return tr("NEW");
    case 3:
        // Counts from one for the reader: index 1 of five alarms gives "NEW (2/5)".
        return tr("NEW (%1/%2)").arg(m_iCurIndex + 1).arg(m_listShow.size());
    case 1:
    case 2:
        return m_curMsg.strChannelName;
    default:
        return QString();
    }
}

// For snapshots and recordings the text is cut with an ellipsis to the width of the card's line;
// for other kinds it is returned whole.
QString MessageNotification::CardLine() const
{
    if (m_curMsg.iMsgKind != 1 && m_curMsg.iMsgKind != 2)
        return m_curMsg.strText;
    return QFontMetrics(PixelFont(font(), kCardLinePixels)).elidedText(m_curMsg.strText, Qt::ElideRight, kCardLineWidth);
}

// Draws from m_curMsg and the prepared m_pixCard only, so a repaint loads and scales nothing. The
// white rounded card goes first, since everything else lies on it.
void MessageNotification::PaintContent(QPainter* painter)
{
    QWidget* content = ui->wgtContentPos;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(content->rect(), 6, 6);

    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::NoWrap);
    const QFont base = font();
    // option is captured by reference, so a wrap mode set before a call applies to that call and
    // to those after it.
    const auto drawText = [&](const QRect& box, const QString& text, int pixels, const QColor& colour) {
        painter->setFont(PixelFont(base, pixels));
        painter->setPen(colour);
        painter->drawText(box, text, option);
    };
    const auto elided = [&](const QString& text, int pixels, int width) {
        return QFontMetrics(PixelFont(base, pixels)).elidedText(text, Qt::ElideRight, width);
    };
    const auto drawPicture = [&](const QRect& box) {
        if (!m_pixCard.isNull())
            painter->drawPixmap(box, m_pixCard);
    };

    switch (m_curMsg.iMsgKind) {
    case 0: {
        painter->setBrush(kAccent);
        painter->drawEllipse(QRect(22, 22, 12, 12));
        drawText(QRect(42, 15, 280, 25), CardTitle(), 18, kAccent);
        // Filled in at the first painting and kept in m_curMsg, so that later repaints of the same
        // card show the same time.
        if (m_curMsg.iMsgTime == -1)
            m_curMsg.iMsgTime = AppClock::Instance().NowMs() / 1000;
        if (m_curMsg.bLongText) {
            option.setWrapMode(QTextOption::WordWrap);
            drawText(QRect(29, 75, 350, 40), m_curMsg.strText, 14, kTextColour);
            option.setWrapMode(QTextOption::NoWrap);
        } else {
            drawText(QRect(29, 83, 350, 25), m_curMsg.strText, 18, kTextColour);
        }
        const QRect timeBox = m_curMsg.bLongText ? QRect(29, 120, 350, 17) : QRect(29, 112, 350, 17);
        drawText(timeBox, LocalTimeText(m_curMsg.iMsgTime, QStringLiteral("yyyy/MM/dd hh:mm")), 12, kTimeColour);
        break;
    }
    case 3: {
        painter->setBrush(kAccent);
        painter->drawEllipse(QRect(22, 22, 12, 12));
        drawText(QRect(42, 15, 280, 25), CardTitle(), 18, kAccent);
        drawPicture(QRect(20, 54, kPictureWidth, kPictureHeight));
        // The channel name is cut to its box width before drawing and stays on one line; the alarm
        // text under it is not cut and may wrap.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        drawText(QRect(220, 53, 170, 25), elided(m_curMsg.strChannelName, 18, 170), 18, kTextColour);
        drawText(QRect(220, 80, 170, 17), m_curMsg.strText, 12, kTextColour);
        // An alarm without its own time shows when it arrived.
        const int64_t seconds = m_curMsg.iMsgTime != -1 ? m_curMsg.iMsgTime : m_curMsg.iRecvTime;
        if (seconds != -1)
            drawText(QRect(220, 112, 170, 17), LocalTimeText(seconds, QStringLiteral("MM/dd hh:mm:ss")), 12,
                     kTimeColour);
        break;
    }
    case 1:
    case 2: {
        painter->setBrush(kTextColour);
        painter->drawEllipse(QRect(22, 26, 8, 8));
        drawText(QRect(42, 15, 280, 25), elided(m_curMsg.strChannelName, 18, 280), 18, kTextColour);
        drawPicture(QRect(22, 54, kPictureWidth, kPictureHeight));
        drawText(QRect(220, 60, 160, 25), CardLine(), 18, kTextColour);
        drawText(QRect(220, 88, 160, 17), AppClock::Instance().Now().toString(QStringLiteral("yyyy/MM/dd hh:mm")), 12,
                 kTimeColour);
        break;
    }
    default:
        break;
    }
}
