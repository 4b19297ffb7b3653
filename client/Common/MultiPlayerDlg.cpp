/*
 * Runs the window of a playback dialog with a video area of up to four windows, one progress bar
 * for each, and a shared row of controls. It plays nothing itself: clicks, seeks and keys leave as
 * signals, and the outside answers through setters, chiefly UpdateStatus, which shows the state of
 * the selected window. The speed button's text doubles as the store of the current speed. A timer,
 * started by StartTimer and stopped on closing, refreshes the side arrows and limits how fast the
 * arrow keys can seek.
 */
#include "Common/MultiPlayerDlg.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include "Common/PixmapButtonEx.h"
#include "Common/PlayBackSpeed.h"
#include "Common/SpeedPopupPlacement.h"
#include "Common/PlaybackWndInfo.h"
#include "Common/PlayerDialogParts.h"
#include "Common/ProgressBar.h"
#include "VideoWindow/QVideoWindow.h"
#include "ui_MultiPlayerDlg.h"

namespace {

// Looks the text up in the "QObject" translation context instead of this dialog's own, which tr()
// uses.
QString GeneralText(const char* pszSource)
{
    return QCoreApplication::translate("QObject", pszSource);
}

}  // namespace

MultiPlayerDlg::MultiPlayerDlg(QWidget* parent) : QDlgSkin(parent), ui(new Ui::MultiPlayerDlg)
{
    ui->setupUi(this);
    setFixedSize(900, 607);
    setWindowFlags(windowFlags() | Qt::Dialog);
    setWindowModality(Qt::WindowModal);
    SetMoveTarget(this, true);
    SetShowDialogLayer(false);
    m_imgTitle.load(QString::fromLatin1(PlayerDialogParts::kTitleBand));

    // Holds the address of the member pointer, so that one loop can create both arrows and store
    // each in its member.
    struct Arrow {
        PixmapButtonEx** button;
        const char* strip;
        QString tip;
    };
    for (const Arrow& arrow : {Arrow{&m_pBtnPrev, PlayerDialogParts::kPrevStrip, tr("Previous")},
                               Arrow{&m_pBtnNext, PlayerDialogParts::kNextStrip, tr("Next")}}) {
        auto* button = new PixmapButtonEx(nullptr);
        button->SetPixmaps(QString::fromLatin1(arrow.strip), 4);
        button->setParent(this);
        button->setFixedSize(30, 76);
        button->show();
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(arrow.tip);
        *arrow.button = button;
    }

    m_pTimer = new QTimer(this);
    // The connection is kept so that SetPrevNextVisible can cut exactly this one.
    m_tick = connect(m_pTimer, &QTimer::timeout, this, &MultiPlayerDlg::OnTimeOut);

    ui->btnCapture->setToolTip(GeneralText("Capture"));
    ui->btnClose->setToolTip(GeneralText("Close"));
    ui->stackedWidget->setCurrentIndex(0);

    // All four bars feed the same signal, which passes the seek on unchanged.
    for (ProgressBar* bar : {ui->progress_0, ui->progress_1, ui->progress_2, ui->progress_3})
        connect(bar, &ProgressBar::SignalSeek, this, &MultiPlayerDlg::SignalSeek);
    connect(ui->btnPause, &QPushButton::clicked, this, &MultiPlayerDlg::SignalPlay);
    connect(ui->btnSound, &QPushButton::clicked, this, &MultiPlayerDlg::SignalSound);
    connect(ui->btnCapture, &QPushButton::clicked, this, &MultiPlayerDlg::SignalCapture);
    connect(ui->btnRecord, &QPushButton::clicked, this, &MultiPlayerDlg::SignalRecord);
    connect(ui->btnSpeed, &QPushButton::clicked, this, &MultiPlayerDlg::OnBtnSpeed);
    connect(ui->btnClose, &QPushButton::clicked, this, &MultiPlayerDlg::OnClose);
    connect(m_pBtnPrev, &QPushButton::clicked, this, &MultiPlayerDlg::OnPrev);
    connect(m_pBtnNext, &QPushButton::clicked, this, &MultiPlayerDlg::OnNext);
    connect(ui->videoWindow, &QVideoWindow::SignalVideoEvent, this, &MultiPlayerDlg::SignalVideoEvent);
    connect(ui->videoWindow, &QVideoWindow::SignalSelWndChanged, this, &MultiPlayerDlg::SignalSelWndChanged);

    CloseAllWnds();
    ResetControls();

    // Key presses go to whichever child has the focus, so the children are filtered along with the
    // dialog for the playback keys to work from each of them.
    for (QObject* watched : std::initializer_list<QObject*>{
             m_pBtnPrev, m_pBtnNext, ui->btnClose, ui->btnCapture, ui->btnRecord, ui->btnSound, ui->btnPause,
             ui->wgtOperate, ui->videoWindow, ui->progress_0, ui->progress_1, ui->progress_2, ui->progress_3, this})
        watched->installEventFilter(this);
}

MultiPlayerDlg::~MultiPlayerDlg()
{
    // The tick handler uses widgets held by ui, so the timer is stopped before ui is deleted.
    if (m_pTimer->isActive())
        m_pTimer->stop();
    delete ui;
}

QVideoWindow* MultiPlayerDlg::VideoWindow() const
{
    return ui->videoWindow;
}

int MultiPlayerDlg::CurrentPage() const
{
    return ui->stackedWidget->currentIndex();
}

bool MultiPlayerDlg::IsTicking() const
{
    return m_pTimer->isActive();
}

int MultiPlayerDlg::StartTimer()
{
    if (!m_pTimer)
        return -1;
    // A running timer is left alone, so repeated calls do not restart its interval; they return 0
    // as well.
    if (!m_pTimer->isActive())
        m_pTimer->start(kTickMs);
    return 0;
}

void* MultiPlayerDlg::GetWndHandle(int iIndex)
{
    return ui->videoWindow->GetWndHandle(iIndex);
}

void MultiPlayerDlg::SetTitle(const QString& strTitle, const QString& strTime)
{
    ui->lblTitle->setText(strTitle);
    ui->lblTime->setText(strTime);
}

void MultiPlayerDlg::SetWndNum(int iCount)
{
    ui->videoWindow->SetWndNum(iCount);
}

void MultiPlayerDlg::SetWndUpdatesEnabled(int iIndex, bool bEnabled)
{
    ui->videoWindow->SetWndUpdatesEnabled(iIndex, bEnabled);
}

void MultiPlayerDlg::SetOperateEnabled(bool bEnabled)
{
    ui->wgtOperate->setEnabled(bEnabled);
}

void MultiPlayerDlg::SetControlEnabled(int iIndex, bool bEnabled)
{
    // Indices above 4 are ignored even when a control exists for them, as is an index without a
    // control.
    if (QWidget* control = PlayerDialogParts::Control(this, iIndex); control && iIndex <= 4)
        control->setEnabled(bEnabled);
}

void MultiPlayerDlg::SetPrevBtnEnabled(bool bEnabled)
{
    m_pBtnPrev->setEnabled(bEnabled);
}

void MultiPlayerDlg::SetNextBtnEnabled(bool bEnabled)
{
    m_pBtnNext->setEnabled(bEnabled);
}

void MultiPlayerDlg::SetVideoState(int iIndex, int iState)
{
    ui->videoWindow->SetVideoState(iIndex, iState, QString());
}

void MultiPlayerDlg::SetWndTitle(int iIndex, const QString& strTitle, bool bPlaying)
{
    ui->videoWindow->SetBarTitle(iIndex, strTitle, true);
    ui->videoWindow->SetBarButtonsVisible(iIndex, false);
    ui->videoWindow->SetBarEnable(iIndex, bPlaying);
    ui->videoWindow->SetBarPlaying(iIndex, bPlaying);
}

void MultiPlayerDlg::SetPrevNextVisible(bool bVisible)
{
    // Cutting the old connection first keeps repeated calls with true from connecting twice, which
    // would run OnTimeOut twice per tick. While the arrows are hidden, the tick must not handle
    // them.
    disconnect(m_tick);
    if (bVisible)
        m_tick = connect(m_pTimer, &QTimer::timeout, this, &MultiPlayerDlg::OnTimeOut);
    m_pBtnPrev->setVisible(bVisible);
    m_pBtnNext->setVisible(bVisible);
}

ProgressBar* MultiPlayerDlg::GetProgressBar(int iIndex) const
{
    switch (iIndex) {
    case 0:
        return ui->progress_0;
    case 1:
        return ui->progress_1;
    case 2:
        return ui->progress_2;
    // Any other index, including a negative one, yields the last bar, so callers get a bar in
    // every case and need no null check.
    default:
        return ui->progress_3;
    }
}

int MultiPlayerDlg::GetSelectedWnd() const
{
    return ui->videoWindow->GetSelectedWnd();
}

int MultiPlayerDlg::SetRecordStatus(int iIndex, bool bRecording)
{
    ui->videoWindow->SetRecordStatus(iIndex, bRecording);
    return 0;
}

// Restores texts, check marks, tips and bars to their idle look; which buttons are enabled and
// which bar's page is in front stay as they were.
int MultiPlayerDlg::ResetControls()
{
    ui->lblTitle->clear();
    ui->lblTime->clear();
    ui->btnPause->setChecked(false);
    ui->btnPause->setToolTip(tr("Pause"));
    ui->btnSound->setChecked(false);
    ui->btnSound->setToolTip(tr("Open Audio"));
    ui->btnCapture->setToolTip(GeneralText("Capture"));
    ui->btnRecord->setChecked(false);
    ui->btnRecord->setToolTip(GeneralText("Start Record"));
    ui->btnSpeed->setText(QStringLiteral("1X"));
    for (ProgressBar* bar : {ui->progress_0, ui->progress_1, ui->progress_2, ui->progress_3})
        bar->Reset();
    return 0;
}

void MultiPlayerDlg::UpdateStatus(const PlaybackWndInfo_t& info)
{
    const int selected = GetSelectedWnd();
    // A selection outside 0 to 3 leaves the current bar in front.
    if (selected >= 0 && selected <= 3)
        ui->stackedWidget->setCurrentIndex(selected);
    // GetPlaySpeed reads this text back, so its form, a number followed by a capital X, must stay
    // in step with that method.
    ui->btnSpeed->setText(QStringLiteral("%1X").arg(info.iSpeed));
    ui->btnSpeed->setVisible(info.strPlayType == QLatin1String("cloud"));
    const bool paused = info.iPlayState == PlaybackWndInfo_t::kPaused;
    const bool playing = info.iPlayState == PlaybackWndInfo_t::kPlaying;
    ui->btnPause->setChecked(paused);
    ui->btnPause->setToolTip(GeneralText(paused ? "Resume" : "Pause"));
    ui->btnSound->setChecked(info.bAudioOpen);
    ui->btnSound->setToolTip(GeneralText(info.bAudioOpen ? "Close Audio" : "Open Audio"));
    ui->btnRecord->setChecked(info.bRecording);
    ui->btnRecord->setToolTip(GeneralText(info.bRecording ? "Stop Record" : "Start Record"));
    for (QPushButton* button : {ui->btnPause, ui->btnSound, ui->btnSpeed, ui->btnCapture})
        button->setEnabled(paused || playing);
    // Recording needs running playback: when paused, the buttons above stay enabled but this one
    // does not.
    ui->btnRecord->setEnabled(playing);
    // Has to follow the general enabling above, which it overrides. Playing at speed 4, for
    // example, leaves pause, speed and capture enabled but turns sound and record off.
    if (info.iSpeed != 1) {
        ui->btnSound->setEnabled(false);
        ui->btnRecord->setEnabled(false);
    }
}

// Takes the speed from the button's text: "8X" becomes "8" and then 8. A text that is not a whole
// number gives 0.
int MultiPlayerDlg::GetPlaySpeed() const
{
    QString text = ui->btnSpeed->text();
    text.remove(QLatin1Char('X'), Qt::CaseSensitive);
    bool ok = false;
    const int speed = text.toInt(&ok, 10);
    return ok ? speed : 0;
}

int MultiPlayerDlg::CloseAllWnds()
{
    for (int i = 0; i < 4; ++i)
        ui->videoWindow->SetVideoState(i, 3, QString());
    return 0;
}

// The controls are reset and the timer stopped before the signal goes out, so a directly connected
// receiver already finds the dialog idle.
void MultiPlayerDlg::OnClose()
{
    ResetControls();
    CloseAllWnds();
    m_pTimer->stop();
    emit SignalClose();
    close();
}

void MultiPlayerDlg::OnPrev()
{
    // Resetting comes before the signal; the other way round, it would wipe the title and states
    // that a directly connected receiver sets for the newly chosen recording.
    ResetControls();
    CloseAllWnds();
    emit SignalPrev();
}

void MultiPlayerDlg::OnNext()
{
    ResetControls();
    CloseAllWnds();
    emit SignalNext();
}

void MultiPlayerDlg::OnTimeOut()
{
    PlayerDialogParts::ShowArrowsOver(ui->videoWindow, m_pBtnPrev, m_pBtnNext);
    // Permission to seek returns on every second tick: the first raises the counter to 1, the
    // second to 2, which resets it. A held arrow key therefore steps at most once per two ticks.
    if (++m_iTicks > 1) {
        m_iTicks = 0;
        m_bSeekPermit = true;
    }
}

void MultiPlayerDlg::OnBtnSpeed()
{
    // The popup is created on first use and then reused; as a child of the dialog it is deleted
    // with it.
    if (!m_pSpeed) {
        m_pSpeed = new PlayBackSpeed(this);
        connect(m_pSpeed, &PlayBackSpeed::SignalPlaybackSpeedChanged, this, &MultiPlayerDlg::OnPlaybackSpeedChanged);
    }
    // A click while the popup is open closes it again.
    if (m_pSpeed->isVisible()) {
        m_pSpeed->hide();
        return;
    }
    m_pSpeed->SetSpeed(GetPlaySpeed());
    SpeedPopupPlacement::ShowAbove(m_pSpeed, ui->btnSpeed);
}

// Only passes the choice on. The button keeps its old text until UpdateStatus reports the new
// speed, so a refused change is not displayed.
void MultiPlayerDlg::OnPlaybackSpeedChanged()
{
    if (m_pSpeed)
        emit SignalSpeed(m_pSpeed->GetSpeed());
}

// Handles the playback keys for all watched widgets. Each key press is consumed, handled or not,
// so Escape does not reach the dialog's default handling and Space does not also click the focused
// button.
bool MultiPlayerDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDlgSkin::eventFilter(watched, event);
    ProgressBar* bar = GetProgressBar(GetSelectedWnd());
    const bool recording = ui->btnRecord->isChecked();
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Right:
        // Stepping is blocked while the record button is checked, and each step uses up the
        // permission that OnTimeOut grants again.
        if (!recording && m_bSeekPermit) {
            bar->StepForward();
            m_bSeekPermit = false;
        }
        break;
    case Qt::Key_Left:
        if (!recording && m_bSeekPermit) {
            bar->StepBackward();
            m_bSeekPermit = false;
        }
        break;
    case Qt::Key_Space:
        emit SignalPlay();
        break;
    default:
        break;
    }
    return true;
}

void MultiPlayerDlg::paintEvent(QPaintEvent* event)
{
    // The base class paints first, so that the title band lies on top of its background.
    QDlgSkin::paintEvent(event);
    QPainter painter(this);
    PlayerDialogParts::PaintTitleBand(painter, this, m_imgTitle);
}

void MultiPlayerDlg::moveEvent(QMoveEvent* event)
{
    QDlgSkin::moveEvent(event);
    ui->videoWindow->ReLayout();
}

void MultiPlayerDlg::resizeEvent(QResizeEvent* event)
{
    Q_UNUSED(event);
    // The arrows belong to no layout, so they have to be positioned by hand whenever the dialog
    // gets a size.
    PlayerDialogParts::PlaceSideArrows(this, m_pBtnPrev, m_pBtnNext);
}
