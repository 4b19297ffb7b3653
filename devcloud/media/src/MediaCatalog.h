#pragma once
// MediaCatalog: the devices, channels and records that the media server serves, with their
// secrets (stream keys; device passwords only as their MD5 digest text). Devices come from
// PutDevice / a JSON catalogue, or, for serials not put, from a device source (a look-up
// into another model, e.g. devcloud's fixture, made on demand).
// Threads: any; every operation takes the catalog's lock and returns copies. The source is
// called outside the lock and must be callable from any thread.
#include <functional>
#include <map>
#include <memory>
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
    bool bOnline = true;       // a channel may be offline on an online device
};

struct MediaDevice {
    std::string strSerial;
    bool bOnline = true;
    // Lower-case hexadecimal MD5 digest of the device password (never the password itself);
    // only for kPassword channels.
    std::string strPasswordDigest;
    std::map<int, MediaChannel> mapChannels;
};

class MediaCatalog {
public:
    // Looks a device up by serial; nothing when unknown. Called from any thread.
    using DeviceSource = std::function<std::optional<MediaDevice>(const std::string& serial)>;

    // Any thread. Adds or replaces a device.
    void PutDevice(const MediaDevice& device);
    // Any thread. Devices not put are looked up here (an empty source: none).
    void SetSource(DeviceSource source);
    // Any thread. False when the serial is unknown. For a device of the source the state is
    // kept beside it and applied to every later look-up.
    bool SetOnline(const std::string& serial, bool online);
    // Any thread. Copy of a device, or nothing.
    std::optional<MediaDevice> FindDevice(const std::string& serial) const;
    // Any thread. Copy of every device put (not those of the source), ordered by serial.
    std::map<std::string, MediaDevice> Devices() const;

    // Any thread. Fills the catalog from {"devices": [{"serial", "online", "password",
    // "channels": [{"no", "online", "auth": "none"|"key"|"password", "key"}]}]}. The password
    // is turned into its digest at once and not kept. Returns "" or the first error found
    // (the catalog is then unchanged).
    std::string LoadJson(const vtl::Json::Value& root);

    // A serial or a record id as it may appear in a URL path: 1-64 of [A-Za-z0-9_-].
    static bool IsSafeName(const std::string& text);
    // Lower-case hexadecimal MD5 digest of a device password (what the catalog keeps).
    static std::string PasswordDigest(const std::string& password);

private:
    mutable std::mutex m_mutex;
    std::map<std::string, MediaDevice> m_mapDevices;
    std::shared_ptr<const DeviceSource> m_pSource;
    std::map<std::string, bool> m_mapSourceOnline;  // SetOnline on devices of the source
};

}  // namespace media
}  // namespace devcloud
