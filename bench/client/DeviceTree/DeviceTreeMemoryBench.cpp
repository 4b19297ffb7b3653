// Heap the device tree takes for 100,000 channels in 2,000 departments: the model and the three
// panels in a shown 1920 x 1080 window, the live panel's search tree listing every channel with
// every department expanded. Offscreen, the fake device manager delivering from its own thread.
// The baseline is taken after the application object, the fake manager's prepared records and
// one warm-up panel (made, shown and deleted: styles, fonts and pictures loaded once).
// Heap in use: malloc's bytes handed out, small and mapped, after giving free memory back.
// Usage: device_tree_memory_bench [channels, default 100000] [departments, default 2000]
// Prints "heap for the loaded model and panels MB: <a>" and
// "heap for the loaded tree with one expanded search tree MB: <b>".
#include <cstdio>
#include <memory>

#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeModel.h"
#include "KTGui/KTSearchBar.h"
#include "OrgFakeDeviceManager.h"
#include "TreeBench.h"

namespace {

double MegabytesSince(size_t baseline)
{
    const size_t now = treebench::HeapInUse();
    return (static_cast<double>(now) - static_cast<double>(baseline)) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv)
{
    const treebench::Program program(argc, argv);
    const int channels = program.organisation.channels;
    const int departments = program.organisation.departments;

    OrgFakeDeviceManager dm;
    dm.Generate(channels, departments);
    {
        // The warm-up: one panel over an empty model, drawn once.
        GroupTreeModel empty(nullptr);
        auto warmUp = std::make_unique<treebench::PanelWindow>(&dm, &empty);
        warmUp.reset();
        treebench::DrainEvents();
    }
    treebench::DrainEvents();
    const size_t baseline = treebench::HeapInUse();
    std::printf("baseline heap in use MB: %.1f\n", baseline / (1024.0 * 1024.0));

    auto model = std::make_unique<GroupTreeModel>(&dm);
    auto window = std::make_unique<treebench::PanelWindow>(&dm, model.get());
    if (!treebench::LoadFake(dm, *model, channels))
        return 1;
    std::printf("heap for the loaded model and panels MB: %.1f\n", MegabytesSince(baseline));

    // Every channel is named "Recorder ..."; the search tree lists them all, expanded.
    DeviceListPanel* live = window->Panel(0);
    live->SearchBar()->SetText(QStringLiteral("recorder"));
    treebench::DrainEvents();
    const int shown = treebench::ExpandedChannelRows(*live->SearchTree());
    if (!live->SearchTree()->isVisible() || shown != channels) {
        std::printf("the search tree lists %d expanded channels, %d expected\n", shown, channels);
        return 1;
    }
    std::printf("heap for the loaded tree with one expanded search tree MB: %.1f\n", MegabytesSince(baseline));
    return 0;
}
