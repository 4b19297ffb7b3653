#pragma once
// Keeps the display on while video plays: asks the desktop's screen saver
// (org.freedesktop.ScreenSaver on the session bus) not to blank the screen, and lets it go
// again. Without a session bus or without that service nothing happens. GUI thread. Virtual so
// that tests record the requests instead (desktop/doubles/KeepAwakeDouble.h).
#include <QDBusConnection>
#include <QString>

namespace desktop {

class KeepAwake {
public:
    // Uses the session bus.
    KeepAwake();
    // Uses `bus` (tests: a private bus).
    explicit KeepAwake(const QDBusConnection& bus);
    // Releases a request still held.
    virtual ~KeepAwake();
    KeepAwake(const KeepAwake&) = delete;
    KeepAwake& operator=(const KeepAwake&) = delete;

    // true: keep the display on; false: let it go. Setting the state it already has does
    // nothing, so this may be called on every periodic check. A bus call waits at most 1 s.
    virtual void SetAwake(bool on);
    // A request is held by the screen saver.
    virtual bool IsAwake() const;

    static constexpr const char* kService = "org.freedesktop.ScreenSaver";
    static constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
    static constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
    static constexpr int kCallTimeoutMs = 1000;

private:
    void Release();

    QDBusConnection m_bus;
    bool m_bHeld = false;
    uint m_cookie = 0;
};

}  // namespace desktop
