#include "ChannelScope.h"

#include <algorithm>

namespace devcloud {

ChannelScope::ChannelScope(const FixtureModel& fixture) : m_fixture(fixture) {
    std::map<std::string, const FixtureDevice*> devices;
    for (const FixtureDevice& d : fixture.devices) {
        devices[d.deviceId] = &d;
    }
    for (const FixtureChannel& c : fixture.channels) {
        auto it = devices.find(c.deviceId);
        if (it == devices.end()) {
            continue;
        }
        ScopedChannel s;
        s.corpId = it->second->corpId;
        s.deviceId = c.deviceId;
        s.channelNo = c.channelId;
        s.encryptMode = it->second->encryptMode == "custom" ? 1 : 0;
        m_channels[{c.deviceId, c.channelId}] = s;
    }
}

bool ChannelScope::ParseChannelNo(const std::string& text, int* channelNo) {
    if (text.empty() || text.size() > 9) {
        return false;
    }
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + (c - '0');
    }
    *channelNo = v;
    return true;
}

bool ChannelScope::Resolve(const ApiCall& call, ScopedChannel* out, int* code, std::string* message) const {
    const std::string corpId = call.body["corpId"].asString();
    const std::string deviceId = call.body["deviceId"].asString();
    int channelNo = 0;
    if (!ParseChannelNo(call.body["channelNo"].asString(), &channelNo)) {
        *code = kCodeNoSuchChannel;
        *message = "channelNo must be a channel number";
        return false;
    }
    const FixtureAccount* account = m_fixture.FindAccount(call.caller.session.account);
    const bool member = account != nullptr && std::find(account->corpIds.begin(), account->corpIds.end(),
                                                        corpId) != account->corpIds.end();
    auto it = m_channels.find({deviceId, channelNo});
    if (!member || it == m_channels.end() || it->second.corpId != corpId) {
        *code = kCodeNoSuchChannel;
        *message = "no such channel in the caller's organisation";
        return false;
    }
    *out = it->second;
    return true;
}

}  // namespace devcloud
