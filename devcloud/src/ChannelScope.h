#pragma once
// ChannelScope: which fixture channel a record or alarm call is about, and whether the caller
// may ask: the corp must be one of the signed-in account's corps, and the device serial and
// channel number must name a channel of a device of that corp.
// Built once from the fixture (read-only afterwards); any thread.
#include <map>
#include <string>
#include <utility>

#include "ApiHandlers.h"
#include "FixtureModel.h"

namespace devcloud {

// devcloud's own answers to record and alarm calls (all read as a plain failure by the client).
constexpr int kCodeNoSuchChannel = 10601;  // unknown channel, or not one of the caller's corps
constexpr int kCodeNoSuchRecord = 10602;   // unknown record token

struct ScopedChannel {
    std::string corpId;
    std::string deviceId;
    int channelNo = 0;
    int encryptMode = 0;  // 1: its media is protected (MediaIsProtected): records are encrypted
    int cloudRecordsPerDay = 0;  // 0: the usual count (RecordGenerator)
    int alarmsPerDay = 0;        // 0: the usual alarms (AlarmGenerator)
};

class ChannelScope {
public:
    explicit ChannelScope(const FixtureModel& fixture);

    // The channel of call.body's "corpId", "deviceId" and "channelNo" when the caller may ask
    // about it; else false with the code and message to answer with.
    bool Resolve(const ApiCall& call, ScopedChannel* out, int* code, std::string* message) const;
    // The same with the failure as the answer to give.
    bool Resolve(const ApiCall& call, ScopedChannel* out, ApiResult* failure) const;

    // "12" -> 12; false for anything but 1 to 9 decimal digits.
    static bool ParseChannelNo(const std::string& text, int* channelNo);

private:
    const FixtureModel& m_fixture;
    std::map<std::pair<std::string, int>, ScopedChannel> m_channels;  // (serial, number)
};

}  // namespace devcloud
