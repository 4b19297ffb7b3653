/*
 * Drives the button bar under the live view from a private copy of the selected window's state.
 * UpdateWndState replaces that copy and redraws the buttons from it; a click flips the matching
 * field in the copy and emits a signal, leaving the actual work to whoever is connected. Capture
 * and the start of a recording first pass a storage check. The split popup and the full-screen and
 * tour looks are handled apart from that copy.
 */
#include "Monitor/RealMonitor/RealBottomBar.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include "Common/StorageChecks.h"
#include "Common/WndSplitDlg.h"
#include "DeviceManager/IDeviceManager.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/RealMonitor/LiveFunctionRights.h"
#include "System/QSystem.h"
#include "ui_RealBottomBar.h"
#include "vtl/DPrintLog.h"

namespace {

// Private-use code points, drawn as icons only by a font that defines them. The pause, stream and
// full-screen glyphs show what a click will do, while the audio pair shows the present state.
constexpr ushort kGlyphPause = 0xE6B0;
constexpr ushort kGlyphResume = 0xE6B3;
constexpr ushort kGlyphAudioOff = 0xE6B9;
constexpr ushort kGlyphAudioOn = 0xE6A1;
constexpr ushort kGlyphToHD = 0xE6BC;
constexpr ushort kGlyphToSD = 0xE6B2;
constexpr ushort kGlyphCapture = 0xE6C9;
constexpr ushort kGlyphRecord = 0xE6E7;
constexpr ushort kGlyphTalk = 0xE6E9;
constexpr ushort kGlyphPtz = 0xE6A9;
constexpr ushort kGlyphSplit = 0xE6B1;
constexpr ushort kGlyphFullScreen = 0xE6BF;
constexpr ushort kGlyphExitFullScreen = 0xE6A2;

// Values of iPlayState that the bar tells apart; any other value counts as neither playing nor
// paused, but still gets the buttons the window offers.
constexpr int kPlaying = -1;
constexpr int kPaused = -2;
constexpr int kNoRequest = -4;
constexpr int kPopupGap = 22;

void SetGlyph(QPushButton* button, ushort glyph, const QString& tip)
{
    button->setText(QString(QChar(glyph)));
    button->setToolTip(tip);
}

}  // namespace

RealBottomBar::RealBottomBar(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::RealBottomBar)
{
    // Creates the widgets, so it has to come before any use of the ui pointers.
    ui->setupUi(this);
    connect(ui->btnPause, &QPushButton::clicked, this, &RealBottomBar::OnPauseBtnClicked);
    connect(ui->btnSound, &QPushButton::clicked, this, &RealBottomBar::OnSoundBtnClicked);
    connect(ui->btnClarity, &QPushButton::clicked, this, &RealBottomBar::OnClarityBtnClicked);
    connect(ui->btnCapture, &QPushButton::clicked, this, &RealBottomBar::OnCaptureBtnClicked);
    connect(ui->btnRecord, &QPushButton::clicked, this, &RealBottomBar::OnRecordBtnClicked);
    connect(ui->btnTalk, &QPushButton::clicked, this, &RealBottomBar::OnTalkBtnClicked);
    connect(ui->btnPtz, &QPushButton::clicked, this, &RealBottomBar::OnPTZBtnClicked);
    connect(ui->btnSplit, &QPushButton::clicked, this, &RealBottomBar::OnSplitBtnClicked);
    // Signal to signal: the bar does not change its own look here, that happens when
    // SetFullScreenState or SetTourMode is called.
    connect(ui->btnFullScreen, &QPushButton::clicked, this, &RealBottomBar::SignalFullScreen);

    m_pWndSplitDlg = new WndSplitDlg(this);
    m_pWndSplitDlg->hide();
    connect(m_pWndSplitDlg, &WndSplitDlg::SignalWndSplitNumChanged, this, &RealBottomBar::OnSplitChanged);

    // These stay off until UpdateWndState reports a window that is playing, or paused in the case
    // of the pause button.
    ui->btnPause->setEnabled(false);
    ui->btnSound->setEnabled(false);
    ui->btnClarity->setEnabled(false);
    SetGlyph(ui->btnPause, kGlyphPause, QObject::tr("Pause"));
    SetGlyph(ui->btnSound, kGlyphAudioOff, QObject::tr("Open Audio"));
    SetGlyph(ui->btnClarity, kGlyphToHD, QObject::tr("switch to HD stream"));
    SetGlyph(ui->btnCapture, kGlyphCapture, QObject::tr("Capture"));
    SetGlyph(ui->btnRecord, kGlyphRecord, QObject::tr("Start Record"));
    SetGlyph(ui->btnTalk, kGlyphTalk, QObject::tr("Start Talk"));
    SetGlyph(ui->btnPtz, kGlyphPtz, QObject::tr("Open PTZ"));
    ui->btnSplit->setText(QString(QChar(kGlyphSplit)));
    SetGlyph(ui->btnFullScreen, kGlyphFullScreen, QObject::tr("Full Screen"));
    // Not just a caption: OnSplitBtnClicked reads the number back from this label to preset the
    // popup.
    ui->labSplitNum->setText(QStringLiteral("4"));
}

RealBottomBar::~RealBottomBar()
{
    // Deleting a child here is fine for Qt, as it takes itself off the parent's list and is not
    // deleted again. Deleting ui frees only the struct of pointers; the widgets go with the base
    // class.
    delete m_pWndSplitDlg;
    delete ui;
}

// Copies the state first, then looks the channel up purely to learn whether it still exists; the
// details fetched are not used. A window without a channel (-1) skips the lookup and goes straight
// on to the buttons.
void RealBottomBar::UpdateWndState(const RealPlayWndInfo_t& wndInfo)
{
    m_wndInfo = wndInfo;
    const RealPlayWndInfo_t& info = m_wndInfo;
    const int64_t channel = static_cast<int64_t>(info.iChannelId);
    if (info.iChannelId != -1) {
        ZRLogic::ChannelInfo_t channelInfo;
        ZRLogic::IDeviceManager* manager = theClientApp.m_pDeviceManager;
        if (!manager || manager->GetChannelInfo(channel, &channelInfo) != 0)
            return;  // the channel went away: the buttons keep their state
    }

    const bool paused = info.iPlayState == kPaused;
    SetGlyph(ui->btnPause, paused ? kGlyphResume : kGlyphPause, paused ? QObject::tr("Resume") : QObject::tr("Pause"));

    // setChecked does not emit clicked, so this refresh cannot set off the click handlers and send
    // requests of its own.
    ui->btnSound->setChecked(info.bAudioOpen);
    SetGlyph(ui->btnSound, info.bAudioOpen ? kGlyphAudioOn : kGlyphAudioOff,
             info.bAudioOpen ? QObject::tr("Close Audio") : QObject::tr("Open Audio"));

    // Stream type 0 is treated as HD, and the button then offers SD.
    const bool hd = info.iStreamType == 0;
    ui->btnClarity->setChecked(hd);
    SetGlyph(ui->btnClarity, hd ? kGlyphToSD : kGlyphToHD,
             hd ? QObject::tr("switch to SD stream") : QObject::tr("switch to HD stream"));

    ui->btnRecord->setChecked(info.bRecording);
    ui->btnRecord->setToolTip(info.bRecording ? QObject::tr("Stop Record") : QObject::tr("Start Record"));
    ui->btnTalk->setChecked(info.bTalking);
    ui->btnTalk->setToolTip(info.bTalking ? QObject::tr("Stop Talk") : QObject::tr("Start Talk"));
    ui->btnPtz->setChecked(info.bPTZOpen);
    ui->btnPtz->setToolTip(info.bPTZOpen ? QObject::tr("Close PTZ") : QObject::tr("Open PTZ"));

    const bool playing = info.iPlayState == kPlaying;
    // A paused window keeps this button so that it can be resumed, while sound and stream
    // switching need a playing one.
    ui->btnPause->setEnabled(playing || paused);
    // m_bRealTalking belongs to the whole application, so a talk it reports blocks the sound
    // button whichever window is selected.
    ui->btnSound->setEnabled(playing && !theClientApp.m_bRealTalking);
    ui->btnClarity->setEnabled(playing);

    if (info.iPlayState == kNoRequest) {
        ui->btnCapture->hide();
        ui->btnRecord->hide();
        ui->btnTalk->hide();
        ui->btnPtz->hide();
        return;
    }
    // The window menu offers the same functions (LiveFunctionRights).
    const LiveFunctionRights::Offer offer = LiveFunctionRights::ForWindow(info);
    // What the window offers decides visibility, and playing decides whether it can be clicked: a
    // paused window shows its functions greyed out.
    ui->btnCapture->setVisible(offer.bCapture);
    ui->btnRecord->setVisible(offer.bRecord);
    ui->btnTalk->setVisible(offer.bTalk);
    ui->btnPtz->setVisible(offer.bPtz);
    ui->btnCapture->setEnabled(playing);
    ui->btnRecord->setEnabled(playing);
    ui->btnTalk->setEnabled(playing);
    ui->btnPtz->setEnabled(playing);
}

void RealBottomBar::SetSplitNum(int iSplitNum)
{
    ui->labSplitNum->setText(QString::number(iSplitNum));
    m_pWndSplitDlg->SetCurrentSplit(iSplitNum);
}

// Changes only the look. No clicked signal results, so SignalFullScreen is not sent back to the
// caller.
void RealBottomBar::SetFullScreenLook(bool bOn)
{
    ui->btnFullScreen->setChecked(bOn);
    SetGlyph(ui->btnFullScreen, bOn ? kGlyphExitFullScreen : kGlyphFullScreen,
             bOn ? QObject::tr("Exit Full Screen") : QObject::tr("Full Screen"));
}

void RealBottomBar::SetFullScreenState(bool bOn)
{
    SetFullScreenLook(bOn);
}

void RealBottomBar::SetFullScreenEnabled(bool bEnabled)
{
    ui->btnFullScreen->setEnabled(bEnabled);
}

// A tour borrows the full-screen look but locks the button. When it ends, only split and full
// screen are enabled here; record, talk and PTZ depend on the play state, so UpdateWndState sets
// them.
void RealBottomBar::SetTourMode(bool bTouring)
{
    if (bTouring) {
        ui->btnRecord->setEnabled(false);
        ui->btnTalk->setEnabled(false);
        ui->btnPtz->setEnabled(false);
        ui->btnSplit->setEnabled(false);
    } else {
        ui->btnSplit->setEnabled(true);
    }
    SetFullScreenLook(bTouring);
    ui->btnFullScreen->setEnabled(!bTouring);
}

QWidget* RealBottomBar::MainWindow()
{
    return theClientApp.m_pMainFrame ? theClientApp.m_pMainFrame->Widget() : nullptr;
}

// The copy changes before the signal goes out, so a slot that calls UpdateWndState directly has
// the last word. From -1 the first click stores -2 and emits true; the next one stores -1 and
// emits false. The glyph waits for UpdateWndState.
void RealBottomBar::OnPauseBtnClicked()
{
    const bool pause = m_wndInfo.iPlayState != kPaused;
    m_wndInfo.iPlayState = pause ? kPaused : kPlaying;
    emit SignalPause(pause);
}

void RealBottomBar::OnSoundBtnClicked()
{
    m_wndInfo.bAudioOpen = !m_wndInfo.bAudioOpen;
    emit SignalSound(m_wndInfo.bAudioOpen);
}

void RealBottomBar::OnClarityBtnClicked()
{
    // Type 0 becomes 1, and anything else becomes 0.
    m_wndInfo.iStreamType = m_wndInfo.iStreamType == 0 ? 1 : 0;
    emit SignalSteamTypeChanged(m_wndInfo.iStreamType);
}

bool RealBottomBar::CaptureMayStart()
{
    // The folder itself is checked (and measured): there are no drive roots here.
    return StorageChecks::FolderReady(QSystem::Instance()->strCurCapPath, MainWindow(),
                                      tr("Storage path is not existed"));
}

// Unlike the capture check, this one also carries a message for a disk that is short of space.
bool RealBottomBar::RecordingMayStart()
{
    return StorageChecks::RecordingMayStart(QSystem::Instance()->strCurRecPath, MainWindow(),
                                            tr("Storage path is not existed"),
                                            tr("The disk is insufficient, you need to free space!"));
}

void RealBottomBar::OnCaptureBtnClicked()
{
    if (CaptureMayStart())
        emit SignalCapture();
}

void RealBottomBar::OnRecordBtnClicked()
{
    if (m_wndInfo.bRecording) {
        // Stopping is never refused: a full or missing disk must not keep a recording running.
        m_wndInfo.bRecording = false;
        emit SignalRecord(false);
        return;
    }
    if (!RecordingMayStart()) {
        // Qt toggles a checkable button before it emits clicked, so a refused start has to undo
        // that; bRecording is still false.
        ui->btnRecord->setChecked(false);
        return;
    }
    m_wndInfo.bRecording = true;
    emit SignalRecord(true);
}

void RealBottomBar::OnTalkBtnClicked()
{
    // Kept in a local because a slot run by the signal may replace m_wndInfo through
    // UpdateWndState. Starting a talk turns the sound button off, ending it turns it on again.
    const bool wasTalking = m_wndInfo.bTalking;
    m_wndInfo.bTalking = !wasTalking;
    emit SignalTalk(m_wndInfo.bTalking);
    // Sound and talk share the speaker: the sound button waits while a talk runs.
    ui->btnSound->setEnabled(wasTalking);
}

void RealBottomBar::OnPTZBtnClicked()
{
    m_wndInfo.bPTZOpen = !m_wndInfo.bPTZOpen;
    emit SignalPTZ(m_wndInfo.bPTZOpen);
}

// Opens the popup, or closes it when it is already showing.
void RealBottomBar::OnSplitBtnClicked()
{
    if (!m_pWndSplitDlg)
        return;
    if (m_pWndSplitDlg->isVisible()) {
        m_pWndSplitDlg->hide();
        return;
    }
    m_pWndSplitDlg->SetCurrentSplit(ui->labSplitNum->text().toInt());
    const QPoint topLeft = ui->wgtSplit->mapToGlobal(QPoint(0, 0));
    // Centres the popup on the left edge of wgtSplit, 22 px above it. With that corner at (1000,
    // 900) and a 200 x 150 popup the target is (900, 728), so its bottom lies at 878.
    const QPoint target(topLeft.x() - m_pWndSplitDlg->width() / 2,
                        topLeft.y() - m_pWndSplitDlg->height() - kPopupGap);
    // move() takes screen coordinates for a window but parent coordinates for an embedded child,
    // and the popup's parent is this bar.
    m_pWndSplitDlg->move(m_pWndSplitDlg->isWindow() ? target : mapFromGlobal(target));
    m_pWndSplitDlg->show();
    m_pWndSplitDlg->activateWindow();
}

// The choice came from the popup, so only the label needs to follow before it is passed on.
void RealBottomBar::OnSplitChanged(int iSplitNum)
{
    ui->labSplitNum->setText(QString::number(iSplitNum));
    emit SignalSplitChanged(iSplitNum);
}

bool RealBottomBar::event(QEvent* e)
{
    if (e->type() == QEvent::ZOrderChange)
        VTL_LOG("RealBottomBar::event", 2, "%s", "QEvent::ZOrderChange");
    // The base class must still get each event, since it is what dispatches to handlers such as
    // enterEvent.
    return QFrame::event(e);
}

void RealBottomBar::enterEvent(QEvent* e)
{
    // Acts on the top-level window that holds the bar, so merely pointing at the bar asks for
    // keyboard focus there.
    activateWindow();
    QFrame::enterEvent(e);
}
