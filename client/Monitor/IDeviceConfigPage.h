#pragma once
// IDeviceConfigPage: what the monitor page asks of its device-configuration page (DeviceConfig;
// tests put a stand-in in its place). GUI thread only.
#include <QString>
#include <functional>

class QWidget;

class IDeviceConfigPage {
public:
    virtual ~IDeviceConfigPage() = default;

    // Loads the device-list page again (the current organisation was set or changed).
    virtual void LoadPage() = 0;
    // Hands a device push message to the page.
    virtual void PushSilenceMessage(QString strJson) = 0;
    // The page's widget, which the monitor page puts into its stack and then owns.
    virtual QWidget* PageWidget() = 0;
    // Calls `ended` once, on the GUI thread, when the load the page runs now (or starts next)
    // has ended, loaded or failed; not at all when the page goes first. A page without loads
    // calls it at once.
    virtual void WhenLoadEnds(std::function<void()> ended) { ended(); }
};
