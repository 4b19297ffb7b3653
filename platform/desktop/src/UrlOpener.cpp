/*
 * Passes web addresses and folders to the desktop's default handler, each only after its own
 * check.
 */
#include "desktop/UrlOpener.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace desktop {

bool UrlOpener::IsWebAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool UrlOpener::OpenWebAddress(const QUrl& url)
{
    return IsWebAddress(url) && Launch(url);
}

bool UrlOpener::OpenFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.exists() || !info.isDir())
        return false;
    // Links and ".." are resolved first, so the handler gets the real directory.
    return Launch(QUrl::fromLocalFile(info.canonicalFilePath()));
}

bool UrlOpener::Launch(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

}  // namespace desktop
