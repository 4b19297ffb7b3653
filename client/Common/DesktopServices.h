#pragma once
// The desktop services the program's core uses, one of each for the process: free disk space,
// the machine id, keeping the display on, starting the program again, opening web addresses and
// starting the update helper and showing a saved file. Each is the real one unless a test
// installed a double in its place.
//
// GUI thread, except DiskSpace and MachineId (any thread). Install on the GUI thread before
// the users run.
namespace desktop {
class DiskSpace;
class FileRevealer;
class InstallerLauncher;
class KeepAwake;
class MachineId;
class Restarter;
class UrlOpener;
}  // namespace desktop

class DesktopServices {
public:
    static desktop::DiskSpace& DiskSpace();
    static desktop::MachineId& MachineId();
    // Made on first use (it talks to the session bus).
    static desktop::KeepAwake& KeepAwake();
    // Whether one was made or installed (so that shutdown lets the display go without making one).
    static bool HasKeepAwake();
    static desktop::Restarter& Restarter();
    // Web addresses for the browser (http and https only) and the update helper's launcher.
    static desktop::UrlOpener& UrlOpener();
    static desktop::InstallerLauncher& InstallerLauncher();
    // Shows a saved file in the file manager (its folder when no file manager takes it).
    static desktop::FileRevealer& FileRevealer();

    // Each installs `service` (not owned; null restores the real one) and returns the one replaced.
    static desktop::DiskSpace* Install(desktop::DiskSpace* service);
    static desktop::MachineId* Install(desktop::MachineId* service);
    static desktop::KeepAwake* Install(desktop::KeepAwake* service);
    static desktop::Restarter* Install(desktop::Restarter* service);
    static desktop::UrlOpener* Install(desktop::UrlOpener* service);
    static desktop::InstallerLauncher* Install(desktop::InstallerLauncher* service);
    static desktop::FileRevealer* Install(desktop::FileRevealer* service);
};
