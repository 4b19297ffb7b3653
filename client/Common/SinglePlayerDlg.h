#pragma once
// SinglePlayerDlg: the window-modal dialog that plays one recorded clip (a cloud or device
// record, or an alarm's clip). It holds no player: its owner hands the video area's sink
// (GetPlayWndHandle) to the video player, reports progress back through the setters and acts
// on the dialog's signals. The dialog keeps its controls consistent by its own rules: sound
// and recording only at speed 1, pausing and changing the speed end a running recording, no
// seeking while recording, at most one arrow-key seek per two timer ticks.
//
// Capture and record check the account's capture and record folders themselves (a missing
// folder gives a toast; a new recording also needs 50 MiB free there); stopping a recording is
// never refused. In full screen the play area and the operation bar become windows of their own
// on the primary screen and the main window leaves its stay-on-top band.
//
// A player must be destroyed before this dialog. GUI thread only.
#include <QPoint>
#include <QString>

#include "Common/QDlgSkin.h"

namespace Ui {
class SinglePlayerDlg;
}
class FullScreenFocus;
class MessageTip;
class PlayBackSpeed;
class QPushButton;
class QTimer;
class SingleVideoWidget;
class VideoStatusLabel;

class SinglePlayerDlg : public QDlgSkin {
    Q_OBJECT
public:
    static constexpr int kTickMs = 1000;

    explicit SinglePlayerDlg(QWidget* parent = nullptr);
    ~SinglePlayerDlg() override;

    void SetTitle(const QString& strTitle, const QString& strTime);
    // Starts the tick; false (and the bar unchanged) when begin >= end.
    bool SetTimeRange(int iBegin, int iEnd, bool bAbsolute);
    void SetCurrentTime(int iValue);
    int GetCurrentTime() const;
    int GetBeginTime() const;
    void SetVideoSize(int iWidth, int iHeight);
    void* GetPlayWndHandle();
    // On: the video area paints its state mask (dropping the picture); off: video.
    void SetVideoUpdatesEnabled(bool bEnabled);
    void SetVideoState(int iState);
    int GetVideoState() const { return m_iVideoState; }
    void SetVideoText(const QString& strText);
    // A play that broke or could not start: controls off and the video area's "Disconnected,
    // click refresh" over its refresh picture, whose click emits SignalRefreshVideo.
    void ShowDisconnected();
    void SetPlaying(bool bPlaying);
    bool IsPlaying() const { return m_bPlaying; }
    void SetSoundOn(bool bOn);
    bool IsSoundOn() const { return m_bSoundOn; }
    void SetRecording(bool bRecording);
    bool IsRecording() const { return m_bRecording; }
    void SetPlaySpeed(int iSpeed);
    int GetPlaySpeed() const { return m_iPlaySpeed; }
    void ResetControls(bool bClearTitle);
    void SetControlsEnabled(bool bEnabled);
    // Controls by number: 0 pause, 1 sound, 2 capture, 3 record, 4 speed, 6 progress bar.
    void SetControlEnabled(int iIndex, bool bEnabled);
    void SetControlVisible(int iIndex, bool bVisible);
    void SetStatusVisible(bool bVisible);
    void SetRecordBtnVisible(bool bVisible);
    void SetPrevBtnEnabled(bool bEnabled);
    void SetNextBtnEnabled(bool bEnabled);
    // True: the arrows show while the cursor is over the video; false hides them for good.
    void SetPrevNextVisible(bool bVisible);
    void StopRecording();
    // The record indicator centred at the top of the video.
    void PlaceRecordLabel();

    // Inspection.
    bool IsFullScreen() const { return m_bFullScreen; }
    bool IsMaximizedMark() const { return m_bMaximized; }
    bool IsTicking() const;
    bool SeekKeyPermit() const { return m_bSeekKeyPermit; }
    VideoStatusLabel* RecordLabel() const { return m_pRecordLabel; }
    MessageTip* FullScreenTip() const { return m_pTip; }
    PlayBackSpeed* SpeedPopup() const { return m_pSpeed; }
    QPushButton* PrevButton() const { return m_pBtnPrev; }
    QPushButton* NextButton() const { return m_pBtnNext; }
    SingleVideoWidget* VideoWidget() const;

Q_SIGNALS:
    void SignalPause();
    void SignalResume();
    void SignalStop();
    void SignalSeek(int iOffset);
    void SignalSetPlaySpeed(int iSpeed);
    void SignalPrev();
    void SignalNext();
    void SignalCapture();
    void SignalSound(bool bOn);
    void SignalRecord(bool bStart);
    void SignalRefreshVideo();
    void SignalReplayVideo();
    void SignalUnlockVideo();
    void SignalUnlockDevice();
    void SignalContinueVideo();
    void SignalOpenCameraAndPlayVideo();

public Q_SLOTS:
    void OnClose();
    void OnTimeOut();
    void OnSeek(int iValue);
    void OnBtnPlay();
    void OnBtnSound();
    void OnBtnCapture();
    void OnBtnRecord();
    void OnBtnSpeed();
    void OnBtnFullScreen();
    void OnBtnMin();
    void OnBtnMax();
    void OnPlaybackSpeedChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* Control(int iIndex) const;
    void SetMainWindowTopMost(bool bTopMost);
    void UpdateMask();

    Ui::SinglePlayerDlg* ui;
    int m_iVideoState = 0;
    bool m_bMaximized = false;
    bool m_bPlaying = false;
    bool m_bSoundOn = false;
    bool m_bRecording = false;
    bool m_bFullScreen = false;
    bool m_bArrowsFollowMouse = true;
    bool m_bSeekKeyPermit = true;
    bool m_bEdge = false;  // a one-pixel border of its own: nothing composites the desktop
    int m_iTicks = 0;
    QPushButton* m_pBtnPrev = nullptr;
    QPushButton* m_pBtnNext = nullptr;
    PlayBackSpeed* m_pSpeed = nullptr;
    int m_iPlaySpeed = 0;
    VideoStatusLabel* m_pRecordLabel = nullptr;
    QTimer* m_pTimer = nullptr;
    MessageTip* m_pTip = nullptr;
    FullScreenFocus* m_pScreenFocus = nullptr;  // the keyboard in full screen
    QPoint m_ptLastCursor;
};
