#pragma once
// Waits, with the test's event loop running, until the signed-in program holds every online
// channel with the live right that the organisation has (the channels a tour takes): each
// department's channels come in on their own after the monitor shows the departments, and on a
// busy machine some are still on their way when a test goes on. The test's (GUI) thread.
#include <QString>
#include <QTest>
#include <cstdint>
#include <vector>

#include "DeviceManager/IDeviceManager.h"
#include "MainFrame/QGRTClientApp.h"

// Empty once the program holds exactly `online` of them, else how many it held.
inline QString WaitForLiveChannels(int online, int timeoutMs)
{
    int held = 0;
    const auto count = [] {
        std::vector<int64_t> ids;
        if (theClientApp.m_pDeviceManager)
            theClientApp.m_pDeviceManager->GetRealChannelList(&ids);
        return int(ids.size());
    };
    const bool reached = QTest::qWaitFor([&] { return (held = count()) >= online; }, timeoutMs);
    if (reached && held == online)
        return QString();
    return QStringLiteral("the program holds %1 of the organisation's %2 online live channels").arg(held).arg(online);
}
