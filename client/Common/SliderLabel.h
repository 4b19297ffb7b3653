#pragma once
// SliderLabel: the vertical zoom control over a video window: a rounded strip 40 pixels wide
// with a zoom-in button at the top, a zoom-out button at the bottom and a handle on a track
// between them. It reports a level from 0.0 (bottom) to 1.0 (top) through SignalPosChanged:
// on a button press, and on every release. GUI thread only.
#include <QPixmap>
#include <QRect>
#include <QVector>
#include <QWidget>

class SliderLabel : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kBackground = "./Skin/theme1/realplay/roundBackground.png";
    static constexpr const char* kHandle = "./Skin/theme1/realplay/sliderPos.png";
    static constexpr const char* kZoomUp = "./Skin/theme1/realplay/zoomUp.png";
    static constexpr const char* kZoomDown = "./Skin/theme1/realplay/zoomDown.png";

    // Parts under the pointer.
    enum Part { kNone = 0, kZoomInButton = 1, kHandlePart = 2, kZoomOutButton = 3 };

    explicit SliderLabel(QWidget* parent = nullptr);

    // Stores the range; refused (false, nothing changes) unless minimum < maximum.
    bool SetRange(int minimum, int maximum);
    // Clamps the level into 0..1 and moves the handle; emits nothing.
    void SetValue(float level);
    float Level() const;
    int Position() const { return m_iPos; }
    void SetShowFlag(bool shown) { m_bShown = shown; }
    bool GetShowFlag() const { return m_bShown; }
    int HoveredPart() const { return m_iHovered; }

    // Geometry for a widget of height h.
    static QRect ZoomInRect() { return QRect(8, 4, 24, 24); }
    static QRect ZoomOutRect(int h) { return QRect(8, h - 28, 24, 24); }
    int HandleCentreY() const;
    QRect HandleRect() const;

Q_SIGNALS:
    void SignalPosChanged(float level);
    void SignalIncLevel();
    void SignalDescLevel();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int PositionAt(int y) const;

    int m_iPos = 0;
    int m_iMin = 0;
    int m_iMax = 100;
    bool m_bPressed = false;
    bool m_bShown = false;
    QPixmap m_pixBackground;
    QPixmap m_pixRendered;
    QPixmap m_pixHandle;
    QPixmap m_pixZoomIn;
    QPixmap m_pixZoomOut;
    int m_iHovered = kNone;
    QVector<QRect> m_frames;
};
