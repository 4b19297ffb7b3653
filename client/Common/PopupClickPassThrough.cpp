/*
 * Filters the popup's mouse presses: one inside goes on untouched, one outside hides the popup and
 * is sent again as a new event to the widget below it.
 */
#include "Common/PopupClickPassThrough.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

PopupClickPassThrough::PopupClickPassThrough(QWidget* popup, QWidget* anchor)
    : QObject(popup), m_pPopup(popup), m_pAnchor(anchor)
{
    popup->installEventFilter(this);
}

bool PopupClickPassThrough::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_pPopup || event->type() != QEvent::MouseButtonPress || !m_pPopup->isVisible())
        return false;
    auto* press = static_cast<QMouseEvent*>(event);
    if (m_pPopup->rect().contains(press->pos()))
        return false;
    const QPoint global = press->globalPos();
    // Hidden before the lookup, otherwise widgetAt could still find the popup itself.
    m_pPopup->hide();
    QWidget* target = QApplication::widgetAt(global);
    // The popup is closed by now, so a press with no suitable target is simply consumed. The
    // anchor reads as null once its field is destroyed.
    if (!target || !m_pAnchor || target->window() != m_pAnchor->window() || !target->isEnabled())
        return true;
    if (target->focusPolicy() & Qt::ClickFocus)
        target->setFocus(Qt::MouseFocusReason);
    // The position is mapped anew, since the original one is relative to the popup.
    QMouseEvent passed(QEvent::MouseButtonPress, target->mapFromGlobal(global), global, press->button(),
                       press->buttons(), press->modifiers());
    QApplication::sendEvent(target, &passed);
    return true;
}
