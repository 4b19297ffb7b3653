#pragma once
// SingleVideoWidget: the video area of the single-record player. It owns one
// SinglePlayerWindow and keeps it at the aspect ratio of the video (grey bands beside or above
// and below it), and passes the window's six signals on unchanged.
// A player must be destroyed before this widget. GUI thread only.
#include <QRect>
#include <QString>
#include <QWidget>

class SinglePlayerWindow;

class SingleVideoWidget : public QWidget {
    Q_OBJECT
public:
    // Where the play window goes in `area` for a video of the given size (0 x 0: unknown).
    static QRect FitRect(const QRect& area, int iVideoWidth, int iVideoHeight);

    explicit SingleVideoWidget(QWidget* parent = nullptr);
    ~SingleVideoWidget() override;

    void SetVideoSize(int iWidth, int iHeight);
    // The handle a video player draws into: the play window's sink.
    void* GetPlayWndHandle();
    // On: the play window paints its state mask and drops its picture; off: it paints video.
    void SetVideoUpdatesEnabled(bool bEnabled);
    int GetVideoState() const;
    void SetVideoState(int iState, const QString& strExtra = QString());
    void SetVideoText(const QString& strText);
    SinglePlayerWindow* PlayWindow() const { return m_pPlayWnd; }

Q_SIGNALS:
    void SignalRefreshVideo();
    void SignalReplayVideo();
    void SignalUnlockVideo();
    void SignalUnlockDevice();
    void SignalContinueVideo();
    void SignalOpenCameraAndPlayVideo();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitPlayWindow();

    int m_iVideoWidth = 0;
    int m_iVideoHeight = 0;
    SinglePlayerWindow* m_pPlayWnd = nullptr;
};
