/*
 * Drives the playback dialog's controls and keeps their states consistent, while the playing
 * itself is left to whoever is connected to the signals. A click or key travels through a slot
 * that checks the current flags and emits a request signal; the answer comes back through setters
 * such as SetPlaying and SetRecording, which store a flag and redraw the buttons that depend on
 * it. The plain setters emit nothing, so an owner can call them from its signal handlers without a
 * loop. A one-second timer, started by SetTimeRange and stopped by OnClose, renews the arrow-key
 * permit, shows or hides the side arrows and hides the operation bar in full screen.
 */
#include "Common/SinglePlayerDlg.h"

#include <QBitmap>
#include <QColor>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "Common/FullScreenFocus.h"
#include "Common/MessageTip.h"
#include "Common/PlayBackSpeed.h"
#include "Common/SpeedPopupPlacement.h"
#include "Common/PlayerDialogParts.h"
#include "Common/ProgressBar.h"
#include "Common/QCommon.h"
#include "Common/SingleVideoWidget.h"
#include "Common/StorageChecks.h"
#include "Common/TranslucentWindow.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "System/QSystem.h"
#include "VideoWindow/VideoStatusLabel.h"
#include "ui_SinglePlayerDlg.h"

namespace {

QString Glyph(ushort code)
{
    return QString(QChar(code));
}

// Looks the text up under the "QObject" context instead of this class's own, which tr() would use.
// The source string must match the catalogue entry exactly; with no match, translate() returns the
// English text unchanged.
QString GeneralText(const char* pszSource)
{
    return QCoreApplication::translate("QObject", pszSource);
}

// These code points lie in Unicode's private use area and have no standard picture, so a button
// needs a font that defines them to show its icon.
constexpr ushort kGlyphPrev = 0xE6C4;
constexpr ushort kGlyphNext = 0xE694;
constexpr ushort kGlyphMin = 0xE6A0;
constexpr ushort kGlyphMax = 0xE6AD;
constexpr ushort kGlyphRestore = 0xE6C1;
constexpr ushort kGlyphClose = 0xE696;
constexpr ushort kGlyphResume = 0xE6B3;
constexpr ushort kGlyphPause = 0xE6B0;
constexpr ushort kGlyphSoundOff = 0xE6B9;
constexpr ushort kGlyphSoundOn = 0xE6A1;
constexpr ushort kGlyphCapture = 0xE6C9;
constexpr ushort kGlyphRecord = 0xE6E7;
constexpr ushort kGlyphFullScreen = 0xE6BF;
constexpr ushort kGlyphExitFullScreen = 0xE6A2;

}  // namespace

SinglePlayerDlg::SinglePlayerDlg(QWidget* parent) : QDlgSkin(parent), ui(new Ui::SinglePlayerDlg)
{
    ui->setupUi(this);
    SetDrawBorder(false);
    // Where a compositor runs, it sets the dialog off what lies behind it; elsewhere the dialog
    // keeps a one-pixel border all round in the kit's border colour (as the kit's dialogs show
    // there), outside its white title band and bar, which would else melt into a white page
    // behind it.
    m_bEdge = !TranslucentWindow::Composited();
    // The margin frees the outermost pixel on each side for the line that paintEvent draws;
    // without it the child widgets would cover that line. The check for a compositor is made once,
    // here, and m_bEdge keeps the answer.
    if (m_bEdge)
        layout()->setContentsMargins(1, 1, 1, 1);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    // The loop runs over the addresses of the two members, so that the assignment through the
    // pointer sets the members themselves. The arrows are children of the dialog and are placed by
    // resizeEvent, not by a layout.
    for (QPushButton** arrow : {&m_pBtnPrev, &m_pBtnNext}) {
        *arrow = new QPushButton(this);
        (*arrow)->setFixedSize(30, 76);
        (*arrow)->setCursor(Qt::PointingHandCursor);
        (*arrow)->show();
    }
    m_pBtnPrev->setObjectName(QStringLiteral("m_pBtnPrev"));
    m_pBtnPrev->setToolTip(tr("Previous"));
    m_pBtnPrev->setText(Glyph(kGlyphPrev));
    m_pBtnNext->setObjectName(QStringLiteral("m_pBtnNext"));
    m_pBtnNext->setToolTip(tr("Next"));
    m_pBtnNext->setText(Glyph(kGlyphNext));
    ui->btnCapture->setToolTip(GeneralText("Capture"));
    ui->btnClose->setToolTip(GeneralText("Close"));

    // A child of the video's frame, painted over it.
    m_pRecordLabel = new VideoStatusLabel(ui->wgtPlay, 0);
    m_pRecordLabel->SetColor(QColor(68, 68, 68));
    m_pRecordLabel->setFixedSize(100, 22);
    m_pRecordLabel->SetColor(Qt::white);
    m_pRecordLabel->hide();

    ui->btnMin->setText(Glyph(kGlyphMin));
    ui->btnMax->setText(Glyph(kGlyphMax));
    ui->btnClose->setText(Glyph(kGlyphClose));
    ui->btnPause->setText(Glyph(kGlyphResume));
    ui->btnSound->setText(Glyph(kGlyphSoundOff));
    ui->btnCapture->setText(Glyph(kGlyphCapture));
    ui->btnRecord->setText(Glyph(kGlyphRecord));
    ui->btnFullScreen->setText(Glyph(kGlyphFullScreen));

    connect(ui->wgtProgress, &ProgressBar::SignalSeek, this, &SinglePlayerDlg::OnSeek);
    connect(ui->btnPause, &QToolButton::clicked, this, &SinglePlayerDlg::OnBtnPlay);
    connect(ui->btnSound, &QToolButton::clicked, this, &SinglePlayerDlg::OnBtnSound);
    connect(ui->btnCapture, &QToolButton::clicked, this, &SinglePlayerDlg::OnBtnCapture);
    connect(ui->btnRecord, &QToolButton::clicked, this, &SinglePlayerDlg::OnBtnRecord);
    connect(ui->btnSpeed, &QToolButton::clicked, this, &SinglePlayerDlg::OnBtnSpeed);
    connect(ui->btnFullScreen, &QToolButton::clicked, this, &SinglePlayerDlg::OnBtnFullScreen);
    connect(ui->btnMin, &QPushButton::clicked, this, &SinglePlayerDlg::OnBtnMin);
    connect(ui->btnMax, &QPushButton::clicked, this, &SinglePlayerDlg::OnBtnMax);
    connect(ui->btnClose, &QPushButton::clicked, this, &SinglePlayerDlg::OnClose);
    connect(m_pBtnPrev, &QPushButton::clicked, this, &SinglePlayerDlg::SignalPrev);
    connect(m_pBtnNext, &QPushButton::clicked, this, &SinglePlayerDlg::SignalNext);

    // The side arrows and the record label must exist before the dialog gets its size, because
    // resizeEvent uses all three without a null check.
    setFixedSize(900, 607);
    setWindowFlags(windowFlags() | Qt::Dialog);
    setWindowModality(Qt::WindowModal);
    SetMoveTarget(this, true);
    SetShowDialogLayer(false);

    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &SinglePlayerDlg::OnTimeOut);

    SingleVideoWidget* video = ui->wgtVideoWindow;
    // These signals are connected straight to the dialog's own, so an owner needs to know just the
    // dialog and not the video area inside it.
    connect(video, &SingleVideoWidget::SignalRefreshVideo, this, &SinglePlayerDlg::SignalRefreshVideo);
    connect(video, &SingleVideoWidget::SignalReplayVideo, this, &SinglePlayerDlg::SignalReplayVideo);
    connect(video, &SingleVideoWidget::SignalUnlockVideo, this, &SinglePlayerDlg::SignalUnlockVideo);
    connect(video, &SingleVideoWidget::SignalUnlockDevice, this, &SinglePlayerDlg::SignalUnlockDevice);
    connect(video, &SingleVideoWidget::SignalContinueVideo, this, &SinglePlayerDlg::SignalContinueVideo);
    connect(video, &SingleVideoWidget::SignalOpenCameraAndPlayVideo, this,
            &SinglePlayerDlg::SignalOpenCameraAndPlayVideo);

    // Qt delivers a key press to the focused widget first, and a focused button would take Space
    // as its own click. Filtering the children as well as the dialog lets eventFilter see the key
    // before they do.
    for (QObject* watched : std::initializer_list<QObject*>{
             m_pBtnPrev, m_pBtnNext, ui->btnClose, ui->btnCapture, ui->btnRecord, ui->btnSound, ui->btnPause,
             ui->wgtOperate, ui->wgtVideoWindow, ui->wgtProgress, ui->wgtBG, ui->wgtPlay, ui->wgtPlayArea,
             ui->wgtTitle, ui->btnMin, ui->btnMax, ui->label, ui->lblTime, ui->lblTitle, this})
        watched->installEventFilter(this);

    // Brings buttons, tooltips and flags to one agreed starting state. The speed member is still 0
    // when SetPlaying runs; SetPlaySpeed(1) then works the record button out again, and it stays
    // disabled because nothing plays yet.
    SetSoundOn(false);
    SetPlaying(false);
    SetPlaySpeed(1);
    SetRecording(false);
    ui->btnFullScreen->setChecked(false);
    ui->btnFullScreen->setToolTip(GeneralText("Full Screen"));

    m_pTip = new MessageTip(this);
    m_pTip->hide();
    // The tip has the keyboard while it shows: its keys count as the dialog's.
    m_pTip->installEventFilter(this);
    m_pScreenFocus = new FullScreenFocus(this);
}

// Deleting ui frees just the structure of pointers. The widgets it points to, like the timer and
// the tip, are children of the dialog and are destroyed by Qt's parent-child cleanup afterwards.
SinglePlayerDlg::~SinglePlayerDlg()
{
    m_pTimer->stop();
    delete ui;
}

SingleVideoWidget* SinglePlayerDlg::VideoWidget() const
{
    return ui->wgtVideoWindow;
}

bool SinglePlayerDlg::IsTicking() const
{
    return m_pTimer->isActive();
}

void SinglePlayerDlg::SetTitle(const QString& strTitle, const QString& strTime)
{
    ui->lblTitle->setText(strTitle);
    ui->lblTime->setText(strTime);
}

bool SinglePlayerDlg::SetTimeRange(int iBegin, int iEnd, bool bAbsolute)
{
    // Calling start() on a running timer would restart its interval, so repeated range updates
    // could keep pushing the next tick back. The tick is started before the range is checked and
    // therefore runs even when false is returned.
    if (!m_pTimer->isActive())
        m_pTimer->start(kTickMs);
    if (iBegin >= iEnd)
        return false;
    ui->wgtProgress->SetRange(iBegin, iEnd, bAbsolute);
    return true;
}

void SinglePlayerDlg::SetCurrentTime(int iValue)
{
    ui->wgtProgress->SetPosition(iValue);
}

int SinglePlayerDlg::GetCurrentTime() const
{
    return ui->wgtProgress->GetPosition();
}

int SinglePlayerDlg::GetBeginTime() const
{
    return ui->wgtProgress->GetBegin();
}

void SinglePlayerDlg::SetVideoSize(int iWidth, int iHeight)
{
    ui->wgtVideoWindow->SetVideoSize(iWidth, iHeight);
}

void* SinglePlayerDlg::GetPlayWndHandle()
{
    return ui->wgtVideoWindow->GetPlayWndHandle();
}

void SinglePlayerDlg::SetVideoUpdatesEnabled(bool bEnabled)
{
    ui->wgtVideoWindow->SetVideoUpdatesEnabled(bEnabled);
    // repaint() draws at once instead of queuing an update, so the state mask is on screen before
    // the caller goes on.
    if (bEnabled)
        ui->wgtVideoWindow->repaint();
}

void SinglePlayerDlg::SetVideoState(int iState)
{
    ui->wgtVideoWindow->SetVideoState(iState, QString());
    m_iVideoState = iState;
}

void SinglePlayerDlg::SetVideoText(const QString& strText)
{
    ui->wgtVideoWindow->SetVideoText(strText);
}

void SinglePlayerDlg::ShowDisconnected()
{
    constexpr int kStateDisconnected = 12;  // the video area's "Disconnected, click refresh"
    // Updates go on first, because with them off the video area shows the video and not the state
    // picture set next.
    SetVideoUpdatesEnabled(true);
    SetVideoState(kStateDisconnected);
    SetControlsEnabled(false);
}

void SinglePlayerDlg::SetPlaying(bool bPlaying)
{
    m_bPlaying = bPlaying;
    ui->btnPause->setText(Glyph(bPlaying ? kGlyphPause : kGlyphResume));
    ui->btnPause->setToolTip(GeneralText(bPlaying ? "Pause" : "Resume"));
    // Recording needs both normal speed and a running play. SetPlaySpeed applies the same test, so
    // the two setters may be called in either order: playing at 2X leaves the button disabled, and
    // a later SetPlaySpeed(1) enables it.
    ui->btnRecord->setEnabled(m_iPlaySpeed == 1 && m_bPlaying);
}

void SinglePlayerDlg::SetSoundOn(bool bOn)
{
    m_bSoundOn = bOn;
    ui->btnSound->setChecked(bOn);
    ui->btnSound->setText(Glyph(bOn ? kGlyphSoundOn : kGlyphSoundOff));
    ui->btnSound->setToolTip(GeneralText(bOn ? "Open Audio" : "Close Audio"));
}

// This is where the recording flag changes; the slots merely ask for a change with SignalRecord.
// Until the owner calls this, the dialog goes on treating the old state as true.
void SinglePlayerDlg::SetRecording(bool bRecording)
{
    m_bRecording = bRecording;
    ui->btnRecord->setChecked(bRecording);
    ui->btnRecord->setToolTip(GeneralText(bRecording ? "Stop Record" : "Start Record"));
    m_pRecordLabel->SetRecording(bRecording);
    m_pRecordLabel->setVisible(bRecording);
    if (bRecording)
        PlaceRecordLabel();
    ui->wgtProgress->SetSeekEnabled(!bRecording);
}

void SinglePlayerDlg::SetPlaySpeed(int iSpeed)
{
    m_iPlaySpeed = iSpeed;
    ui->btnSpeed->setText(QStringLiteral("%1X").arg(iSpeed));
    ui->btnRecord->setEnabled(iSpeed == 1 && m_bPlaying);
    ui->btnSound->setEnabled(iSpeed == 1);
}

// The request to end a recording has to come before SetRecording(false), which clears the flag
// tested here. The play speed is left as it is.
void SinglePlayerDlg::ResetControls(bool bClearTitle)
{
    if (m_bRecording)
        emit SignalRecord(false);
    if (bClearTitle) {
        ui->lblTitle->clear();
        ui->lblTime->clear();
    }
    ui->wgtProgress->Reset();
    SetPlaying(false);
    SetSoundOn(false);
    SetRecording(false);
    SetVideoUpdatesEnabled(true);
    SetVideoState(0);
    update();
}

// Writes the enabled states directly, without looking at speed or playing state. SetPlaying and
// SetPlaySpeed write the record button's state too, and SetPlaySpeed the sound button's, so for
// those the last call decides.
void SinglePlayerDlg::SetControlsEnabled(bool bEnabled)
{
    for (QWidget* control : std::initializer_list<QWidget*>{ui->btnCapture, ui->btnPause, ui->btnRecord,
                                                            ui->btnSound, ui->btnSpeed, ui->wgtProgress})
        control->setEnabled(bEnabled);
}

QWidget* SinglePlayerDlg::Control(int iIndex) const
{
    return PlayerDialogParts::Control(this, iIndex);
}

void SinglePlayerDlg::SetControlEnabled(int iIndex, bool bEnabled)
{
    // A number with no control behind it gives null and the call is ignored.
    if (QWidget* control = Control(iIndex))
        control->setEnabled(bEnabled);
}

void SinglePlayerDlg::SetControlVisible(int iIndex, bool bVisible)
{
    if (QWidget* control = Control(iIndex))
        control->setVisible(bVisible);
}

void SinglePlayerDlg::SetStatusVisible(bool bVisible)
{
    ui->btnSpeed->setVisible(bVisible);
}

void SinglePlayerDlg::SetRecordBtnVisible(bool bVisible)
{
    ui->btnRecord->setVisible(bVisible);
}

void SinglePlayerDlg::SetPrevBtnEnabled(bool bEnabled)
{
    m_pBtnPrev->setEnabled(bEnabled);
}

void SinglePlayerDlg::SetNextBtnEnabled(bool bEnabled)
{
    m_pBtnNext->setEnabled(bEnabled);
}

// With true both arrows appear at once, and from the next tick on OnTimeOut decides by the cursor.
// With false the flag keeps OnTimeOut from touching them, so they stay hidden.
void SinglePlayerDlg::SetPrevNextVisible(bool bVisible)
{
    m_bArrowsFollowMouse = bVisible;
    m_pBtnPrev->setVisible(bVisible);
    m_pBtnNext->setVisible(bVisible);
}

// Goes through OnBtnRecord, whose first branch emits SignalRecord(false) for a running recording.
// The flag itself falls when the owner answers with SetRecording(false).
void SinglePlayerDlg::StopRecording()
{
    if (m_bRecording)
        OnBtnRecord();
}

void SinglePlayerDlg::PlaceRecordLabel()
{
    // Centres the label in the play frame: in a frame 800 wide, the 100 wide label goes to x =
    // (800 - 100) / 2 = 350. The position is not kept up by a layout, so it is worked out again
    // whenever the frame may have changed size.
    m_pRecordLabel->move((ui->wgtPlay->width() - m_pRecordLabel->width()) / 2, 10);
    m_pRecordLabel->raise();
}

void SinglePlayerDlg::SetMainWindowTopMost(bool bTopMost)
{
    if (theClientApp.m_pMainFrame)
        theClientApp.m_pMainFrame->SetTopMost(bTopMost);
}

// ---- User actions ----

void SinglePlayerDlg::OnBtnPlay()
{
    // Resuming just asks; the button changes when the owner calls SetPlaying(true). Pausing asks
    // for the recording to end before the pause, then drops the speed to 1, so a clip paused at 4X
    // resumes at 1X.
    if (!m_bPlaying) {
        emit SignalResume();
        return;
    }
    if (m_bRecording)
        emit SignalRecord(false);
    emit SignalPause();
    if (m_iPlaySpeed != 1) {
        emit SignalSetPlaySpeed(1);
        SetPlaySpeed(1);
    }
}

void SinglePlayerDlg::OnBtnSound()
{
    const bool on = !m_bSoundOn;
    emit SignalSound(on);
    // The sound flag is set here without waiting for an answer, and after the signal, so it
    // replaces whatever a directly connected handler may have set.
    SetSoundOn(on);
}

void SinglePlayerDlg::OnBtnCapture()
{
    if (StorageChecks::FolderReady(QSystem::Instance()->strCurCapPath, this, tr("Storage path is not existed")))
        emit SignalCapture();
}

void SinglePlayerDlg::OnBtnRecord()
{
    if (m_bRecording) {
        // Stopping is never refused: a full disk must not keep a recording running.
        emit SignalRecord(false);
        return;
    }
    if (!StorageChecks::RecordingMayStart(QSystem::Instance()->strCurRecPath, this, tr("Storage path is not existed"),
                                          tr("The disk is insufficient, you need to free space!"))) {
        // A checkable button flips its check state with the click itself, so a refused start has
        // to clear it again.
        ui->btnRecord->setChecked(false);
        return;
    }
    emit SignalRecord(true);
}

void SinglePlayerDlg::OnBtnSpeed()
{
    // The popup is created on first use and kept as a child of the dialog. Until then m_pSpeed is
    // null, which OnTimeOut allows for.
    if (!m_pSpeed) {
        m_pSpeed = new PlayBackSpeed(this);
        connect(m_pSpeed, &PlayBackSpeed::SignalPlaybackSpeedChanged, this, &SinglePlayerDlg::OnPlaybackSpeedChanged);
    }
    if (m_pSpeed->isVisible()) {
        m_pSpeed->hide();
        return;
    }
    m_pSpeed->SetSpeed(m_iPlaySpeed);
    SpeedPopupPlacement::ShowAbove(m_pSpeed, ui->btnSpeed);
}

void SinglePlayerDlg::OnPlaybackSpeedChanged()
{
    if (!m_pSpeed)
        return;
    const int speed = m_pSpeed->GetSpeed();
    // Recording is allowed at speed 1 alone, so choosing 2X during a recording asks for its end
    // before the speed changes. Choosing 1X again leaves the recording running.
    if (speed != 1 && m_bRecording)
        emit SignalRecord(false);
    emit SignalSetPlaySpeed(speed);
    SetPlaySpeed(speed);
}

void SinglePlayerDlg::OnSeek(int iValue)
{
    const int begin = ui->wgtProgress->GetBegin();
    const int end = ui->wgtProgress->GetEnd();
    // The value is an offset from the start of the range, and the seek must land before its end.
    // With a range of 100 to 160, offset 30 gives 130 and passes unchanged; offset 60 would give
    // 160 and becomes 160 - 100 - 1 = 59. This counts on begin < end, which SetTimeRange demands.
    emit SignalSeek(begin + iValue < end ? iValue : end - begin - 1);
    // A seek plays on from the new place. The pause button's check state toggles with every
    // click, so after pause, seek, pause it no longer says whether the play was paused: the
    // playing flag does.
    if (ui->btnPause->isChecked() || !m_bPlaying)
        SetPlaying(true);
}

void SinglePlayerDlg::OnBtnMin()
{
    showMinimized();
}

void SinglePlayerDlg::OnBtnMax()
{
    if (m_bMaximized) {
        ui->btnMax->setText(Glyph(kGlyphMax));
        m_bMaximized = false;
        ShowNormalSize();
    } else {
        ui->btnMax->setText(Glyph(kGlyphRestore));
        // The flag changes before the size does, because the resize leads to UpdateMask, which
        // picks the corner radius from it. The call after the branches covers the case where no
        // resize event has come yet.
        m_bMaximized = true;
        ShowMaximized(false);
    }
    UpdateMask();
}

void SinglePlayerDlg::OnClose()
{
    // The timer stops first so that no tick works on a closing dialog. ResetControls asks for a
    // running recording to end before SignalStop goes out, and handlers of SignalStop already find
    // the playing, sound and recording flags false.
    m_pTimer->stop();
    ResetControls(true);
    emit SignalStop();
    close();
}

void SinglePlayerDlg::OnBtnFullScreen()
{
    if (!m_bFullScreen) {
        SetMainWindowTopMost(false);
        m_bFullScreen = true;
        ui->btnFullScreen->setText(Glyph(kGlyphExitFullScreen));
        ui->btnFullScreen->setToolTip(GeneralText("Exit Full Screen"));
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect r = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
        // Qt::Tool carries the window bit, which turns the child into a top-level window while it
        // keeps its parent; Qt::SubWindow lacks that bit and makes it a child again on the way
        // back. Changing the flags hides a widget, so a show call has to follow each change.
        ui->wgtPlay->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        ui->wgtPlay->setGeometry(r);
        ui->wgtPlay->showFullScreen();
        const int h = ui->wgtOperate->height();
        ui->wgtOperate->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        ui->wgtOperate->setGeometry(r.left(), r.bottom() - h, r.width(), h);
        ui->wgtOperate->show();
        m_pTip->SetText(tr("Press ESC or exit full screen button to escape full screen mode."));
        m_pTip->move((r.width() - m_pTip->width()) / 2, (r.height() - m_pTip->height()) / 2);
        m_pTip->show();
        m_pScreenFocus->Take(ui->wgtPlay, ui->wgtPlay);
    } else {
        m_bFullScreen = false;
        ui->btnFullScreen->setText(Glyph(kGlyphFullScreen));
        ui->btnFullScreen->setToolTip(GeneralText("Full Screen"));
        ui->wgtPlay->setWindowFlags(Qt::SubWindow);
        ui->wgtPlay->showNormal();
        ui->wgtOperate->setWindowFlags(Qt::SubWindow);
        ui->wgtOperate->show();
        m_pTip->hide();
        m_pScreenFocus->GiveBack();
        SetMainWindowTopMost(true);
    }
    // The play frame has a new width in both directions: on a screen 1920 wide the label moves to
    // x = (1920 - 100) / 2 = 910.
    PlaceRecordLabel();
}

void SinglePlayerDlg::OnTimeOut()
{
    if (!isVisible())
        return;
    // Every second tick with the dialog visible gives the permit back. The count is not restarted
    // by a key press, so the wait after a seek is anything up to about two seconds, depending on
    // where in the cycle the key came.
    if (++m_iTicks > 1) {
        m_iTicks = 0;
        m_bSeekKeyPermit = true;
    }
    if (m_bArrowsFollowMouse)
        PlayerDialogParts::ShowArrowsOver(ui->wgtPlay, m_pBtnPrev, m_pBtnNext);
    if (m_bFullScreen) {
        const QPoint cursor = QCursor::pos();
        const bool overVideo = ui->wgtVideoWindow->rect().contains(ui->wgtVideoWindow->mapFromGlobal(cursor));
        // The bar stays while the mouse is on it, while the speed popup is open, or when the
        // cursor is over the video and has moved since the last tick. A cursor resting on the
        // video therefore hides it at the next tick.
        const bool show = ui->wgtOperate->underMouse() || (overVideo && cursor != m_ptLastCursor) ||
                          (m_pSpeed && m_pSpeed->isVisible());
        if (show) {
            ui->wgtOperate->show();
            ui->wgtOperate->raise();
        } else {
            ui->wgtOperate->hide();
        }
        m_ptLastCursor = cursor;
    }
}

// Takes each key press on a watched widget and returns true even for keys without an action, so
// Tab or Enter does not reach the widget, and Escape outside full screen does nothing. Other
// events go on to the base class.
bool SinglePlayerDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDlgSkin::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Right:
        // Holding the key down produces a stream of presses. The permit is used up by the first
        // one, and the rest are dropped until OnTimeOut renews it; during a recording the arrows
        // do nothing.
        if (!m_bRecording && m_bSeekKeyPermit) {
            m_bSeekKeyPermit = false;
            ui->wgtProgress->StepForward();
        }
        break;
    case Qt::Key_Left:
        if (!m_bRecording && m_bSeekKeyPermit) {
            m_bSeekKeyPermit = false;
            ui->wgtProgress->StepBackward();
        }
        break;
    case Qt::Key_Space:
        OnBtnPlay();
        break;
    case Qt::Key_Escape:
        if (m_bFullScreen)
            OnBtnFullScreen();
        break;
    default:
        break;
    }
    return true;
}

void SinglePlayerDlg::paintEvent(QPaintEvent* event)
{
    QDlgSkin::paintEvent(event);
    if (!m_bEdge)
        return;
    QPainter painter(this);
    painter.setPen(QColor(0xdd, 0xdd, 0xdd));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height. Shrinking 900
    // x 607 to 899 x 606 keeps the right and bottom lines inside the dialog.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SinglePlayerDlg::moveEvent(QMoveEvent* event)
{
    PlaceRecordLabel();
    QDlgSkin::moveEvent(event);
}

void SinglePlayerDlg::resizeEvent(QResizeEvent* event)
{
    Q_UNUSED(event);
    PlayerDialogParts::PlaceSideArrows(this, m_pBtnPrev, m_pBtnNext);
    PlaceRecordLabel();
    UpdateMask();
}

// Builds the window's shape: pixels left at color0 are cut away, those painted color1 remain. A
// normal window gets corners of radius 10, a maximized one square corners. The bitmap has the
// current size, so it must be rebuilt after each resize.
void SinglePlayerDlg::UpdateMask()
{
    QBitmap mask(size());
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::color1);
    painter.setBrush(Qt::color1);
    const int radius = m_bMaximized ? 0 : 10;
    painter.drawRoundedRect(QRect(0, 0, width(), height()), radius, radius);
    // The painter has to let go of the bitmap before setMask reads it.
    painter.end();
    setMask(mask);
}

void SinglePlayerDlg::showEvent(QShowEvent* event)
{
    QDlgSkin::showEvent(event);
    PlaceRecordLabel();
}
