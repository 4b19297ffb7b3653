#include "MainFrame/WindowShownNotice.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include "vtl/DPrintLog.h"

WindowShownNotice::WindowShownNotice(QObject* parent, const char* function, const char* text)
    : QObject(parent), m_function(function), m_text(text)
{
}

void WindowShownNotice::Watch(QWidget* window, const char* function, const char* text)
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
    handle->installEventFilter(new WindowShownNotice(handle, function, text));
}

bool WindowShownNotice::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose) {
        auto* window = qobject_cast<QWindow*>(watched);
        if (window && window->isExposed()) {
            vtl::DPrintLog::instance()->Log(__FILE__, __LINE__, m_function, "", 4, "%s", m_text);
            watched->removeEventFilter(this);
            deleteLater();
        }
    }
    return QObject::eventFilter(watched, event);
}
