/*
 * Keeps devices in two layers under one mutex: a map filled directly or from JSON, and an optional
 * look-up callback for serials missing from that map. A look-up tries the map first and then the
 * callback, which runs with the lock released. An online state set for a callback device is kept
 * in a separate map and laid over the copy that a look-up returns. JSON is parsed into a local map
 * and merged at the end, so readers see no half-loaded catalog.
 */
#include "MediaCatalog.h"

#include "ZRSecurity.h"

namespace devcloud {
namespace media {

void MediaCatalog::PutDevice(const MediaDevice& device) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mapDevices[device.strSerial] = device;
}

// The callable goes into a shared_ptr before the lock is taken. A look-up that already copied the
// old pointer can thus finish on the old source while later ones use the new. An empty callable
// leaves the pointer null, which the look-ups take as having no source.
void MediaCatalog::SetSource(DeviceSource source) {
    std::shared_ptr<const DeviceSource> shared;
    if (source)
        shared = std::make_shared<const DeviceSource>(std::move(source));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pSource = std::move(shared);
    // These states were set for devices of the previous source and must not be applied to equal
    // serials of the new one.
    m_mapSourceOnline.clear();
}

bool MediaCatalog::SetOnline(const std::string& serial, bool online) {
    std::shared_ptr<const DeviceSource> source;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_mapDevices.find(serial);
        if (it != m_mapDevices.end()) {
            it->second.bOnline = online;
            return true;
        }
        source = m_pSource;
    }
    // The name check comes first, so a malformed serial never reaches the source. The source runs
    // unlocked because the mutex is not recursive: a source that calls back into the catalog would
    // otherwise deadlock.
    if (!source || !IsSafeName(serial) || !(*source)(serial))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mapSourceOnline[serial] = online;
    return true;
}

std::optional<MediaDevice> MediaCatalog::FindDevice(const std::string& serial) const {
    std::shared_ptr<const DeviceSource> source;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_mapDevices.find(serial);
        if (it != m_mapDevices.end())
            return it->second;
        source = m_pSource;
    }
    if (!source || !IsSafeName(serial))
        return std::nullopt;
    std::optional<MediaDevice> device = (*source)(serial);
    if (!device)
        return std::nullopt;
    // The state is read only after the source has answered, so a SetOnline that finished during
    // that call still takes effect.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapSourceOnline.find(serial);
    if (it != m_mapSourceOnline.end())
        device->bOnline = it->second;
    return device;
}

std::map<std::string, MediaDevice> MediaCatalog::Devices() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mapDevices;
}

// Explicit ranges keep the result independent of the locale. Dots and slashes are refused, so
// "a/b" and ".." both fail.
bool MediaCatalog::IsSafeName(const std::string& text) {
    if (text.empty() || text.size() > 64)
        return false;
    for (char c : text) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-';
        if (!ok)
            return false;
    }
    return true;
}

std::string MediaCatalog::PasswordDigest(const std::string& password) {
    return ZRSecurity::Md5Digest(password.data(), static_cast<int>(password.size()));
}

std::string MediaCatalog::LoadJson(const vtl::Json::Value& root) {
    if (!root.isObject() || !root["devices"].isArray())
        return "the catalog needs an array \"devices\"";
    std::map<std::string, MediaDevice> loaded;
    for (const auto& jd : root["devices"]) {
        if (!jd.isObject() || !jd["serial"].isString())
            return "a device without a serial";
        MediaDevice device;
        device.strSerial = jd["serial"].asString();
        if (!IsSafeName(device.strSerial))
            return "a device serial with characters outside [A-Za-z0-9_-]";
        // get() supplies the default for an absent member, so only a member that is present with
        // another type fails here.
        if (!jd.get("online", true).isBool() || !jd.get("password", "").isString())
            return "device " + device.strSerial + " has a wrongly typed \"online\" or \"password\"";
        device.bOnline = jd.get("online", true).asBool();
        std::string password = jd.get("password", "").asString();
        if (!password.empty())
            device.strPasswordDigest = PasswordDigest(password);
        password.assign(password.size(), '\0');
        if (!jd["channels"].isArray())
            return "device " + device.strSerial + " has no array \"channels\"";
        for (const auto& jc : jd["channels"]) {
            if (!jc.isObject() || !jc["no"].isInt() || jc["no"].asInt() < 0) {
                return "device " + device.strSerial + " has a channel without a number";
            }
            MediaChannel channel;
            channel.iChannelNo = jc["no"].asInt();
            if (!jc.get("online", true).isBool() || !jc.get("auth", "none").isString() ||
                !jc.get("key", "").isString()) {
                return "device " + device.strSerial + " has a channel with a wrongly typed member";
            }
            channel.bOnline = jc.get("online", true).asBool();
            std::string auth = jc.get("auth", "none").asString();
            if (auth == "none") {
                channel.eAuth = ChannelAuth::kNone;
            } else if (auth == "key") {
                channel.eAuth = ChannelAuth::kKey;
                channel.strStreamKey = jc.get("key", "").asString();
                if (channel.strStreamKey.empty())
                    return "an encrypted channel without a key";
            } else if (auth == "password") {
                channel.eAuth = ChannelAuth::kPassword;
                // This test relies on the password having been read before the channel loop.
                if (device.strPasswordDigest.empty())
                    return "a password channel on a device without a password";
            } else {
                return "unknown channel auth \"" + auth + "\"";
            }
            // If a channel number occurs twice, the later entry replaces the earlier; a repeated
            // serial behaves the same in the loaded map.
            device.mapChannels[channel.iChannelNo] = channel;
        }
        loaded[device.strSerial] = device;
    }
    // Everything has been validated by now. Devices already in the catalog but absent from the
    // JSON stay, while those with the same serial are replaced whole, online state and channels
    // included.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : loaded)
        m_mapDevices[entry.first] = entry.second;
    return "";
}

}  // namespace media
}  // namespace devcloud
