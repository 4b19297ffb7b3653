/*
 * Turns button clicks into signals and shows the state the owner reports. Play, pause and record
 * clicks leave the bar's own flags alone until the owner calls SetPlaying or SetRecording, whereas
 * sound, speed and full screen change here at once. Whether capture, record and sound can be
 * clicked is worked out from m_bEnable, m_bPlaying and m_iSpeed, so a setter that changes one of
 * these has to store it before calling the Update methods.
 */
#include "Common/PlayBtnsBar.h"

#include <QPushButton>

#include "Common/PlayBackSpeed.h"
#include "Common/SpeedPopupPlacement.h"
#include "ui_PlayBtnsBar.h"

PlayBtnsBar::PlayBtnsBar(QWidget* parent, int iIndex) : QWidget(parent), ui(new Ui::PlayBtnsBar), m_iIndex(iIndex)
{
    ui->setupUi(this);
    // Painted with Qt over the video as a child of the view, so it needs no window of its own.
    setAttribute(Qt::WA_TranslucentBackground);
    ui->btn1Pause->setText(QString());
    // m_iSpeed starts at 0, so this call counts as a change and writes the first "1X" label.
    SetSpeed(1);
    ui->btn1Play->show();
    ui->btn1Pause->hide();
    SetPlayBtnEnable(false);
    ui->btn2Sound->show();
    ui->btn2SoundOff->hide();
    ui->btn3Speed->show();
    ui->btn4Capture->show();
    ui->btn5Record->show();
    ui->btn6FullScreen->show();
    ui->btn6FullScreenExit->hide();
    connect(ui->btn1Play, &QPushButton::clicked, this, &PlayBtnsBar::OnBtn1PlayClicked);
    connect(ui->btn1Pause, &QPushButton::clicked, this, &PlayBtnsBar::OnBtn1PauseClicked);
    connect(ui->btn2Sound, &QPushButton::clicked, this, &PlayBtnsBar::OnBtn2SoundClicked);
    connect(ui->btn2SoundOff, &QPushButton::clicked, this, &PlayBtnsBar::OnBtn2SoundOffClicked);
    connect(ui->btn3Speed, &QPushButton::clicked, this, &PlayBtnsBar::OnBtn3SpeedClicked);
    connect(ui->btn4Capture, &QPushButton::clicked, this, &PlayBtnsBar::OnBtn4CaptureClicked);
    connect(ui->btn5Record, &QPushButton::clicked, this, &PlayBtnsBar::OnBtn5RecordClicked);
    connect(ui->btn6FullScreen, &QPushButton::clicked, this, &PlayBtnsBar::OnBtn6FullScreenClicked);
    connect(ui->btn6FullScreenExit, &QPushButton::clicked, this, &PlayBtnsBar::OnBtn6FullScreenExitClicked);
}

PlayBtnsBar::~PlayBtnsBar()
{
    delete ui;
}

// Emits nothing, so an owner can call it from its own handler without a loop. Only the sound
// buttons are refreshed here; OnSpeedMenu refreshes the record button itself.
void PlayBtnsBar::SetSpeed(int iSpeed)
{
    if (iSpeed != m_iSpeed) {
        m_iSpeed = iSpeed;
        ui->btn3Speed->setText(QStringLiteral("%1X").arg(iSpeed));
    }
    UpdateSoundEnable(true);
}

void PlayBtnsBar::SetPlaying(bool bPlaying)
{
    if (bPlaying == m_bPlaying)
        return;
    m_bPlaying = bPlaying;
    ui->btn1Play->setVisible(!bPlaying);
    ui->btn1Pause->setVisible(bPlaying);
    // True does not force the button on: the Update methods still combine it with the playing
    // state, the speed and m_bEnable.
    UpdateRecordEnable(true);
    UpdateCaptureEnable(true);
}

void PlayBtnsBar::SetRecording(bool bRecording)
{
    if (bRecording == m_bRecording)
        return;
    m_bRecording = bRecording;
    ui->btn5Record->setChecked(bRecording);
}

void PlayBtnsBar::SetSound(bool bOn)
{
    if (bOn == m_bSoundOn)
        return;
    m_bSoundOn = bOn;
    ui->btn2Sound->setVisible(bOn);
    ui->btn2SoundOff->setVisible(!bOn);
}

void PlayBtnsBar::SetFullScreen(bool bFullScreen)
{
    if (bFullScreen != m_bFullScreen) {
        m_bFullScreen = bFullScreen;
        ui->btn6FullScreen->setVisible(!bFullScreen);
        ui->btn6FullScreenExit->setVisible(bFullScreen);
    }
    // Runs even when the mode is unchanged, so a repeated call still puts the bar back in place.
    UpdatePosition();
}

// The flag is stored first because the three Update methods read it. Enabling a stopped bar
// therefore leaves capture and record disabled until SetPlaying(true) evaluates them again.
void PlayBtnsBar::SetEnable(bool bEnable)
{
    m_bEnable = bEnable;
    UpdateCaptureEnable(bEnable);
    UpdateRecordEnable(bEnable);
    UpdateSoundEnable(bEnable);
}

void PlayBtnsBar::SetPlayBtnEnable(bool bEnable)
{
    ui->btn1Play->setEnabled(bEnable);
    ui->btn1Pause->setEnabled(bEnable);
}

void PlayBtnsBar::SetStayOnTop(bool bStayOnTop)
{
    // A child widget stays above the video by its stacking order; the flag only matters for a
    // bar that an owner shows as a window of its own.
    if (isWindow())
        setWindowFlag(Qt::WindowStaysOnTopHint, bStayOnTop);
    else
        raise();
}

bool PlayBtnsBar::IsUnderMouse() const
{
    // The open popup is a window of its own, so the pointer over it would not count as being over
    // the bar; its visibility is tested as well.
    return underMouse() || (m_pSpeed && m_pSpeed->isVisible());
}

void PlayBtnsBar::UpdateCaptureEnable(bool bEnable)
{
    ui->btn4Capture->setEnabled(bEnable && m_bPlaying && m_bEnable);
}

void PlayBtnsBar::UpdateRecordEnable(bool bEnable)
{
    // Recording needs normal speed: at 4X the button stays disabled even while playing, whatever
    // the argument.
    ui->btn5Record->setEnabled(bEnable && m_bPlaying && m_iSpeed == 1 && m_bEnable);
}

void PlayBtnsBar::UpdateSoundEnable(bool bEnable)
{
    const bool on = bEnable && m_iSpeed == 1 && m_bEnable;
    ui->btn2Sound->setEnabled(on);
    ui->btn2SoundOff->setEnabled(on);
}

// Uses the parent's size at the moment of the call; the bar does not watch for resizes, so call it
// again after the parent changes size. For a parent 600 high, the top is 600 - 70 = 530, or 470 in
// full screen.
void PlayBtnsBar::UpdatePosition()
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    const int lift = m_bFullScreen ? kFullScreenLift : 0;
    setGeometry(0, parent->height() - kHeight - lift, parent->width(), kHeight);
    raise();
}

void PlayBtnsBar::OnBtn1PlayClicked()
{
    emit SignalSetPlay();
}

void PlayBtnsBar::OnBtn1PauseClicked()
{
    // The recording is ended before the pause is requested, so the owner receives the two signals
    // in that order.
    if (m_bRecording)
        emit SignalSetRecordStop();
    emit SignalSetPause();
    // Pausing also drops a fast speed: at 8X the owner gets SignalSetPlaySpeed(1) after the pause,
    // and the label returns to "1X".
    if (m_iSpeed != 1) {
        emit SignalSetPlaySpeed(1);
        SetSpeed(1);
    }
}

void PlayBtnsBar::OnBtn2SoundClicked()
{
    // This button shows while sound is on, so a click on it asks for sound off.
    emit SignalSetSoundOff();
    SetSound(false);
}

void PlayBtnsBar::OnBtn2SoundOffClicked()
{
    emit SignalSetSoundOn();
    SetSound(true);
}

void PlayBtnsBar::OnBtn3SpeedClicked()
{
    // Created on the first press and connected only then, so one pick calls OnSpeedMenu once. The
    // bar is its parent and deletes it.
    if (!m_pSpeed) {
        m_pSpeed = new PlayBackSpeed(this);
        connect(m_pSpeed, &PlayBackSpeed::SignalPlaybackSpeedChanged, this, &PlayBtnsBar::OnSpeedMenu);
    }
    if (m_pSpeed->isVisible()) {
        m_pSpeed->hide();
        return;
    }
    // Marks the current speed before the list appears.
    m_pSpeed->SetSpeed(m_iSpeed);
    SpeedPopupPlacement::ShowAbove(m_pSpeed, ui->btn3Speed);
}

void PlayBtnsBar::OnSpeedMenu()
{
    if (!m_pSpeed)
        return;
    const int speed = m_pSpeed->GetSpeed();
    // A recording cannot go on at a fast speed, so picking 4X while recording emits the stop first
    // and the new speed after it. Picking 1X leaves the recording running.
    if (speed != 1 && m_bRecording)
        emit SignalSetRecordStop();
    emit SignalSetPlaySpeed(speed);
    SetSpeed(speed);
    UpdateRecordEnable(true);
}

void PlayBtnsBar::OnBtn4CaptureClicked()
{
    emit SignalSetCapture();
}

void PlayBtnsBar::OnBtn5RecordClicked()
{
    if (m_bRecording)
        emit SignalSetRecordStop();
    else
        emit SignalSetRecord();
}

void PlayBtnsBar::OnBtn6FullScreenClicked()
{
    // The bar switches its buttons before the signal, so a slot that asks IsFullScreen gets the
    // new mode.
    SetFullScreen(true);
    emit SignalSetFullScreen();
}

void PlayBtnsBar::OnBtn6FullScreenExitClicked()
{
    SetFullScreen(false);
    emit SignalSetFullScreenExit();
}
