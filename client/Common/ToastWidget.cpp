/*
 * Runs a toast through one life: ShowToast sets the look and size, works out the two end points,
 * and StartShow slides the label between them. From there the steps chain themselves: the end of
 * the slide in starts a timer, the timer starts the slide back, and the end of that slide deletes
 * the widget. A toast therefore has to be created with new and dropped after use. The size must be
 * settled before the end points, since centring uses the toast's final width.
 */
#include "Common/ToastWidget.h"

#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QMargins>
#include <QPalette>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QTimer>

#include <algorithm>

#include "ui_ToastWidget.h"

namespace {

struct ToastLook {
    const char* background;
    const char* icon;
    QColor text;
};

const ToastLook& LookOf(bool success)
{
    static const ToastLook kSuccess{"./Skin/theme1/common/toastSuccess.png", "./Skin/theme1/common/iconSuccess.png",
                                    QColor(103, 194, 58)};
    static const ToastLook kFailure{"./Skin/theme1/common/toastFailed.png", "./Skin/theme1/common/iconFailed.png",
                                    QColor(245, 108, 108)};
    return success ? kSuccess : kFailure;
}

}  // namespace

ToastWidget::ToastWidget(QWidget* parent)
    : QLabel(parent)
    , ui(new Ui::ToastWidget)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    // The bubble picture follows the toast's size (a long text widens it).
    setScaledContents(true);
    setFocusPolicy(Qt::NoFocus);
    // The animations belong to the toast, so a parent closed mid-slide takes them along.
    m_pShowAnimation = new QPropertyAnimation(this, "pos", this);
    m_pShowAnimation->setDuration(kSlideMs);
    connect(m_pShowAnimation, &QPropertyAnimation::finished, this, &ToastWidget::OnShowFinished);
    m_pOpacity = new QGraphicsOpacityEffect(this);
    // The widget takes ownership of the effect, and SetOpacity then works through it on the
    // picture, icon and text together.
    setGraphicsEffect(m_pOpacity);
    m_pHideAnimation = new QPropertyAnimation(this, "pos", this);
    m_pHideAnimation->setDuration(kSlideMs);
    connect(m_pHideAnimation, &QPropertyAnimation::finished, this, &ToastWidget::OnHideFinished);
}

ToastWidget::~ToastWidget()
{
    delete ui;
}

// The text is set before FitToText runs, because the size is measured from the label as it stands.
void ToastWidget::ApplyLook(const ToastParam_t& param, int widest)
{
    const ToastLook& look = LookOf(param.success);
    setPixmap(QPixmap(QString::fromLatin1(look.background)));
    ui->lblIcon->setPixmap(QPixmap(QString::fromLatin1(look.icon)));
    QPalette palette = ui->lblText->palette();
    palette.setColor(QPalette::WindowText, look.text);
    ui->lblText->setPalette(palette);
    ui->lblText->setText(param.text);
    FitToText(widest);
}

// Measures the text on one line first and wraps only if that is too wide. With widest 600, a
// one-line layout of 900 and a text hint of 800, the width becomes 600, the room round the text is
// 100, and the text wraps at 500. A widest below kMinWidth still gives kMinWidth.
void ToastWidget::FitToText(int widest)
{
    QLabel* text = ui->lblText;
    text->ensurePolished();
    text->setWordWrap(false);
    text->setMinimumWidth(0);
    // Drops the sizes the layout has cached, so the next measurement sees the unwrapped label.
    layout()->invalidate();
    const int oneLine = layout()->minimumSize().width();
    const int width = std::max(kMinWidth, std::min(oneLine, widest));
    int height = kMinHeight;
    if (oneLine > width) {
        // What the text has of the toast's width: the width less the room round it.
        const int textWidth = width - (oneLine - text->minimumSizeHint().width());
        // The wrapped text keeps that width (the spacers beside it would take it otherwise).
        text->setWordWrap(true);
        text->setMinimumWidth(textWidth);
        const QMargins margins = layout()->contentsMargins();
        height = std::max(kMinHeight, text->heightForWidth(textWidth) + margins.top() + margins.bottom());
    }
    setFixedSize(width, height);
}

void ToastWidget::ShowToast(const ToastParam_t& param)
{
    m_iStartY = param.startY;
    m_iEndY = param.endY;
    const QRect area = param.parent ? param.parent->rect() : QRect();
    ApplyLook(param, area.width());
    int startY = m_iStartY;
    int endY = m_iEndY;
    // One missing end is enough to replace both. A parent 650 high gives a slide from 50 to 100.
    if (startY == -1 || endY == -1) {
        startY = area.height() / 13;
        endY = 2 * area.height() / 13;
    }
    const int x = (area.width() - width()) / 2;
    m_ptStart = QPoint(x, startY);
    m_ptEnd = QPoint(x, endY);
    StartShow();
}

// Needs m_ptStart and m_ptEnd set beforehand. It does not call show(); the toast is slightly
// transparent until the slide in ends.
void ToastWidget::StartShow()
{
    m_pShowAnimation->setStartValue(m_ptStart);
    m_pShowAnimation->setEndValue(m_ptEnd);
    m_pShowAnimation->setEasingCurve(QEasingCurve::Linear);
    m_pShowAnimation->start();
    m_bShowing = true;
    SetOpacity(0.9);
}

void ToastWidget::SetOpacity(double opacity)
{
    m_dOpacity = opacity;
    m_pOpacity->setOpacity(opacity);
}

void ToastWidget::OnShowFinished()
{
    m_bShowing = false;
    SetOpacity(1.0);
    // Passing the toast as context cancels the timer's call if the toast is destroyed during the
    // stay.
    QTimer::singleShot(kStayMs, this, &ToastWidget::OnStartHide);
}

void ToastWidget::OnStartHide()
{
    m_pHideAnimation->setStartValue(m_ptEnd);
    m_pHideAnimation->setEndValue(m_ptStart);
    m_pHideAnimation->setEasingCurve(QEasingCurve::Linear);
    m_pHideAnimation->start();
}

// Reached from the hide animation's own finished signal, so deletion is left to the event loop;
// deleting at once would destroy the sender while it is still emitting.
void ToastWidget::OnHideFinished()
{
    m_bShowing = false;
    hide();
    m_pOpacity->deleteLater();
    m_pShowAnimation->deleteLater();
    m_pHideAnimation->deleteLater();
    deleteLater();
}
