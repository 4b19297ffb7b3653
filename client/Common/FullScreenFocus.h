#pragma once
// Hands the keyboard to a window a player has just shown full screen, and back to the window
// that had it when full screen ends. A window manager gives the keyboard only to a window it
// manages, and a window shown a moment ago is mapped (and managed) a little later: so the
// window is activated when it is shown and once more when it is first exposed, then the widget
// that takes the keys gets the focus.
// GUI thread only.
#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

class FullScreenFocus : public QObject {
    Q_OBJECT
public:
    explicit FullScreenFocus(QObject* parent = nullptr);

    // `window` (a top-level widget, just shown) takes the keyboard, its widget `keys` the
    // focus. Remembers the active window and its focus widget for GiveBack.
    void Take(QWidget* window, QWidget* keys);
    // The window remembered by Take is activated again and its focus widget gets the focus
    // back; nothing when it has gone. Stops waiting for the full-screen window.
    void GiveBack();

Q_SIGNALS:
    // `window` was raised, by Take (at once and at its first exposure) or by GiveBack: windows
    // that float over it are raised after it (a window manager keeps a tool window above its
    // owner by itself; without one the X server stacks windows in the order they are raised).
    void SignalRaised(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Activate();
    void StopWaiting();

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_keys;
    QPointer<QWindow> m_waitingFor;
    QPointer<QWidget> m_previous;
    QPointer<QWidget> m_previousFocus;
};
