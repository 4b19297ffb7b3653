#include "Common/TranslucentWindow.h"

#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QWidget>

bool TranslucentWindow::Composited()
{
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

void TranslucentWindow::GiveShadow(QWidget* widget, int blurRadius)
{
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setOffset(0, 0);
    shadow->setColor(Qt::black);
    shadow->setBlurRadius(blurRadius);
    widget->setGraphicsEffect(shadow);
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
