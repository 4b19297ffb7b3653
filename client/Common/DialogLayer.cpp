/*
 * Dims its parent with a translucent black child widget, refitted through an event filter because
 * a child does not follow its parent's size by itself.
 */
#include "Common/DialogLayer.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

DialogLayer::DialogLayer(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DialogLayer"));
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    if (parent)
        parent->installEventFilter(this);
}

void DialogLayer::Cover()
{
    if (QWidget* window = parentWidget())
        setGeometry(window->rect());
    raise();
    show();
}

bool DialogLayer::eventFilter(QObject* watched, QEvent* event)
{
    // The parent already has its new size when this event arrives, so rect() is current.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void DialogLayer::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // Alpha 30 of 255 darkens by about 12%.
    painter.fillRect(rect(), QColor(0, 0, 0, 30));
}
