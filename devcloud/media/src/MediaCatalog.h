#pragma once
// MediaCatalog: the devices, channels and records that the media server serves, with their
// secrets (stream keys, device passwords). Loaded from a JSON fixture or filled by tests.
// Threads: any; every operation takes the catalog's lock and returns copies.
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <vtl/Json.h>

namespace devcloud {
namespace media {

// How a channel's streams are protected.
enum class ChannelAuth {
    kNone,      // open to everyone
    kKey,       // encrypted: the channel's stream key is needed
    kPassword,  // the device's password is needed
};

struct MediaChannel {
    int iChannelNo = 0;
    ChannelAuth eAuth = ChannelAuth::kNone;
    std::string strStreamKey;  // secret; only for kKey
};

struct MediaDevice {
    std::string strSerial;
    bool bOnline = true;
    std::string strPassword;  // secret; only for kPassword channels
    std::map<int, MediaChannel> mapChannels;
};

class MediaCatalog {
public:
    // Any thread. Adds or replaces a device.
    void PutDevice(const MediaDevice& device);
    // Any thread. False when the serial is unknown.
    bool SetOnline(const std::string& serial, bool online);
    // Any thread. Copy of a device, or nothing.
    std::optional<MediaDevice> FindDevice(const std::string& serial) const;
    // Any thread. Copy of every device, ordered by serial.
    std::map<std::string, MediaDevice> Devices() const;

    // Any thread. Fills the catalog from {"devices": [{"serial", "online", "password",
    // "channels": [{"no", "auth": "none"|"key"|"password", "key"}]}]}. Returns "" or the
    // first error found (the catalog is then unchanged).
    std::string LoadJson(const vtl::Json::Value& root);

    // A serial or a record id as it may appear in a URL path: 1-64 of [A-Za-z0-9_-].
    static bool IsSafeName(const std::string& text);

private:
    mutable std::mutex m_mutex;
    std::map<std::string, MediaDevice> m_mapDevices;
};

}  // namespace media
}  // namespace devcloud
