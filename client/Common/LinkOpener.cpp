/*
 * Checks each address with the desktop library's web-address test and passes only accepted ones to
 * the opener in force.
 */
#include "Common/LinkOpener.h"

#include "desktop/UrlOpener.h"
#include "vtl/DPrintLog.h"

namespace {

desktop::UrlOpener* g_installed = nullptr;

}  // namespace

desktop::UrlOpener& LinkOpener::Opener()
{
    static desktop::UrlOpener desktopOpener;
    // An installed opener is borrowed, so it must stay alive until Install replaces it.
    return g_installed ? *g_installed : desktopOpener;
}

bool LinkOpener::OpenWebAddress(const QUrl& url)
{
    if (!desktop::UrlOpener::IsWebAddress(url)) {
        VTL_LOG("LinkOpener::OpenWebAddress", 4, "refused a link that is not a web address");
        return false;
    }
    return Opener().OpenWebAddress(url);
}

desktop::UrlOpener* LinkOpener::Install(desktop::UrlOpener* opener)
{
    desktop::UrlOpener* previous = g_installed;
    g_installed = opener;
    return previous;
}
