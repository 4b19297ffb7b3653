/*
 * Moves the keyboard to one window and later back to the one active before. Take remembers that
 * window and activates the new one, and an event filter on the native window repeats the
 * activation at its first exposure; GiveBack ends the wait and reverses the move. The QPointers
 * turn null if a widget is destroyed in between.
 */
#include "Common/FullScreenFocus.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

FullScreenFocus::FullScreenFocus(QObject* parent) : QObject(parent) {}

void FullScreenFocus::Take(QWidget* window, QWidget* keys) {
    StopWaiting();
    QWidget* active = QApplication::activeWindow();
    // If the window is already active, or no window of the program is, what an earlier Take
    // remembered stays.
    if (active && active != window) {
        m_previous = active;
        m_previousFocus = active->focusWidget();
    }
    m_window = window;
    m_keys = keys;
    if (!window)
        return;
    Activate();
    QWindow* handle = window->windowHandle();
    if (handle && !handle->isExposed()) {
        m_waitingFor = handle;
        handle->installEventFilter(this);
    }
}

void FullScreenFocus::GiveBack() {
    StopWaiting();
    m_window = nullptr;
    m_keys = nullptr;
    QWidget* previous = m_previous;
    QWidget* focus = m_previousFocus;
    m_previous = nullptr;
    m_previousFocus = nullptr;
    if (!previous || !previous->isVisible())
        return;
    previous->raise();
    emit SignalRaised(previous);
    previous->activateWindow();
    if (focus && focus->window() == previous)
        focus->setFocus(Qt::ActiveWindowFocusReason);
}

bool FullScreenFocus::eventFilter(QObject* watched, QEvent* event) {
    // Expose events also arrive when a window stops being exposed, hence the isExposed test.
    if (watched == m_waitingFor && event->type() == QEvent::Expose && m_waitingFor->isExposed()) {
        StopWaiting();
        Activate();
    }
    return QObject::eventFilter(watched, event);
}

void FullScreenFocus::Activate() {
    if (!m_window || !m_window->isVisible())
        return;
    m_window->raise();
    emit SignalRaised(m_window);
    m_window->activateWindow();
    // If the keys widget has moved to another window, the window itself takes the focus.
    if (m_keys && m_keys->window() == m_window)
        m_keys->setFocus(Qt::ActiveWindowFocusReason);
    else
        m_window->setFocus(Qt::ActiveWindowFocusReason);
}

void FullScreenFocus::StopWaiting() {
    if (m_waitingFor)
        m_waitingFor->removeEventFilter(this);
    m_waitingFor = nullptr;
}
