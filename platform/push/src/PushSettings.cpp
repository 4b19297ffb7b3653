/*
 * Reads the push settings from environment variables anew at each call, with a built-in fallback
 * text for each.
 */
#include "push/PushSettings.h"

#include <cstdlib>

namespace Tarvolin {
namespace SDK {

namespace {
std::string FromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset, so it cannot be used to blank out a
    // default.
    return (value != nullptr && value[0] != '\0') ? std::string(value) : std::string(fallback);
}
}  // namespace

const char* const PushSettings::kDefaultAppId = "{6F1C2A9E-4B7D-4E85-9A3C-2D5E8B71F0A4}";
const char* const PushSettings::kDefaultAppSecret = "Vk4qQ2uH9mEo6WaH";

std::string PushSettings::AppId() {
    return FromEnvironment("VESK_PUSH_APP_ID", kDefaultAppId);
}

std::string PushSettings::AppSecret() {
    return FromEnvironment("VESK_PUSH_APP_SECRET", kDefaultAppSecret);
}

std::string PushSettings::CaFile() {
    return FromEnvironment("VESK_PUSH_CA_FILE", "");
}

}  // namespace SDK
}  // namespace Tarvolin
