/*
 * Turns the raw bytes of a delivery into a checked id and text, and builds the matching
 * acknowledgement. Parse tests size, syntax, object form, id and message in that order and stops
 * at the first failure with its reason.
 */
#include "push/PushEnvelope.h"

#include <string>

#include "vtl/JsonText.h"

namespace Tarvolin {
namespace SDK {

bool PushEnvelope::Parse(const char* data, size_t size, PushEnvelope& out, std::string& error) {
    if (data == nullptr || size == 0) {
        error = "empty delivery";
        return false;
    }
    if (size > kMaxPayload) {
        error = "delivery larger than " + std::to_string(kMaxPayload) + " bytes";
        return false;
    }
    vtl::JsonReadOptions syntax = vtl::JsonReadOptions::Standard();
    syntax.duplicateKeys = false;  // a repeated "id" would make the acknowledgement ambiguous
    vtl::Json::Value root;
    std::string parseError;
    if (!vtl::JsonText::Read(data, size, &root, syntax, &parseError)) {
        error = "not JSON: " + parseError;
        return false;
    }
    if (!root.isObject()) {
        error = "delivery is not a JSON object";
        return false;
    }
    const vtl::Json::Value& id = root["id"];
    if (id.isString()) {
        // Counted in bytes of the std::string: 128 passes, 129 is refused.
        const size_t length = id.asString().size();
        if (length == 0 || length > kMaxIdLength) {
            error = "\"id\" must hold 1 to " + std::to_string(kMaxIdLength) + " characters";
            return false;
        }
    } else if (id.type() != vtl::Json::intValue && id.type() != vtl::Json::uintValue) {
        error = "\"id\" must be a string or an integer";
        return false;
    }
    const vtl::Json::Value& message = root["message"];
    if (!message.isString()) {
        error = "\"message\" must be a string";
        return false;
    }
    // Written only after the last check, so a rejected delivery leaves out unchanged.
    out.m_id = id;
    out.m_message = message.asString();
    return true;
}

std::string PushEnvelope::MakeAck(const vtl::Json::Value& id, const std::string& reply) {
    vtl::Json::Value ack(vtl::Json::objectValue);
    // Copying the JSON value keeps its type: 7 goes back as 7 and "7" as "7".
    ack["id"] = id;
    ack["reply"] = reply;
    return vtl::JsonText::WriteCompact(ack, true);
}

}  // namespace SDK
}  // namespace Tarvolin
