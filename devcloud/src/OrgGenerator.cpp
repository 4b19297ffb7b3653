/*
 * Builds a made-up organisation from index arithmetic alone, without randomness or a clock. The
 * order matters, as later stages look up earlier ones: a department extends its parent's path, and
 * a channel takes its id, name and status from its device and its department from the list of
 * departments.
 */
#include "OrgGenerator.h"

#include <algorithm>
#include <cstdio>

namespace devcloud {

namespace {
// Pads n with zeros to at least width digits: "gd", 7 and 6 give "gd000007". Text beyond 63
// characters is cut off.
std::string Numbered(const char* prefix, int n, int width) {
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%s%0*d", prefix, width, n);
    return buf;
}
}  // namespace

FixtureModel GenerateOrganisation(const OrgGeneratorSettings& s) {
    FixtureModel m;
    // A negative channel count means none. The other two are raised to at least 1 because they
    // serve as divisors below.
    const int channels = std::max(0, s.channels);
    const int depts = std::max(1, s.depts);
    const int perDevice = std::max(1, s.channelsPerDevice);

    FixtureCorp corp;
    corp.corpId = s.corpId;
    corp.corpName = s.corpName;
    FixtureMiniApp monitor;
    monitor.appId = "1";
    monitor.appName = "Monitor";
    monitor.appStatus = "1";
    corp.miniApps.push_back(monitor);
    m.corps.push_back(corp);

    m.depts.reserve(static_cast<size_t>(depts));
    for (int i = 0; i < depts; ++i) {
        FixtureDept d;
        d.corpId = s.corpId;
        d.deptId = Numbered("gd", i, 6);
        // Departments 1 to 10 hang under 0, 11 to 20 under 1, and so on. A parent's index is lower
        // than its child's, so its path is ready when the child needs it.
        d.parentId = i == 0 ? std::string() : Numbered("gd", (i - 1) / 10, 6);
        d.deptName = i == 0 ? s.corpName : Numbered("Department ", i, 1);
        d.alterTime = "1700000000000";
        d.deptPath =
            (i == 0 ? std::string() : m.depts[static_cast<size_t>((i - 1) / 10)].deptPath) + "/" + d.deptName;
        m.depts.push_back(d);
    }

    // Rounds up: 10 channels at 4 per device give 3 devices, the last with 2 channels.
    const int deviceCount = (channels + perDevice - 1) / perDevice;
    m.devices.reserve(static_cast<size_t>(deviceCount));
    for (int i = 0; i < deviceCount; ++i) {
        FixtureDevice dev;
        dev.corpId = s.corpId;
        dev.deviceId = Numbered("GEN", i, 9);
        dev.deviceName = Numbered("Recorder ", i, 1);
        dev.catalog = perDevice > 1 ? "NVR" : "IPC";
        // "AudioTalk" is the word that offers two-way talk.
        const bool tcm = s.passwordEvery > 0 && i % s.passwordEvery == s.passwordEvery - 1;
        dev.deviceAbility = tcm ? "PTZ,AudioTalk,LocalRecord,TCM" : "PTZ,AudioTalk,LocalRecord";
        // Marks the last device of each group: a setting of 7 picks indexes 6, 13 and 20. The test
        // for above 0 must come first, as it keeps the remainder from dividing by zero.
        dev.encryptMode =
            (s.customKeyEvery > 0 && i % s.customKeyEvery == s.customKeyEvery - 1) ? "custom" : "default";
        dev.status = (s.offlineEvery > 0 && i % s.offlineEvery == s.offlineEvery - 1) ? "offline" : "online";
        m.devices.push_back(dev);
    }

    m.channels.reserve(static_cast<size_t>(channels));
    for (int i = 0; i < channels; ++i) {
        const int device = i / perDevice;
        const FixtureDevice& dev = m.devices[static_cast<size_t>(device)];
        FixtureChannel ch;
        ch.id = Numbered("gc", i, 9);
        ch.deviceId = dev.deviceId;
        // Channel numbers start again at 1 on each device: at 4 per device, index 5 is channel 2
        // of device 1.
        ch.channelId = i % perDevice + 1;
        ch.channelName = dev.deviceName + Numbered(" channel ", ch.channelId, 1);
        ch.channelAbility = "Real,RecordReplay";
        ch.status = dev.status;
        ch.lastOffLineTime = dev.status == "offline" ? "20240101T000000Z" : "";
        // A device's channels stay together in one department.
        ch.deptId = m.depts[static_cast<size_t>(device % depts)].deptId;
        ch.rights = "Real,RecordReplay,Alarm,Config,Capture,Recording,Ptz,Talk";
        m.channels.push_back(ch);
    }
    return m;
}

}  // namespace devcloud
