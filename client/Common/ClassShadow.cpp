#include "Common/ClassShadow.h"

#include <QWidget>

#include "desktop/WindowShadow.h"

void ClassShadow::RemoveOnce(QWidget* window, bool& once)
{
    if (once || !window)
        return;
    once = true;
    desktop::WindowShadow::Instance().RemoveClassShadow(window);
}
