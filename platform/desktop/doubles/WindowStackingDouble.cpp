/*
 * Appends each stay-on-top and bring-to-front hand-over to one list, from which the query methods
 * work out their answers by filtering on kind and window. The real call follows only when applying
 * is switched on.
 */
#include "WindowStackingDouble.h"

#include <QWidget>
#include <QWindow>

namespace desktop {

QList<bool> WindowStackingDouble::StayOnTopHistory(const QObject* window) const
{
    QList<bool> history;
    for (const Call& call : m_calls) {
        // Compares addresses only and never dereferences the window, so entries of a destroyed
        // window can still be queried.
        if (call.kind == Call::StayOnTop && call.window == window)
            history.append(call.on);
    }
    return history;
}

bool WindowStackingDouble::StaysOnTop(const QObject* window) const
{
    const QList<bool> history = StayOnTopHistory(window);
    // The last request decides: true, then false gives false.
    return !history.isEmpty() && history.last();
}

int WindowStackingDouble::BroughtToFront(const QObject* window) const
{
    int count = 0;
    for (const Call& call : m_calls) {
        if (call.kind == Call::BringToFront && call.window == window)
            ++count;
    }
    return count;
}

void WindowStackingDouble::ApplyStayOnTop(QWidget* window, bool on)
{
    m_calls.append(Call{Call::StayOnTop, window, on, {}});
    // Calls the base version by its qualified name; an unqualified call would come back here and
    // recurse.
    if (m_apply)
        WindowStacking::ApplyStayOnTop(window, on);
}

void WindowStackingDouble::ApplyStayOnTop(QWindow* window, bool on)
{
    m_calls.append(Call{Call::StayOnTop, window, on, {}});
    if (m_apply)
        WindowStacking::ApplyStayOnTop(window, on);
}

void WindowStackingDouble::Present(QWidget* window, Qt::WindowStates state)
{
    // The false only fills the field on, which has no meaning for this kind.
    m_calls.append(Call{Call::BringToFront, window, false, state});
    if (m_apply)
        WindowStacking::Present(window, state);
}

void WindowStackingDouble::Present(QWindow* window, Qt::WindowStates state)
{
    m_calls.append(Call{Call::BringToFront, window, false, state});
    if (m_apply)
        WindowStacking::Present(window, state);
}

}  // namespace desktop
