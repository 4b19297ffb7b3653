#pragma once
// SinglePlayerWindow: the render surface of the single-record player. It is the media SDK's
// sink (the "window handle" handed to the video player is this object's Handle()); while its
// own look is on (the state after construction) it paints its state mask instead of video: the
// loading animation (state 2), or a status picture with a text under it, and in state 17 the
// long-play question with a "Continue play" button. Clicks on the status picture of states 12
// to 16 and on the button are reported as signals. Other states are stored and change neither
// text nor picture.
//
// A player must be destroyed before this window.
// Threads: the sink operations on player threads (see VideoSinkSurface); the rest GUI thread.
#include <QImage>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>

#include "VideoWindow/VideoSinkSurface.h"

class QTimer;
namespace KTGUI {
class KTImpPushButton;
}

class SinglePlayerWindow : public QWidget, public VideoSinkSurface {
    Q_OBJECT
public:
    static constexpr int kLoadingMs = 300;
    static constexpr int kPictureSide = 50;
    static constexpr int kLongPlayMinutes = 30;

    explicit SinglePlayerWindow(QWidget* parent = nullptr);
    ~SinglePlayerWindow() override;

    void SetVideoState(int iState, const QString& strExtra = QString());
    int GetVideoState() const { return m_iState; }
    void SetText(const QString& strText);

    // Inspection.
    QString Text() const { return m_strText; }
    bool IsPictureShown() const { return m_bShowPicture; }
    bool IsHover() const { return m_bHover; }
    bool IsPressed() const { return m_bPressed; }
    int FrameCounter() const { return m_iFrame; }
    bool IsAnimating() const;
    QRect PictureRect() const { return m_rcPicture; }
    QRect TextRect() const { return m_rcText; }
    QRect LongPlayTextRect() const { return m_rcLongPlayText; }
    KTGUI::KTImpPushButton* ContinueButton() const { return m_pBtnContinue; }

Q_SIGNALS:
    void SignalRefreshVideo();
    void SignalReplayVideo();
    void SignalUnlockVideo();
    void SignalUnlockDevice();
    void SignalContinueVideo();
    void SignalOpenCameraAndPlayVideo();

public Q_SLOTS:
    void OnTimeOut();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LoadPicture(const char* pszPath);
    void PaintMask(QPainter& painter);

    int m_iState = 0;
    QImage* m_pPicture = nullptr;
    QString m_strText;
    bool m_bShowPicture = false;
    QRect m_rcPicture = QRect(0, 0, kPictureSide, kPictureSide);
    QRect m_rcText;
    QRect m_rcLongPlayText;
    bool m_bHover = false;
    bool m_bPressed = false;
    QTimer* m_pTimer = nullptr;
    int m_iFrame = 0;
    QVector<QImage> m_loading;
    KTGUI::KTImpPushButton* m_pBtnContinue = nullptr;
};
