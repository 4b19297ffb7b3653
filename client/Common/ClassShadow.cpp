/*
 * Sets the caller's flag on the first call with a window; a null window leaves it unset.
 */
#include "Common/ClassShadow.h"

#include <QWidget>

void ClassShadow::RemoveOnce(QWidget* window, bool& once)
{
    if (once || !window)
        return;
    once = true;
}
