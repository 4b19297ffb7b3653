/*
 * Constructs the monitor's sub-pages and decides which factory callers get. Current answers the
 * installed factory or, without one, a local static whose Create methods are those below. As these
 * are virtual, an installed subclass can replace single pages and inherit the rest.
 */
#include "Monitor/MonitorPageFactory.h"

#include "Common/WebLibrary.h"
#include "Monitor/AlarmMessage/AlarmMessage.h"
#include "Monitor/DeferredDeviceConfigPage.h"
#include "Monitor/MonitorConfig/MonitorConfig.h"
#include "Monitor/Playback/Playback.h"
#include "Monitor/RealMonitor/RealMonitor.h"

namespace {
// Null while the program's own factory is in use. It is not owned, so an installed factory must
// live until it is replaced.
MonitorPageFactory* g_installed = nullptr;
}

LivePageBase* MonitorPageFactory::CreateLivePage(QWidget* parent)
{
    return new RealMonitor(parent);
}

PlaybackPageBase* MonitorPageFactory::CreatePlaybackPage(QWidget* parent)
{
    return new Playback(parent);
}

AlarmPageBase* MonitorPageFactory::CreateAlarmPage(QWidget* parent)
{
    return new AlarmMessage(parent);
}

IDeviceConfigPage* MonitorPageFactory::CreateDeviceConfigPage()
{
    // The web page (and with it the web engine) waits until a person opens it.
    return new DeferredDeviceConfigPage(&WebLibrary::MakeDeviceConfigPage);
}

MonitorConfig* MonitorPageFactory::CreateMonitorConfig(QWidget* parent)
{
    return new MonitorConfig(parent);
}

MonitorPageFactory& MonitorPageFactory::Current()
{
    static MonitorPageFactory own;
    return g_installed ? *g_installed : own;
}

// Passing the returned pointer back to Install undoes the change, also when it is null.
MonitorPageFactory* MonitorPageFactory::Install(MonitorPageFactory* factory)
{
    MonitorPageFactory* previous = g_installed;
    g_installed = factory;
    return previous;
}
