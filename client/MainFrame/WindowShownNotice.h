#pragma once
// Acts once when a window is first exposed on screen (mapped and drawable): writes one level-4
// log line, so that scripts and tests can wait for it, or runs an action from the event loop
// right after that first expose (by then the window's first picture is drawn). GUI thread only.
#include <QObject>
#include <functional>

class QWidget;

class WindowShownNotice : public QObject {
    Q_OBJECT
public:
    // Watches the top-level `window` (its native window is made now when it has no window handle
    // yet); `function` and `text` are string literals. The watcher goes with the window or after
    // the line is written.
    static void Watch(QWidget* window, const char* function, const char* text);
    // Runs `action` once, queued from the first expose of the top-level `window`, so that it
    // starts after the window's first picture. Nothing runs when the window goes first.
    static void AfterFirstShow(QWidget* window, std::function<void()> action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowShownNotice(QObject* parent, const char* function, const char* text, std::function<void()> action);
    static void Install(QWidget* window, const char* function, const char* text, std::function<void()> action);

    const char* m_function;
    const char* m_text;
    std::function<void()> m_action;
};
