#pragma once
// Waits, with the test's event loop running, until the signed-in program has loaded the alarm
// right of a device's channel: an alarm pushed for a channel whose department is not loaded yet
// does not pop up, and on a busy machine the organisation's load can come after the push.
// The test's (GUI) thread.
#include <QTest>
#include <cstdint>

#include "Common/QCommon.h"
#include "DeviceManager/IDeviceManager.h"
#include "MainFrame/QGRTClientApp.h"

inline bool WaitForAlarmChannel(const char* deviceId, int channel, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            ZRLogic::IDeviceManager* devices = theClientApp.m_pDeviceManager;
            const int64_t uid = devices ? devices->GetChannelUID(deviceId, channel) : -1;
            return uid > 0 && QCommon::HasRight(uid, QCommon::kRightAlarm);
        },
        timeoutMs);
}
