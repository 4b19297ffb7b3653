/*
 * An event filter on the widget's native QWindow waits until that window is exposed, logs or
 * queues the action, then removes and deletes itself. Both entry points go through Install, which
 * makes the QWindow the filter's parent, so a window destroyed earlier takes the filter and its
 * pending action along.
 */
#include "MainFrame/WindowShownNotice.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <utility>

#include "vtl/DPrintLog.h"

WindowShownNotice::WindowShownNotice(QObject* parent, const char* function, const char* text,
                                     std::function<void()> action)
    : QObject(parent), m_function(function), m_text(text), m_action(std::move(action))
{
}

void WindowShownNotice::Watch(QWidget* window, const char* function, const char* text)
{
    Install(window, function, text, {});
}

void WindowShownNotice::AfterFirstShow(QWidget* window, std::function<void()> action)
{
    if (action)
        Install(window, nullptr, nullptr, std::move(action));
}

void WindowShownNotice::Install(QWidget* window, const char* function, const char* text,
                                std::function<void()> action)
{
    if (!window)
        return;
    QWindow* handle = window->windowHandle();
    if (!handle) {
        window->winId();  // makes the native window, so that its expose events can be watched
        handle = window->windowHandle();
    }
    if (!handle)
        return;
    handle->installEventFilter(new WindowShownNotice(handle, function, text, std::move(action)));
}

bool WindowShownNotice::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose) {
        auto* window = qobject_cast<QWindow*>(watched);
        // Qt also sends Expose when a window stops being visible, so the exposed state is tested
        // as well.
        if (window && window->isExposed()) {
            if (m_text)
                vtl::DPrintLog::instance()->Log(__FILE__, __LINE__, m_function, "", 4, "%s", m_text);
            // The expose draws the window once this filter has returned; the action comes after.
            if (m_action)
                QTimer::singleShot(0, window, std::move(m_action));
            // Removed at once, because deleteLater only takes effect back in the event loop and
            // another expose before then would write the line again.
            watched->removeEventFilter(this);
            deleteLater();
        }
    }
    return QObject::eventFilter(watched, event);
}
