#pragma once
// PTZBtns: the round pan-tilt pad that floats over the live view while PTZ is open for the
// selected window. A frameless top-level tool window of the window the grid is in (so it can be
// dragged over the whole screen and stays above the video surfaces), round by a mask of its
// disc, so it needs no compositing desktop. Drawn from a background disc and one arrow picture
// rotated into eight directions (see PTZPadGeometry for the directions and the hit test).
//
// A press on the ring (20 to 70 px from the centre) reports its direction at once and again at
// every tick of the repeat timer (200 ms) while the button is held; the release reports 8
// (stop). A held direction that ends any other way (the pointer leaves the pad, the pad is
// hidden, EndHold) also reports 8, once. A press outside the ring drags the pad; the drag
// keeps the pad on the primary screen's available area.
//
// Tests step the repeat through RepeatTimer() (its timeout), never by waiting.
// GUI thread only.
#include <QFrame>
#include <QPixmap>
#include <QPoint>
#include <QRegion>

#include "Monitor/RealMonitor/PTZPadGeometry.h"

class QPainter;
class QTimer;

class PTZBtns : public QFrame {
    Q_OBJECT
public:
    static constexpr int kRepeatMs = 200;

    PTZBtns(QWidget* parent, bool bFourDirection);
    ~PTZBtns() override;

    // Shows (and raises) or hides the pad; shown, it is never minimised (a pad minimised with
    // the window it floats over comes back as a normal window).
    void ShowPad(bool bShow);
    // Floats the pad over `owner`'s window: the pad becomes a tool window of that window, which
    // window managers keep above it, in its layer (so also above a window that covers the
    // screen while it has the keyboard). With `bStayOnTop` it also stays above ordinary windows
    // (Qt::WindowStaysOnTopHint). A visible pad stays visible, where it was.
    void FloatOver(QWidget* owner, bool bStayOnTop);
    void SetFourDirection(bool bFourDirection);
    bool IsFourDirection() const { return m_bFourDirection; }
    // On: takes input (state 0). Off: ignores input and draws the disabled arrows (state 3).
    void SetEnable(bool bEnable);
    bool IsEnable() const { return m_bEnable; }
    // "toUp", "toRightUp" ... for 0..7; "toUp" for any other index.
    static QString GetDirectionName(int iDirection);
    // Ends a held direction as a release would (timer stopped, 8 reported once when a direction
    // that is not blocked was held); does nothing when none is held.
    void EndHold();

    // Inspection.
    int BtnState() const { return m_iBtnState; }  // 0 normal, 1 hover, 2 pressed, 3 disabled
    int Direction() const { return m_iDirection; }
    bool IsPressed() const { return m_bPressed; }
    bool IsMoving() const { return m_bMoving; }
    QPoint Center() const { return m_ptCenter; }
    QTimer* RepeatTimer() const { return m_pTimer; }
    // The window mask: the disc inscribed in the pad (empty for a pad without a background).
    static QRegion DiscRegion(const QSize& size);

Q_SIGNALS:
    // 0..7 while a direction is pressed or held, 8 when it ends.
    void SignalDirection(int iDirection);

public Q_SLOTS:
    void OnTimeOut();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool Blocked(int iDirection) const;
    void DrawArrow(QPainter& painter, const QPixmap& arrow, int iDirection, int iSide) const;

    QPixmap m_pixBg;
    QPixmap m_pixNormal;
    QPixmap m_pixHover;
    QPixmap m_pixDisable;
    QPixmap m_pixPressed;
    bool m_bEnable = true;
    int m_iBtnState = 0;
    bool m_bPressed = false;
    bool m_bMoving = false;
    bool m_bFourDirection = false;
    QPoint m_ptCenter;
    int m_iDirection = -1;
    PTZPadGeometry::Tangents m_dTan{};
    int m_iMinRadius2 = PTZPadGeometry::kMinRadius2;
    int m_iMaxRadius2 = PTZPadGeometry::kMaxRadius2;
    int m_iArrowWidth = 0;
    int m_iArrowHeight = 0;
    QPoint m_ptLastGlobal;
    QTimer* m_pTimer = nullptr;
};
