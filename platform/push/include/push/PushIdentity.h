#pragma once
// The push client's identity: push id, broker credentials and topics, formed from the
// parameter block. Pure functions; any thread.
#include <string>

#include "push/CPMTypes.h"

namespace Tarvolin {
namespace SDK {

class PushIdentity {
public:
    // Reads the block's texts (each bounded by its array's width). False with a reason in
    // error when the client type is empty, longer than 15 or not [a-z0-9]; the client id is
    // empty or holds a character outside printable ASCII; the app id holds a non-printable
    // character; or the app secret is empty.
    static bool FromParameter(const CPM_PARAMETER& param, PushIdentity& out, std::string& error);

    // The checks FromParameter makes: a client type of 1 to 15 lower-case letters and digits; a
    // non-empty client id of printable ASCII; an app id of printable ASCII.
    static bool IsValidClientType(const std::string& clientType);
    static bool IsValidClientId(const std::string& clientId);
    static bool IsValidAppId(const std::string& appId);

    // "<clientType>-" + the first 32 lower-case hex digits of SHA-256(appId "\n" clientId).
    static std::string MakePushId(const std::string& clientType, const std::string& clientId,
                                  const std::string& appId);
    // Lower-case hex of HMAC-SHA256(key = appSecret, data = pushId): 64 characters.
    static std::string MakePassword(const std::string& pushId, const std::string& appSecret);

    static std::string DeliveryTopic(const std::string& pushId) { return "push/" + pushId; }
    static std::string AckTopic(const std::string& pushId) { return "push/" + pushId + "/ack"; }

    const std::string& PushId() const { return m_pushId; }
    const std::string& Password() const { return m_password; }  // secret: never log it

private:
    std::string m_pushId;
    std::string m_password;
};

}  // namespace SDK
}  // namespace Tarvolin
