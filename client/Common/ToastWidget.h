#pragma once
// ToastWidget: a short success or failure notice that slides into view, stays two seconds,
// slides back and deletes itself. This base holds the look, the animations and the life cycle
// and places a toast as a child of its parent; TopToastWidget (the one the program shows)
// makes it a tool window on top, placed in screen coordinates. GUI thread only.
#include <QLabel>
#include <QPoint>

#include "Common/ToastParam.h"

namespace Ui {
class ToastWidget;
}

class QGraphicsOpacityEffect;
class QPropertyAnimation;

class ToastWidget : public QLabel {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 300;
    static constexpr int kStayMs = 2000;
    // The toast's size for a short text.
    static constexpr int kMinWidth = 380;
    static constexpr int kMinHeight = 48;

    explicit ToastWidget(QWidget* parent = nullptr);
    ~ToastWidget() override;

    // As a child of param.parent: centred in it, sliding in the parent's coordinates, by
    // default from parent height / 13 down to 2 x parent height / 13 and back.
    void ShowToast(const ToastParam_t& param);

    // Inspection: the slide's end points, the showing flag and the opacity.
    QPoint StartPoint() const { return m_ptStart; }
    QPoint EndPoint() const { return m_ptEnd; }
    bool IsShowing() const { return m_bShowing; }
    double Opacity() const { return m_dOpacity; }

public Q_SLOTS:
    void OnShowFinished();
    virtual void OnStartHide();
    void OnHideFinished();

protected:
    // Background, icon, text colour and text for the success or failure look; the toast then
    // takes the size its whole text needs: 380 x 48 at least, wider up to `widest` pixels, and
    // beyond that the text wraps and the toast grows taller.
    void ApplyLook(const ToastParam_t& param, int widest);
    void StartShow();
    void SetOpacity(double opacity);
    void FitToText(int widest);

    Ui::ToastWidget* ui;
    QGraphicsOpacityEffect* m_pOpacity = nullptr;
    QPropertyAnimation* m_pShowAnimation = nullptr;
    QPropertyAnimation* m_pHideAnimation = nullptr;
    bool m_bShowing = false;
    double m_dOpacity = 0.9;
    int m_iStartY = -1;
    int m_iEndY = -1;
    QPoint m_ptStart;
    QPoint m_ptEnd;
};
