#pragma once
// MultiPlayerDlg: a window-modal dialog that plays up to four records side by side in a video
// grid of four cells, with one operation bar that speaks for the selected cell (pause, sound,
// that cell's progress bar, capture, recording, speed) and arrows for the previous and next
// set. A pure view: its owner hands the cells' sinks to the video player, reports each cell's
// play record back (UpdateStatus) and acts on the signals. At most one arrow-key seek per two
// timer ticks; no key seek while recording.
// A player must be destroyed before this dialog. GUI thread only.
#include <QImage>
#include <QString>

#include "Common/QDlgSkin.h"

namespace Ui {
class MultiPlayerDlg;
}
class PixmapButtonEx;
class PlayBackSpeed;
class ProgressBar;
class QTimer;
class QVideoWindow;
struct PlaybackWndInfo_t;

class MultiPlayerDlg : public QDlgSkin {
    Q_OBJECT
public:
    static constexpr int kTickMs = 1000;

    explicit MultiPlayerDlg(QWidget* parent = nullptr);
    ~MultiPlayerDlg() override;

    // 0, or -1 without a timer; a running timer is not restarted.
    int StartTimer();
    void* GetWndHandle(int iIndex);
    void SetTitle(const QString& strTitle, const QString& strTime);
    void SetWndNum(int iCount);
    void SetWndUpdatesEnabled(int iIndex, bool bEnabled);
    void SetOperateEnabled(bool bEnabled);
    // 0 pause, 1 sound, 2 capture, 3 record, 4 speed; other numbers do nothing.
    void SetControlEnabled(int iIndex, bool bEnabled);
    void SetPrevBtnEnabled(bool bEnabled);
    void SetNextBtnEnabled(bool bEnabled);
    void SetVideoState(int iIndex, int iState);
    void SetWndTitle(int iIndex, const QString& strTitle, bool bPlaying);
    void SetPrevNextVisible(bool bVisible);
    // Cell 0, 1, 2's bar; the fourth bar for every other index.
    ProgressBar* GetProgressBar(int iIndex) const;
    int GetSelectedWnd() const;
    int SetRecordStatus(int iIndex, bool bRecording);
    int ResetControls();
    void UpdateStatus(const PlaybackWndInfo_t& info);
    // The speed on the speed button; 0 when its text is not a number.
    int GetPlaySpeed() const;
    int CloseAllWnds();

    // Inspection.
    QVideoWindow* VideoWindow() const;
    PlayBackSpeed* SpeedPopup() const { return m_pSpeed; }
    PixmapButtonEx* PrevButton() const { return m_pBtnPrev; }
    PixmapButtonEx* NextButton() const { return m_pBtnNext; }
    bool IsTicking() const;
    bool SeekPermit() const { return m_bSeekPermit; }
    // The progress page shown (the cell the bar speaks for).
    int CurrentPage() const;

Q_SIGNALS:
    void SignalClose();
    void SignalPlay();
    void SignalSeek(int iCurrentTime);
    void SignalSpeed(int iSpeed);
    void SignalPrev();
    void SignalNext();
    void SignalCapture();
    void SignalSound();
    void SignalRecord();
    void SignalVideoEvent(int iWndIndex, int iVideoState);
    void SignalSelWndChanged();
    void SignalRefreshVideo();
    void SignalReplayVideo();
    void SignalUnlockVideo();
    void SignalUnlockDevice();
    void SignalContinueVideo();
    void SignalOpenCameraAndPlayVideo();

public Q_SLOTS:
    void OnClose();
    void OnPrev();
    void OnNext();
    void OnTimeOut();
    void OnBtnSpeed();
    void OnPlaybackSpeedChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Ui::MultiPlayerDlg* ui;
    bool m_bSeekPermit = true;
    int m_iTicks = 0;
    PixmapButtonEx* m_pBtnPrev = nullptr;
    PixmapButtonEx* m_pBtnNext = nullptr;
    PlayBackSpeed* m_pSpeed = nullptr;
    QTimer* m_pTimer = nullptr;
    QImage m_imgTitle;
    QMetaObject::Connection m_tick;
};
