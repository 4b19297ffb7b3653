#pragma once
// Settings of the push channel, read from one place: the environment, each with a default.
//   VESK_PUSH_APP_ID      application id written into the parameter block (a GUID in braces)
//   VESK_PUSH_APP_SECRET  application key/secret written into the parameter block (secret)
//   VESK_PUSH_CA_FILE     CA file that verifies the broker's TLS certificate; empty: the
//                         system's trust store
// Any thread.
#include <string>

namespace Tarvolin {
namespace SDK {

class PushSettings {
public:
    static const char* const kDefaultAppId;      // 38 characters
    static const char* const kDefaultAppSecret;  // 16 characters

    static std::string AppId();
    static std::string AppSecret();  // secret: never log it
    static std::string CaFile();
};

}  // namespace SDK
}  // namespace Tarvolin
