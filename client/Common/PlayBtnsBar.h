#pragma once
// PlayBtnsBar: a control bar for a record-playing view: play/pause, sound on/off, speed with
// its popup, snapshot, recording and full screen on/off. It reports each action as a signal;
// its owner performs it and reports the outcome back through the setters. Sound and recording
// are only offered at normal speed, and nothing but play and pause reacts before the owner
// enables the bar. A child of its parent, across its bottom (raised by 60 pixels in full
// screen). GUI thread only.
#include <QWidget>

namespace Ui {
class PlayBtnsBar;
}
class PlayBackSpeed;

class PlayBtnsBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 70;
    static constexpr int kFullScreenLift = 60;

    PlayBtnsBar(QWidget* parent, int iIndex);
    ~PlayBtnsBar() override;

    int Index() const { return m_iIndex; }
    void SetSpeed(int iSpeed);
    void SetPlaying(bool bPlaying);
    void SetRecording(bool bRecording);
    void SetSound(bool bOn);
    void SetFullScreen(bool bFullScreen);
    void SetEnable(bool bEnable);
    void SetPlayBtnEnable(bool bEnable);
    void SetStayOnTop(bool bStayOnTop);
    int GetSpeed() const { return m_iSpeed; }
    bool IsPlaying() const { return m_bPlaying; }
    bool IsRecording() const { return m_bRecording; }
    bool IsSoundOn() const { return m_bSoundOn; }
    bool IsFullScreen() const { return m_bFullScreen; }
    bool IsUnderMouse() const;
    bool GetSpareFlag() const { return m_bSpare; }
    void SetSpareFlag(bool bFlag) { m_bSpare = bFlag; }
    void UpdateCaptureEnable(bool bEnable);
    void UpdateRecordEnable(bool bEnable);
    void UpdateSoundEnable(bool bEnable);
    // Across the parent's bottom: 70 pixels high, 60 higher in full screen.
    void UpdatePosition();
    // The speed popup; null until the speed button was first pressed.
    PlayBackSpeed* SpeedPopup() const { return m_pSpeed; }

Q_SIGNALS:
    void SignalSetPlay();
    void SignalSetPause();
    void SignalSetSoundOn();
    void SignalSetSoundOff();
    void SignalSetPlaySpeed(int iSpeed);
    void SignalSetCapture();
    void SignalSetRecord();
    void SignalSetRecordStop();
    void SignalSetFullScreen();
    void SignalSetFullScreenExit();

public Q_SLOTS:
    void OnBtn1PlayClicked();
    void OnBtn1PauseClicked();
    void OnBtn2SoundClicked();
    void OnBtn2SoundOffClicked();
    void OnBtn3SpeedClicked();
    void OnSpeedMenu();
    void OnBtn4CaptureClicked();
    void OnBtn5RecordClicked();
    void OnBtn6FullScreenClicked();
    void OnBtn6FullScreenExitClicked();

private:
    Ui::PlayBtnsBar* ui;
    int m_iIndex;
    bool m_bEnable = false;
    PlayBackSpeed* m_pSpeed = nullptr;
    int m_iSpeed = 0;
    bool m_bPlaying = false;
    bool m_bSpare = false;
    bool m_bRecording = false;
    bool m_bSoundOn = true;
    bool m_bFullScreen = false;
};
