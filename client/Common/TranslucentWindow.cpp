#include "Common/TranslucentWindow.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLayout>
#include <QRegion>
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

// Where the room stays, the window is shaped to its background (a shaped window needs no
// compositor): the room round the background shows nothing of the window, and the shape
// follows the background as it moves or resizes.
class BackgroundShape : public QObject {
public:
    explicit BackgroundShape(QWidget* background) : QObject(background), m_background(background)
    {
        background->installEventFilter(this);
        Follow();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_background &&
            (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show))
            Follow();
        return false;
    }

private:
    void Follow()
    {
        QWidget* window = m_background->window();
        window->setMask(QRegion(QRect(m_background->mapTo(window, QPoint(0, 0)), m_background->size())));
    }

    QWidget* m_background;
};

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
        else if (widget->window() != widget)
            new BackgroundShape(widget);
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
