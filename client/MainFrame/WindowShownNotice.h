#pragma once
// Writes one level-4 log line when a window is first exposed on screen (mapped and drawable),
// so that scripts and tests can wait for it. GUI thread only.
#include <QObject>

class QWidget;

class WindowShownNotice : public QObject {
    Q_OBJECT
public:
    // Watches the top-level `window` (its native window is made now when it has no window handle
    // yet); `function` and `text` are string literals. The watcher goes with the window or after
    // the line is written.
    static void Watch(QWidget* window, const char* function, const char* text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowShownNotice(QObject* parent, const char* function, const char* text);

    const char* m_function;
    const char* m_text;
};
