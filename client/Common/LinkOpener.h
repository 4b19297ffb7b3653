#pragma once
// Hands a web address to the desktop's browser through the program's desktop::UrlOpener. Only
// http and https addresses with a host leave the program this way; anything else is refused
// (and logged) before the desktop is asked. Tests install a double in place of the desktop's
// opener. GUI thread only.
#include <QUrl>

namespace desktop {
class UrlOpener;
}

class LinkOpener {
public:
    // Opens `url` when it is a web address; false when refused or when the desktop failed.
    static bool OpenWebAddress(const QUrl& url);
    // The opener in use: the installed one, else the desktop's own.
    static desktop::UrlOpener& Opener();
    // Installs `opener` (not owned; null restores the desktop's own); returns the one replaced
    // (null when it was the desktop's own).
    static desktop::UrlOpener* Install(desktop::UrlOpener* opener);
};
