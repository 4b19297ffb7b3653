#pragma once
// One delivery on the push topic and its acknowledgement (format in CPManager.h).
// Pure functions; any thread.
#include <cstddef>
#include <string>

#include "vtl/Json.h"

namespace Tarvolin {
namespace SDK {

class PushEnvelope {
public:
    static constexpr size_t kMaxPayload = 1024 * 1024;
    static constexpr size_t kMaxIdLength = 128;

    // Checks and reads a delivery. False with a reason in error for a payload over
    // kMaxPayload, text that is not one JSON object, an "id" that is neither a string of
    // 1..kMaxIdLength characters nor an integer, or a "message" that is not a string.
    static bool Parse(const char* data, size_t size, PushEnvelope& out, std::string& error);

    // {"id": <id>, "reply": "<reply>"} in compact form.
    static std::string MakeAck(const vtl::Json::Value& id, const std::string& reply);

    const vtl::Json::Value& Id() const { return m_id; }
    const std::string& Message() const { return m_message; }

private:
    vtl::Json::Value m_id;
    std::string m_message;
};

}  // namespace SDK
}  // namespace Tarvolin
