#pragma once
// ProgressBar: the painted time bar of the player dialogs: a grey track with a green filled
// part up to the position, the position's time at the left and the end's at the right. The
// user seeks by pressing, dragging and releasing on the track; the bar reports the wanted
// place (SignalSeek) and waits for its owner to set the position the player reaches (owner
// positions are ignored while the user drags).
//
// Absolute mode (the dialogs'): begin, end and position are seconds since 1970 UTC, the texts
// local times of day, SignalSeek the offset from begin. Relative mode: plain seconds, the texts
// durations, SetPosition a fraction of the range in 1/100000, SignalSeek the position.
// GUI thread only.
#include <QRect>
#include <QString>
#include <QWidget>

class ProgressBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 80;  // track inset at both ends
    static constexpr int kStepSeconds = 5;

    // Texts of a value: absolute "HH:mm:ss" local time of day, relative "hh:mm:ss" duration.
    static QString TimeText(int iValue, bool bAbsolute);
    // Green width of the track for a position (clamped into the range); 0 without a range.
    static int FillWidth(int iBegin, int iEnd, int iPosition, int iTrackWidth);
    // Position for a pointer x on a bar of width w (valid for 80 <= x <= w - 81).
    static int PositionFromX(int iX, int iWidth, int iBegin, int iEnd);

    explicit ProgressBar(QWidget* parent = nullptr);

    void SetRange(int iBegin, int iEnd, bool bAbsolute);
    void SetPosition(int iValue);
    void Reset();
    void SetSeekEnabled(bool bEnabled) { m_bSeekEnabled = bEnabled; }
    void StepBackward();
    void StepForward();
    int GetBegin() const { return m_iBegin; }
    int GetPosition() const { return m_iPosition; }
    int GetEnd() const { return m_iEnd; }
    // Inspection.
    bool IsValid() const { return m_bValid; }
    bool IsAbsolute() const { return m_bAbsolute; }
    bool IsDragging() const { return m_bDragging; }
    bool IsSeekEnabled() const { return m_bSeekEnabled; }
    QString LeftText() const;
    QString RightText() const;
    QRect TrackRect() const { return QRect(kMargin, 18, width() - 2 * kMargin, 6); }

Q_SIGNALS:
    void SignalSeek(int iValue);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool InTrackX(int iX) const { return iX >= kMargin && iX <= width() - kMargin - 1; }

    int m_iBegin = 0;
    int m_iEnd = 0;
    int m_iPosition = 0;
    bool m_bValid = false;
    bool m_bAbsolute = true;
    bool m_bDragging = false;
    bool m_bSeekEnabled = true;
};
