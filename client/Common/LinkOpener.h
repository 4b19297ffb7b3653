#pragma once
// Hands a web address to the desktop's browser. Only http and https addresses with a host leave
// the program this way; anything else is refused before the desktop is asked. Tests install a
// recorder in place of the desktop. GUI thread only, but IsWebAddress (a pure check) from any thread.
#include <QUrl>
#include <functional>

class LinkOpener {
public:
    using Handler = std::function<bool(const QUrl&)>;

    // Opens `url` when it is a web address; false when refused or when the desktop failed.
    static bool OpenWebAddress(const QUrl& url);
    // Whether `url` is a valid http or https address with a host.
    static bool IsWebAddress(const QUrl& url);
    // Installs the hand-over (empty restores the desktop's); returns the one replaced.
    static Handler Install(Handler handler);
};
