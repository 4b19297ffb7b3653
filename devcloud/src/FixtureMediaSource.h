#pragma once
// FixtureMediaSource: the media server's catalogue as devcloud's own model has it. Each
// fixture device (generated ones included) is a media device with its channels, made on
// demand from the fixture when the media server looks its serial up, so an organisation of
// any size costs only a small index.
//
// Derivation (pure, see MediaAuthOf / DeriveMediaDevice):
//   - online: the device's status and each channel's status ("offline" is offline);
//   - protection: a device or channel ability holding "TCM" needs the device password;
//     else encrypt mode "custom" needs the stream key the client makes from the device
//     password (its MD5 digest text); else the channel is open;
//   - the device password is known only as its MD5 digest text, as everywhere in devcloud.
// Devices whose serial cannot appear in a media address, and channels with a negative
// number, are left out.
//
// Threads: built on one thread; Find is then called from any thread (the fixture is only
// read). The fixture must outlive the source.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FixtureModel.h"
#include "MediaCatalog.h"

namespace devcloud {

// How a fixture channel's streams are protected.
media::ChannelAuth MediaAuthOf(const FixtureDevice& device, const FixtureChannel& channel);

// The media device of one fixture device and its channels. passwordDigest: the MD5 digest
// text of the device password (also the stream key of "custom" devices).
media::MediaDevice DeriveMediaDevice(const FixtureDevice& device,
                                     const std::vector<const FixtureChannel*>& channels,
                                     const std::string& passwordDigest);

class FixtureMediaSource {
public:
    FixtureMediaSource(const FixtureModel& fixture, std::string passwordDigest);

    // Any thread. The media device of a fixture serial, or nothing.
    std::optional<media::MediaDevice> Find(const std::string& serial) const;
    // Any thread. How many devices the source serves.
    size_t DeviceCount() const { return m_devices.size(); }

private:
    using Entry = std::pair<std::string_view, uint32_t>;  // device id, index into the fixture

    const FixtureModel& m_fixture;
    std::string m_passwordDigest;
    std::vector<Entry> m_devices;   // sorted by device id, first of equal ids only
    std::vector<Entry> m_channels;  // sorted by device id, fixture order within one device
};

}  // namespace devcloud
