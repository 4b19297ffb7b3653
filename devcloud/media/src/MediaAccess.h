#pragma once
// MediaAccess: the one access rule of every stream, record, picture and talk request, and
// its mapping to RTSP/HTTP statuses. Pure functions; threads: any.
//
// Wire form of the secret: RTSP requests carry it as Basic credentials (user "key",
// password = the stream key or device password) in the Authorization header after the
// server's 401 challenge; HTTP requests carry it in the header "X-Stream-Key". Secrets never
// travel in a URL and the server never logs headers. A presented device password is checked
// against the digest the catalog keeps (MediaCatalog::PasswordDigest).
//
// A key channel's secret comes in one of two forms. Live streams, device records and talk
// present the stream key itself, as the client made it from the text the user typed. Cloud
// records (playlist, HLS key, segments, download) present the typed text, and the server makes
// the stream key from it the same way (StreamKeyFromText). A device password is typed in both.
#include <optional>
#include <string>

#include "MediaCatalog.h"

namespace devcloud {
namespace media {

enum class AccessResult {
    kOk,
    kNeedCredentials,  // protected channel, nothing presented
    kWrongKey,         // stream key refused
    kWrongPassword,    // device password refused
    kUnknown,          // no such device or channel
    kOffline,          // the device is offline
};

enum class SecretForm {
    kStreamKey,  // the stream key itself
    kTypedText,  // the text the stream key is made from
};

// The decision for one request: device (or nothing when unknown), channel number, the
// presented secret (nothing when none was presented) and its form. A device or channel that is
// offline answers kOffline.
AccessResult CheckAccess(const std::optional<MediaDevice>& device, int channelNo,
                         const std::optional<std::string>& presented, SecretForm form = SecretForm::kStreamKey);

// Status codes for a refusal; 200 for kOk. RTSP and HTTP use the same numbers:
// 401 (need credentials, wrong key), 403 (wrong password), 404 (unknown), 503 (offline).
int AccessStatus(AccessResult result);

// True when the presented secret opens a protected channel: the channel's stream key (or, in
// the typed form, a text whose stream key it is), or a device password whose digest is the
// device's. False for an open channel.
bool SecretAccepted(const MediaDevice& device, const MediaChannel& channel, const std::string& presented,
                    SecretForm form = SecretForm::kStreamKey);

// The stream key the client makes from a typed text: its MD5 digest as 32 lower-case hex digits.
std::string StreamKeyFromText(const std::string& text);

// What the server encrypts a channel's records and pictures under ("" for an open channel):
// the stream key, or the device password's digest text.
std::string ChannelSecret(const MediaDevice& device, const MediaChannel& channel);

// The 16-byte AES-128 key of a channel's HLS records, derived from its secret.
std::string HlsKeyFromSecret(const std::string& secret);

// Decodes "Basic <base64(user:password)>" and returns the password part, or nothing.
std::optional<std::string> PasswordFromBasicAuth(const std::string& header);

// Constant-time comparison of two secrets.
bool SecretEquals(const std::string& a, const std::string& b);

}  // namespace media
}  // namespace devcloud
