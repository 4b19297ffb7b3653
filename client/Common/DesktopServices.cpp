/*
 * Hands out one process-wide object per desktop service and lets a caller put its own object in
 * place of the real one. Each accessor and each Install overload forwards to the slot of its type,
 * where the whole logic sits. Real services are made on first request, so one that is never asked
 * for is never constructed.
 */
#include "Common/DesktopServices.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "desktop/DiskSpace.h"
#include "desktop/FileRevealer.h"
#include "desktop/InstallerLauncher.h"
#include "desktop/KeepAwake.h"
#include "desktop/MachineId.h"
#include "desktop/Restarter.h"
#include "desktop/UrlOpener.h"

namespace {

// One service: the installed double, else the real one (made on first use).
template <typename Service>
class Slot {
public:
    // The installed object is looked up on every call, so a reference kept from before an Install
    // still points to the earlier object.
    Service& Get()
    {
        if (Service* installed = m_installed.load(std::memory_order_acquire))
            return *installed;
        // Threads arriving together wait here until one of them has made the service, and all get
        // the same object.
        std::call_once(m_once, [this] { m_real = std::make_unique<Service>(); });
        return *m_real;
    }
    // Only looks and never creates, unlike Get.
    bool Made() const { return m_installed.load(std::memory_order_acquire) != nullptr || m_real != nullptr; }
    // Returns the object installed before, or null if there was none. Passing null brings back the
    // real service, including one made earlier.
    Service* Install(Service* service) { return m_installed.exchange(service, std::memory_order_acq_rel); }

private:
    // Not owned: whoever installs an object must keep it alive until it is replaced and no longer
    // in use.
    std::atomic<Service*> m_installed{nullptr};
    std::once_flag m_once;
    std::unique_ptr<Service> m_real;
};

Slot<desktop::DiskSpace> g_diskSpace;
Slot<desktop::MachineId> g_machineId;
Slot<desktop::KeepAwake> g_keepAwake;
Slot<desktop::Restarter> g_restarter;
Slot<desktop::UrlOpener> g_urlOpener;
Slot<desktop::InstallerLauncher> g_installerLauncher;
Slot<desktop::FileRevealer> g_fileRevealer;

}  // namespace

desktop::DiskSpace& DesktopServices::DiskSpace()
{
    return g_diskSpace.Get();
}

desktop::MachineId& DesktopServices::MachineId()
{
    return g_machineId.Get();
}

desktop::KeepAwake& DesktopServices::KeepAwake()
{
    return g_keepAwake.Get();
}

bool DesktopServices::HasKeepAwake()
{
    // Lets a caller find out whether there is anything to act on without constructing the service
    // by asking.
    return g_keepAwake.Made();
}

desktop::Restarter& DesktopServices::Restarter()
{
    return g_restarter.Get();
}

desktop::DiskSpace* DesktopServices::Install(desktop::DiskSpace* service)
{
    // Passing the returned pointer to a later Install restores the earlier state.
    return g_diskSpace.Install(service);
}

desktop::MachineId* DesktopServices::Install(desktop::MachineId* service)
{
    return g_machineId.Install(service);
}

desktop::KeepAwake* DesktopServices::Install(desktop::KeepAwake* service)
{
    return g_keepAwake.Install(service);
}

desktop::Restarter* DesktopServices::Install(desktop::Restarter* service)
{
    return g_restarter.Install(service);
}

desktop::UrlOpener& DesktopServices::UrlOpener()
{
    return g_urlOpener.Get();
}

desktop::InstallerLauncher& DesktopServices::InstallerLauncher()
{
    return g_installerLauncher.Get();
}

desktop::UrlOpener* DesktopServices::Install(desktop::UrlOpener* service)
{
    return g_urlOpener.Install(service);
}

desktop::InstallerLauncher* DesktopServices::Install(desktop::InstallerLauncher* service)
{
    return g_installerLauncher.Install(service);
}

desktop::FileRevealer& DesktopServices::FileRevealer()
{
    return g_fileRevealer.Get();
}

desktop::FileRevealer* DesktopServices::Install(desktop::FileRevealer* service)
{
    return g_fileRevealer.Install(service);
}
