// The web library's entry point for the device-configuration page (see Common/WebLibrary.h).
#include "Monitor/DeviceConfig/DeviceConfig.h"

extern "C" __attribute__((visibility("default"))) IDeviceConfigPage* VeskProWebMakeDeviceConfigPage()
{
    return new DeviceConfig(nullptr);
}
