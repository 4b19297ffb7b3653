#include "Common/TranslucentWindow.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLayout>
#include <QRegion>
#include <QWidget>

#include "desktop/Compositing.h"

namespace {

// The window `background` is the face of: its parent, when that parent is a window now and its
// layout holds nothing but `background` (the layout's margins are the shadow's room). Null while
// the parent is no window (a dialog made with a parent is a child of that parent, inside the
// parent's window, until it marks itself a dialog or pop-up), and for a window itself.
QWidget* OwnWindow(QWidget* background)
{
    if (background->isWindow())
        return nullptr;
    QWidget* window = background->parentWidget();
    if (!window || !window->isWindow())
        return nullptr;
    QLayout* layout = window->layout();
    if (!layout || layout->count() != 1 || layout->indexOf(background) != 0)
        return nullptr;
    return window;
}

// The window's layout margins round the background become zero, and a cap that held the
// background smaller than the window goes too; false while the background has no window of its
// own.
bool DropShadowRoom(QWidget* background)
{
    QWidget* window = OwnWindow(background);
    if (!window)
        return false;
    QLayout* layout = window->layout();
    layout->setContentsMargins(0, 0, 0, 0);
    background->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // A window being shown is laid out now, before it maps, so that it never shows the room;
    // one that is not shown yet is laid out when it shows.
    if (window->isVisible())
        layout->activate();
    return true;
}

// The room where nothing composites, for a background that is not yet in a window of its own
// (Room::kDrop) or that keeps its room (Room::kKeep). It acts on the background's own window
// only, as soon as there is one: a window sends its children their Show before it maps, so
// whichever order a dialog set its window flags and asked for its shadow, the room is settled
// before the window is seen. A dropped room is settled once; a kept room shapes the window to
// the background and follows it as it moves or resizes (a shaped window needs no compositor),
// so the room shows nothing of the window.
class ShadowRoomWatch : public QObject {
public:
    ShadowRoomWatch(QWidget* background, TranslucentWindow::Room room)
        : QObject(background), m_background(background), m_room(room)
    {
        background->installEventFilter(this);
        if (m_room == TranslucentWindow::Room::kKeep)
            Shape();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_background)
            return false;
        const QEvent::Type type = event->type();
        if (m_room == TranslucentWindow::Room::kDrop) {
            if ((type == QEvent::Show || type == QEvent::ParentChange) && DropShadowRoom(m_background)) {
                m_background->removeEventFilter(this);
                deleteLater();
            }
        } else if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show ||
                   type == QEvent::ParentChange) {
            Shape();
        }
        return false;
    }

private:
    void Shape()
    {
        if (QWidget* window = OwnWindow(m_background))
            window->setMask(QRegion(QRect(m_background->pos(), m_background->size())));
    }

    QWidget* m_background;
    TranslucentWindow::Room m_room;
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
        if (room == Room::kKeep || !DropShadowRoom(widget))
            new ShadowRoomWatch(widget, room);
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
