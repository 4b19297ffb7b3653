#pragma once
// Shared parts of the device tree's benchmarks: the program's pictures and icon font when the
// program folder holds them, the model and three panels (live, playback, alarm) in one shown
// 1920 x 1080 window, running the event loop until a condition holds or the queue is empty, the
// heap in use, and small statistics. GUI thread only.
#include <QWidget>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "Median.h"

class DeviceListPanel;
class GroupTreeCtrl;
class GroupTreeModel;
class OrgFakeDeviceManager;
class QAbstractItemModel;
class QApplication;
class SettingsSandbox;

namespace ZRLogic {
class IDeviceManager;
}

namespace treebench {

// The organisation's size from the command line: [channels] [departments], default 100000 2000.
struct Organisation {
    int channels = 100000;
    int departments = 2000;
};

// What every tree benchmark starts with: the offscreen platform, the application object, the
// tests' locale, a release build's log level, a private settings folder, the program's
// resources (UseProgramResources) and the size asked for.
class Program {
public:
    Program(int& argc, char** argv);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    const Organisation organisation;

private:
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<SettingsSandbox> m_sandbox;
};

// Makes the program folder (where the build puts Skin/ and iconfont.ttf) the current folder, as
// the program runs, registers the icon font and reads the main skin as start-up does; says on
// stdout what it found.
void UseProgramResources();

// The application object points at the device manager and the model while the window exists;
// the three panels are made, initialised and shown at 1920 x 1080.
class PanelWindow {
public:
    PanelWindow(ZRLogic::IDeviceManager* pDeviceManager, QAbstractItemModel* pModel);
    ~PanelWindow();
    PanelWindow(const PanelWindow&) = delete;
    PanelWindow& operator=(const PanelWindow&) = delete;

    DeviceListPanel* Panel(int mode) const { return m_panels[static_cast<size_t>(mode)]; }
    QWidget* Window() { return &m_window; }

private:
    QWidget m_window;
    std::vector<DeviceListPanel*> m_panels;
};

// Serves events until nothing is left to do (posted events, timers due, paints).
void DrainEvents();
// Runs a sleeping event loop until the check holds (asked every 20 ms) or the seconds have passed;
// whether it held.
bool RunUntil(const std::function<bool()>& check, int seconds);

// A whole load of the fake manager's organisation (as the library sends it) into the model; runs
// the event loop until every channel is placed and nothing is pending, or ten minutes passed.
bool LoadFake(OrgFakeDeviceManager& dm, GroupTreeModel& model, int channels);

// Channel rows of a GroupTreeModel or one of its proxies (below the root rows).
int ChannelRows(const QAbstractItemModel& model);
// Channel rows a tree's view shows: below the departments it has expanded.
int ExpandedChannelRows(const GroupTreeCtrl& tree);

// Heap in use (bytes handed out by malloc, small and mapped) after giving free memory back.
size_t HeapInUse();

using ::Median;  // bench/client/support
double Max(const std::vector<double>& values);

}  // namespace treebench
