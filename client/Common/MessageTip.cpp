/*
 * Paints a centred white text on a half-transparent dark popup, starts a hide timer on each show
 * and reports each hide by a signal.
 */
#include "Common/MessageTip.h"

#include <QHideEvent>
#include <QPainter>
#include <QShowEvent>
#include <QTextOption>
#include <QTimer>

#include "Common/TranslucentWindow.h"

MessageTip::MessageTip(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(400, 150);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    TranslucentWindow::Apply(this);
    setFocusPolicy(Qt::NoFocus);
}

void MessageTip::SetText(const QString& text)
{
    m_strText = text;
    update();
}

void MessageTip::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 128));
    painter.setPen(Qt::white);
    // The text area is centred in the fixed size, with margins of 50 at the sides (50 + 300 + 50)
    // and 25 above and below.
    painter.drawText(QRectF(50, 25, 300, 100), m_strText, QTextOption(Qt::AlignCenter));
}

void MessageTip::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(kShowMs, this, &QWidget::hide);
}

void MessageTip::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    Q_EMIT SignalHide();
}
