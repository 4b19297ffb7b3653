/*
 * Decides whether a request may open a device's channel, and derives the secrets involved.
 * CheckAccess settles existence, then online state, then credentials, which it passes to
 * SecretAccepted; AccessStatus turns the result into an HTTP status. The other functions read a
 * password from a Basic header, give a channel's stored secret and turn a secret into key bytes.
 */
#include "MediaAccess.h"

#include <openssl/crypto.h>

#include <vector>

#include "ZRSecurity.h"

namespace devcloud {
namespace media {

// The time CRYPTO_memcmp takes does not depend on where the strings differ. Two empty strings are
// equal, so a caller must rule out an empty stored secret first, as SecretAccepted does.
bool SecretEquals(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    if (a.empty())
        return true;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

AccessResult CheckAccess(const std::optional<MediaDevice>& device, int channelNo,
                         const std::optional<std::string>& presented, SecretForm form) {
    if (!device)
        return AccessResult::kUnknown;
    auto it = device->mapChannels.find(channelNo);
    if (it == device->mapChannels.end())
        return AccessResult::kUnknown;
    const MediaChannel& channel = it->second;
    // Tested before credentials, so an offline channel answers kOffline even when no secret or a
    // wrong one is presented.
    if (!device->bOnline || !channel.bOnline)
        return AccessResult::kOffline;
    switch (channel.eAuth) {
        case ChannelAuth::kNone:
            return AccessResult::kOk;
        case ChannelAuth::kKey:
            if (!presented)
                return AccessResult::kNeedCredentials;
            return SecretAccepted(*device, channel, *presented, form) ? AccessResult::kOk
                                                                      : AccessResult::kWrongKey;
        case ChannelAuth::kPassword:
            if (!presented)
                return AccessResult::kNeedCredentials;
            return SecretAccepted(*device, channel, *presented, form) ? AccessResult::kOk
                                                                      : AccessResult::kWrongPassword;
    }
    return AccessResult::kUnknown;
}

bool SecretAccepted(const MediaDevice& device, const MediaChannel& channel, const std::string& presented,
                    SecretForm form) {
    switch (channel.eAuth) {
        case ChannelAuth::kKey:
            if (channel.strStreamKey.empty())
                return false;
            // Typed text is digested into the form of a stream key first; in any other form the
            // presented value is compared as the key itself.
            return SecretEquals(form == SecretForm::kTypedText ? StreamKeyFromText(presented) : presented,
                                channel.strStreamKey);
        case ChannelAuth::kPassword:
            // A password is digested whatever the form says, and a device without a stored digest
            // accepts none.
            return !device.strPasswordDigest.empty() &&
                   SecretEquals(MediaCatalog::PasswordDigest(presented), device.strPasswordDigest);
        // Open channels are let through by CheckAccess before it gets here, so no secret counts as
        // accepted for them.
        case ChannelAuth::kNone:
            break;
    }
    return false;
}

std::string StreamKeyFromText(const std::string& text) {
    return ZRSecurity::Md5Digest(text.data(), static_cast<int>(text.size()));
}

int AccessStatus(AccessResult result) {
    switch (result) {
        case AccessResult::kOk:
            return 200;
        case AccessResult::kNeedCredentials:
        case AccessResult::kWrongKey:
            return 401;
        case AccessResult::kWrongPassword:
            return 403;
        case AccessResult::kUnknown:
            return 404;
        case AccessResult::kOffline:
            return 503;
    }
    return 404;
}

// For a password channel this is the stored digest, not the password.
std::string ChannelSecret(const MediaDevice& device, const MediaChannel& channel) {
    switch (channel.eAuth) {
        case ChannelAuth::kKey:
            return channel.strStreamKey;
        case ChannelAuth::kPassword:
            return device.strPasswordDigest;
        case ChannelAuth::kNone:
            break;
    }
    return "";
}

std::string HlsKeyFromSecret(const std::string& secret) {
    std::string material = "hls-record-key:" + secret;
    std::string hex = ZRSecurity::GenerateRecordKey(material.data(), static_cast<int>(material.size()));
    std::string key;
    // Each pair of hex digits becomes one byte: "4a6f" gives 0x4A and 0x6F, so 32 digits give the
    // 16 bytes that HlsIntact expects of a key file.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        key.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return key;
}

std::optional<std::string> PasswordFromBasicAuth(const std::string& header) {
    const std::string prefix = "Basic ";
    if (header.size() <= prefix.size() || header.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    std::string b64 = header.substr(prefix.size());
    while (!b64.empty() && (b64.back() == ' ' || b64.back() == '\r' || b64.back() == '\n'))
        b64.pop_back();
    if (b64.size() > 1024)
        return std::nullopt;
    // Base64 turns 4 characters into at most 3 bytes, so this is always large enough. outLength
    // goes in as the capacity and comes back as the decoded length.
    std::vector<unsigned char> out(b64.size() + 1);
    int outLength = static_cast<int>(out.size());
    if (ZRSecurity::Base64Decode(b64.c_str(), static_cast<int>(b64.size()), out.data(), &outLength) !=
        ZRSecurity::kOk) {
        return std::nullopt;
    }
    std::string decoded(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(outLength));
    // Only the first colon separates: "user:a:b" gives "a:b", and the user name is ignored.
    // "user:" gives an empty password, which is still a presented one.
    size_t colon = decoded.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    return decoded.substr(colon + 1);
}

}  // namespace media
}  // namespace devcloud
