/*
 * Raises top-level windows and switches their stay-on-top hint, for widgets and for bare QWindows.
 * The public calls answer false for null or for a window that is not top-level, and change nothing
 * then. A QWindow that belongs to a widget is sent on to the widget overload, so that the widget's
 * own record and the native window stay in step; a QWindow without one is changed directly.
 */
#include "desktop/WindowStacking.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace desktop {

namespace {

// The top-level widget whose native window is `window`, or null.
QWidget* OwningWidget(const QWindow* window)
{
    // Without a QApplication (a QGuiApplication alone, say) there can be no widgets, so no window
    // has an owner.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    for (QWidget* widget : topLevels) {
        // Callers have already turned null away; a null `window` would match a widget whose native
        // window does not exist yet.
        if (widget->windowHandle() == window)
            return widget;
    }
    return nullptr;
}

bool IsTopLevel(const QWidget* window)
{
    return window && window->isWindow();
}

bool IsTopLevel(const QWindow* window)
{
    return window && window->isTopLevel();
}

}  // namespace

Qt::WindowStates WindowStacking::RestoredState(Qt::WindowStates current)
{
    // Clears only the minimized bit: minimized plus maximized comes back as maximized, not as
    // normal size.
    return current & ~Qt::WindowStates(Qt::WindowMinimized);
}

bool WindowStacking::SetStayOnTop(QWidget* window, bool on)
{
    if (!IsTopLevel(window))
        return false;
    ApplyStayOnTop(window, on);
    return true;
}

bool WindowStacking::SetStayOnTop(QWindow* window, bool on)
{
    if (!IsTopLevel(window))
        return false;
    if (QWidget* widget = OwningWidget(window))
        return SetStayOnTop(widget, on);
    ApplyStayOnTop(window, on);
    return true;
}

bool WindowStacking::BringToFront(QWidget* window)
{
    if (!IsTopLevel(window))
        return false;
    Present(window, RestoredState(window->windowState()));
    return true;
}

bool WindowStacking::BringToFront(QWindow* window)
{
    if (!IsTopLevel(window))
        return false;
    if (QWidget* widget = OwningWidget(window))
        return BringToFront(widget);
    Present(window, RestoredState(window->windowStates()));
    return true;
}

void WindowStacking::ApplyStayOnTop(QWidget* window, bool on)
{
    const Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    // QWidget::setWindowFlags would re-create the native window, hiding it; the widget's flags
    // and the native window's are changed side by side instead, so it stays where it is.
    window->overrideWindowFlags(on ? flags | Qt::WindowStaysOnTopHint
                                   : flags & ~Qt::WindowFlags(Qt::WindowStaysOnTopHint));
    // A widget that was never shown may have no native window yet; the flags kept above then apply
    // when it is created.
    if (QWindow* handle = window->windowHandle())
        handle->setFlag(Qt::WindowStaysOnTopHint, on);
}

void WindowStacking::ApplyStayOnTop(QWindow* window, bool on)
{
    if (window->flags().testFlag(Qt::WindowStaysOnTopHint) != on)
        window->setFlag(Qt::WindowStaysOnTopHint, on);
}

void WindowStacking::Present(QWidget* window, Qt::WindowStates state)
{
    // The state goes first, so that a hidden window appears already restored instead of showing up
    // minimized.
    if (window->windowState() != state)
        window->setWindowState(state);
    if (!window->isVisible())
        window->setVisible(true);
    window->raise();
    window->activateWindow();
}

void WindowStacking::Present(QWindow* window, Qt::WindowStates state)
{
    if (window->windowStates() != state)
        window->setWindowStates(state);
    if (!window->isVisible())
        window->setVisible(true);
    window->raise();
    // This only asks: the window system may keep the focus where it is, while the raise above is a
    // separate request.
    window->requestActivate();
}

}  // namespace desktop
