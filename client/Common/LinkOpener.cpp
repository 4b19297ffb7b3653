#include "Common/LinkOpener.h"

#include <QDesktopServices>

#include "vtl/DPrintLog.h"

namespace {

LinkOpener::Handler& Installed()
{
    static LinkOpener::Handler handler;
    return handler;
}

}  // namespace

bool LinkOpener::IsWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool LinkOpener::OpenWebAddress(const QUrl& url)
{
    if (!IsWebAddress(url)) {
        VTL_LOG("LinkOpener::OpenWebAddress", 4, "refused a link that is not a web address");
        return false;
    }
    const Handler& handler = Installed();
    return handler ? handler(url) : QDesktopServices::openUrl(url);
}

LinkOpener::Handler LinkOpener::Install(Handler handler)
{
    Handler previous = Installed();
    Installed() = std::move(handler);
    return previous;
}
