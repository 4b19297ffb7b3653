#include "Monitor/MonitorPageFactory.h"

#include "Monitor/AlarmMessage/AlarmMessage.h"
#include "Monitor/DeviceConfig/DeviceConfig.h"
#include "Monitor/MonitorConfig/MonitorConfig.h"
#include "Monitor/Placeholders/PlaybackPlaceholder.h"
#include "Monitor/RealMonitor/RealMonitor.h"

namespace {
MonitorPageFactory* g_installed = nullptr;
}

LivePageBase* MonitorPageFactory::CreateLivePage()
{
    return new RealMonitor(nullptr);
}

PlaybackPageBase* MonitorPageFactory::CreatePlaybackPage()
{
    return new PlaybackPlaceholder(nullptr);
}

AlarmPageBase* MonitorPageFactory::CreateAlarmPage()
{
    return new AlarmMessage(nullptr);
}

IDeviceConfigPage* MonitorPageFactory::CreateDeviceConfigPage()
{
    return new DeviceConfig(nullptr);
}

MonitorConfig* MonitorPageFactory::CreateMonitorConfig()
{
    return new MonitorConfig(nullptr);
}

MonitorPageFactory& MonitorPageFactory::Current()
{
    static MonitorPageFactory own;
    return g_installed ? *g_installed : own;
}

MonitorPageFactory* MonitorPageFactory::Install(MonitorPageFactory* factory)
{
    MonitorPageFactory* previous = g_installed;
    g_installed = factory;
    return previous;
}
