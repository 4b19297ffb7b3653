#pragma once
// Test double of desktop::WindowStacking: the real checks, but the window system is asked
// nothing (unless a test lets the calls through); every hand-over is recorded in order, so a
// test reads which band a window was put in and how often it was brought to the front. Install
// it with desktop::WindowStacking::Install(&stacking); Install(nullptr) restores the real one.
// GUI thread.
#include <QList>
#include <QObject>

#include "desktop/WindowStacking.h"

namespace desktop {

class WindowStackingDouble : public WindowStacking {
public:
    struct Call {
        enum Kind { StayOnTop, BringToFront };
        Kind kind;
        const QObject* window;    // the QWidget or QWindow handed over
        bool on;                  // StayOnTop: in the band or out of it
        Qt::WindowStates state;   // BringToFront: the state the window was given
    };

    QList<Call> Calls() const { return m_calls; }
    // The stay-on-top requests for `window`, in order (true: into the band).
    QList<bool> StayOnTopHistory(const QObject* window) const;
    // The band `window` was last put in (false when never asked).
    bool StaysOnTop(const QObject* window) const;
    // How often `window` was brought to the front.
    int BroughtToFront(const QObject* window) const;
    void Reset() { m_calls.clear(); }

    // Also hand the calls to the real window system (the window's flags and state change as
    // they would in the program); off by default.
    void SetApplyToWindows(bool apply) { m_apply = apply; }

protected:
    void ApplyStayOnTop(QWidget* window, bool on) override;
    void ApplyStayOnTop(QWindow* window, bool on) override;
    void Present(QWidget* window, Qt::WindowStates state) override;
    void Present(QWindow* window, Qt::WindowStates state) override;

private:
    QList<Call> m_calls;
    bool m_apply = false;
};

}  // namespace desktop
