#include "Common/TranslucentWindow.h"

#include <QGuiApplication>
#include <QWidget>

bool TranslucentWindow::Composited()
{
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

void TranslucentWindow::Apply(QWidget* window)
{
    if (!window)
        return;
    const bool translucent = Composited();
    // The style sheet addresses the two looks by this property.
    window->setProperty("translucent", translucent);
    window->setAttribute(Qt::WA_TranslucentBackground, translucent);
    if (!translucent)
        window->setAttribute(Qt::WA_NoSystemBackground, false);
}
