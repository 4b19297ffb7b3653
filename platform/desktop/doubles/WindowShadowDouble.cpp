/*
 * Stores a copy of the class name, not the pointer, so counts outlive the window.
 */
#include "WindowShadowDouble.h"

#include <QMetaObject>
#include <QWidget>

namespace desktop {

void WindowShadowDouble::RemoveClassShadow(QWidget* window)
{
    m_classNames.append(window ? QByteArray(window->metaObject()->className()) : QByteArray());
}

}  // namespace desktop
