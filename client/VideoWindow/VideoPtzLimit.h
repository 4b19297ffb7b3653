#pragma once
// VideoPtzLimit: orange half-ellipses flashing at a cell's edges when pan or tilt reaches a
// limit: horizontal 1 the left edge, -1 the right, vertical -1 the top, 1 the bottom. A report
// fades the indicator in and out over one second while the ellipses grow to 20 pixels and
// shrink back; then the values are cleared. Hidden at rest. Transparent for the mouse.
// GUI thread only.
#include "VideoWindow/PaintedOpacityWidget.h"

class QPropertyAnimation;

class VideoPtzLimit : public PaintedOpacityWidget {
    Q_OBJECT
    Q_PROPERTY(int m_iWidth READ GetWidth WRITE SetWidth)
public:
    static constexpr int kFlashMs = 1000;
    static constexpr int kDepth = 20;

    explicit VideoPtzLimit(QWidget* parent);
    ~VideoPtzLimit() override;

    void SetWindowIndex(int iIndex) { m_iWindowIndex = iIndex; }
    int WindowIndex() const { return m_iWindowIndex; }
    // Starts (or continues) a flash for the two values; (0, 0) starts nothing.
    void ShowLimit(int iHorizontal, int iVertical);
    // Non-zero hides the indicator; zero lets a running flash show.
    void SetHidden(int iHidden);
    int GetWidth() const { return m_iWidth; }
    void SetWidth(int iWidth);
    // Inspection.
    int Horizontal() const { return m_iHorizontal; }
    int Vertical() const { return m_iVertical; }
    bool IsFlashing() const;
    QPropertyAnimation* OpacityAnimation() const { return m_pOpacityAnim; }
    QPropertyAnimation* WidthAnimation() const { return m_pWidthAnim; }

public Q_SLOTS:
    void StopAlarm();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateVisibility();

    int m_iHidden = 0;
    int m_iWindowIndex = -1;
    int m_iHorizontal = 0;
    int m_iVertical = 0;
    QPropertyAnimation* m_pOpacityAnim = nullptr;
    QPropertyAnimation* m_pWidthAnim = nullptr;
    int m_iWidth = 0;
};
