/*
 * Turns the viewport's mouse events into clicks: a press stores its index and button, a release is
 * compared with them, and a drag or the matching release resets both. Each event still reaches
 * QTreeView::viewportEvent exactly once.
 */
#include "KTGui/KTBaseView.h"

#include <QEvent>
#include <QMouseEvent>

namespace KTGUI {

KTBaseView::KTBaseView(QWidget* parent) : QTreeView(parent) {}

KTBaseView::~KTBaseView() = default;

bool KTBaseView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        m_pressIndex = indexAt(mouse->pos());
        m_pressButton = mouse->button();
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A release of another button leaves the stored press waiting for its own release.
        if (mouse->button() != m_pressButton)
            break;
        // What the release is over is decided before the handlers below move anything.
        const QPersistentModelIndex pressed = m_pressIndex;
        const bool click = pressed.isValid() && indexAt(mouse->pos()) == pressed;
        const int button = static_cast<int>(mouse->button());
        // Reset before the handlers run: one of them may open a menu with its own event loop, and
        // a press stored during it must not be wiped afterwards.
        m_pressIndex = QPersistentModelIndex();
        m_pressButton = Qt::NoButton;
        const bool handled = QTreeView::viewportEvent(event);
        // The handlers may have removed the row; the persistent index knows.
        if (click && pressed.isValid())
            emit SignalClicked(pressed, button);
        return handled;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        // With no button stored, a release after the drag matches nothing.
        m_pressIndex = QPersistentModelIndex();
        m_pressButton = Qt::NoButton;
        break;
    default:
        break;
    }
    return QTreeView::viewportEvent(event);
}

void KTBaseView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const
{
    QTreeView::drawRow(painter, option, index);
}

}  // namespace KTGUI
