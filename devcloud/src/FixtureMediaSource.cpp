/*
 * Keeps two sorted indexes over the fixture's devices and channels and answers serial lookups from
 * them by binary search. The constructor pairs a view of each id with its position in the fixture;
 * Find locates the device, gathers its channels and has DeriveMediaDevice make a new catalogue
 * entry for that call. Views and positions refer to the fixture's own vectors, so these must not
 * change while the source is in use.
 */
#include "FixtureMediaSource.h"

#include <algorithm>

namespace devcloud {

namespace {

bool IsOffline(const std::string& status) {
    return status == "offline";
}

bool LessById(const std::pair<std::string_view, uint32_t>& a,
              const std::pair<std::string_view, uint32_t>& b) {
    return a.first < b.first;
}

}  // namespace

media::ChannelAuth MediaAuthOf(const FixtureDevice& device, const FixtureChannel& channel) {
    // The password rule is tested first, so a "TCM" device in encrypt mode "custom" gets
    // kPassword, not kKey.
    if (NeedsDevicePassword(device, channel)) {
        return media::ChannelAuth::kPassword;
    }
    if (device.encryptMode == "custom") {
        return media::ChannelAuth::kKey;
    }
    return media::ChannelAuth::kNone;
}

media::MediaDevice DeriveMediaDevice(const FixtureDevice& device,
                                     const std::vector<const FixtureChannel*>& channels,
                                     const std::string& passwordDigest) {
    media::MediaDevice out;
    out.strSerial = device.deviceId;
    out.bOnline = !IsOffline(device.status);
    out.strPasswordDigest = passwordDigest;
    for (const FixtureChannel* ch : channels) {
        // Of two channels with the same number, the first in the vector wins.
        if (ch == nullptr || ch->channelId < 0 || out.mapChannels.count(ch->channelId) > 0) {
            continue;
        }
        media::MediaChannel mc;
        mc.iChannelNo = ch->channelId;
        mc.eAuth = MediaAuthOf(device, *ch);
        if (mc.eAuth == media::ChannelAuth::kKey) {
            mc.strStreamKey = passwordDigest;
        }
        mc.bOnline = !IsOffline(ch->status);
        out.mapChannels[mc.iChannelNo] = mc;
    }
    return out;
}

FixtureMediaSource::FixtureMediaSource(const FixtureModel& fixture, std::string passwordDigest)
    : m_fixture(fixture), m_passwordDigest(std::move(passwordDigest)) {
    m_devices.reserve(fixture.devices.size());
    for (size_t i = 0; i < fixture.devices.size(); ++i) {
        const std::string& id = fixture.devices[i].deviceId;
        if (media::MediaCatalog::IsSafeName(id)) {
            m_devices.emplace_back(id, static_cast<uint32_t>(i));
        }
    }
    // The stable sort keeps fixture order among equal ids and std::unique keeps the first of each
    // run: ids B, A, B at 0, 1, 2 end as A with 1 and B with 0.
    std::stable_sort(m_devices.begin(), m_devices.end(), LessById);
    m_devices.erase(std::unique(m_devices.begin(), m_devices.end(),
                                [](const Entry& a, const Entry& b) { return a.first == b.first; }),
                    m_devices.end());
    m_channels.reserve(fixture.channels.size());
    for (size_t i = 0; i < fixture.channels.size(); ++i) {
        m_channels.emplace_back(fixture.channels[i].deviceId, static_cast<uint32_t>(i));
    }
    std::stable_sort(m_channels.begin(), m_channels.end(), LessById);
}

std::optional<media::MediaDevice> FixtureMediaSource::Find(const std::string& serial) const {
    const Entry key{serial, 0};
    auto device = std::lower_bound(m_devices.begin(), m_devices.end(), key, LessById);
    if (device == m_devices.end() || device->first != serial) {
        return std::nullopt;
    }
    std::vector<const FixtureChannel*> channels;
    // LessById looks at ids alone, so the key's index 0 plays no part and the range covers all
    // channels of the serial.
    auto range = std::equal_range(m_channels.begin(), m_channels.end(), key, LessById);
    for (auto it = range.first; it != range.second; ++it) {
        channels.push_back(&m_fixture.channels[it->second]);
    }
    return DeriveMediaDevice(m_fixture.devices[device->second], channels, m_passwordDigest);
}

}  // namespace devcloud
