/*
 * Joins the fixture's channels to their devices once, then answers each call from that table.
 * Resolve reads the channel number, checks the account's membership of the corp and looks the
 * channel up. The fixture is kept by reference for the membership check, so it must outlive this
 * object.
 */
#include "ChannelScope.h"

#include "DecimalDigits.h"

namespace devcloud {

ChannelScope::ChannelScope(const FixtureModel& fixture) : m_fixture(fixture) {
    std::map<std::string, const FixtureDevice*> devices;
    for (const FixtureDevice& d : fixture.devices) {
        devices[d.deviceId] = &d;
    }
    for (const FixtureChannel& c : fixture.channels) {
        auto it = devices.find(c.deviceId);
        // A channel whose device is not in the fixture gets no entry, so Resolve answers it as
        // unknown.
        if (it == devices.end()) {
            continue;
        }
        ScopedChannel s;
        s.corpId = it->second->corpId;
        s.deviceId = c.deviceId;
        s.channelNo = c.channelId;
        s.encryptMode = MediaIsProtected(*it->second, c) ? 1 : 0;
        s.cloudRecordsPerDay = c.cloudRecordsPerDay;
        s.alarmsPerDay = c.alarmsPerDay;
        m_channels[{c.deviceId, c.channelId}] = s;
    }
}

bool ChannelScope::ParseChannelNo(const std::string& text, int* channelNo) {
    int64_t v = 0;
    // Nine digits give at most 999999999, which fits an int, so the cast below loses nothing.
    if (!ParseDecimalDigits(text, 9, &v)) {
        return false;
    }
    *channelNo = static_cast<int>(v);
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
    const bool member = m_fixture.AccountHasCorp(call.caller.session.account, corpId);
    auto it = m_channels.find({deviceId, channelNo});
    // The corp comparison stops a member of one corp from reaching another corp's device by naming
    // its serial. The three cases share one answer, so the caller cannot tell an existing channel
    // elsewhere from none.
    if (!member || it == m_channels.end() || it->second.corpId != corpId) {
        *code = kCodeNoSuchChannel;
        *message = "no such channel in the caller's organisation";
        return false;
    }
    *out = it->second;
    return true;
}

bool ChannelScope::Resolve(const ApiCall& call, ScopedChannel* out, ApiResult* failure) const {
    int code = 0;
    std::string message;
    if (!Resolve(call, out, &code, &message)) {
        *failure = ApiFailure(code, message);
        return false;
    }
    return true;
}

}  // namespace devcloud
