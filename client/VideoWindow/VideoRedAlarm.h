#pragma once
// VideoRedAlarm: an orange frame around a cell, pulsing (opacity 1, 0, 1 every second) while
// it is enabled (the grid's overlay switch), not hidden and alarmed; hidden otherwise.
// Transparent for the mouse. GUI thread only.
#include "VideoWindow/PaintedOpacityWidget.h"

class QPropertyAnimation;

class VideoRedAlarm : public PaintedOpacityWidget {
    Q_OBJECT
public:
    explicit VideoRedAlarm(QWidget* parent);
    ~VideoRedAlarm() override;

    void SetEnable(bool bEnable);
    void SetHidden(int iHidden);
    void StartFlash();
    void StopFlash();
    void UpdateState();
    // Inspection.
    bool IsPulsing() const;
    QPropertyAnimation* Animation() const { return m_pAnimation; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_bEnable = true;
    int m_iHidden = 0;
    bool m_bAlarm = false;
    QPropertyAnimation* m_pAnimation = nullptr;
};
