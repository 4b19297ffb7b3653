/*
 * Sorts input events for the password fields' filters by event type first, since the casts are
 * valid only for matching types.
 */
#include "PasswordFieldEvents.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>

namespace PasswordFieldEvents {

bool MovesText(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Matched as standard keys, so each platform's own shortcuts count.
        return key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::Copy) ||
               key->matches(QKeySequence::Paste);
    }
    case QEvent::MouseButtonPress:
    // Release and double-click count too, covering the whole middle click.
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return static_cast<const QMouseEvent*>(event)->button() == Qt::MiddleButton;
    default:
        return false;
    }
}

}  // namespace PasswordFieldEvents
