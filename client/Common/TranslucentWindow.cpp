#include "Common/TranslucentWindow.h"

#include <QGraphicsDropShadowEffect>
#include <QLayout>
#include <QWidget>

#include "desktop/Compositing.h"

namespace {

// The margins of the window's layout are the shadow's room when that layout holds nothing but
// `background`; a background held to a size smaller than the window by a cap of its own keeps
// the room as well, so the cap goes too.
void DropShadowRoom(QWidget* background)
{
    QWidget* window = background->window();
    if (window == background)
        return;
    QLayout* layout = window->layout();
    if (!layout || layout->count() != 1 || layout->indexOf(background) != 0)
        return;
    layout->setContentsMargins(0, 0, 0, 0);
    background->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

}  // namespace

bool TranslucentWindow::Composited()
{
    return desktop::Compositing::Instance().IsComposited();
}

void TranslucentWindow::GiveShadow(QWidget* widget, int blurRadius, Room room)
{
    if (!widget)
        return;
    if (!Composited()) {
        if (room == Room::kDrop)
            DropShadowRoom(widget);
        return;
    }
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
