#pragma once
// Hands an address to the desktop: a web address to the default browser, a local folder to the
// file manager. Nothing else leaves the program this way: other schemes (file, data, javascript,
// custom handlers), addresses without a host and paths that are not existing folders are
// refused before the desktop is asked. GUI thread.
//
// The checks are the object's own; only the hand-over (Launch) is virtual, so a test double
// records what would have been opened while the checks stay the real ones.
#include <QString>
#include <QUrl>

namespace desktop {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // An http or https address with a host: opened in the default browser. False when refused
    // or when the desktop could not open it.
    bool OpenWebAddress(const QUrl& url);
    // An existing local folder (a link to one counts): shown in the file manager. False when
    // refused or when the desktop could not open it.
    bool OpenFolder(const QString& path);

    // What OpenWebAddress accepts: a valid http or https address with a host.
    static bool IsWebAddress(const QUrl& url);

protected:
    // Asks the desktop to open the address (QDesktopServices::openUrl); true when it did.
    virtual bool Launch(const QUrl& url);
};

}  // namespace desktop
