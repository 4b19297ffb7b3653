/*
 * Passes each repaint on to the owner, which draws with a painter opened on this widget; the owner
 * is not deleted here.
 */
#include "Common/Notify/MessageNotifyDraw.h"

#include <QPainter>

#include "Common/Notify/MessageNotification.h"

MessageNotifyDraw::MessageNotifyDraw(QWidget* parent) : QWidget(parent) {}

MessageNotifyDraw::~MessageNotifyDraw() = default;

void MessageNotifyDraw::SetOwner(MessageNotification* owner)
{
    m_pOwner = owner;
}

void MessageNotifyDraw::paintEvent(QPaintEvent* /*event*/)
{
    if (!m_pOwner)
        return;
    QPainter painter(this);
    m_pOwner->PaintContent(&painter);
}
