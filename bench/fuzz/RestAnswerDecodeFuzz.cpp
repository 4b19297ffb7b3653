// Fuzz target: decoding of a REST answer body into the response object of an API.
// The first input byte chooses the API (every API of the table takes its turn); the rest
// is the answer body. The steps are those of the client after an HTTP 200 answer: the
// body is read as one JSON document with the client's reader settings, its "code" and
// "message" are looked at, and an object "data" goes through the API's own response
// mapping (fromJson). A mapping failure frees the fields; the object is released each time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include <vtl/Json.h>

#include "ApiObjects.h"
#include "tamrix/Api.h"

namespace {

using Constructor = void* (*)();

#define FUZZ_API_CONSTRUCTOR(name, group, operation) \
    +[]() -> void* { return tamrix_api_init_##name##Response(); },
const Constructor kConstructors[] = {TAMRIX_APIS(FUZZ_API_CONSTRUCTOR)};
#undef FUZZ_API_CONSTRUCTOR
constexpr size_t kApiCount = sizeof kConstructors / sizeof kConstructors[0];

// The client's answer parsing (ParseJson in RestClient.cpp): same settings, same handling.
bool ParseAnswer(const std::string& text, Json::Value* out) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        return reader->parse(text.data(), text.data() + text.size(), out, &errors);
    } catch (const std::exception&) {
        return false;  // nested deeper than the reader's stack limit, as the client treats it
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    void* response = kConstructors[data[0] % kApiCount]();
    if (!response) {
        return 0;
    }
    const tamrix_api_info* info = tamrix::detail::InfoOf(response);
    if (!info || info->isRequest || !info->fromJson) {
        std::abort();
    }
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    Json::Value root;
    if (ParseAnswer(body, &root) && root.isObject() && root["code"].isInt()) {
        const Json::Value& answerData = root["data"];
        std::string error;
        if (answerData.isObject() && !info->fromJson(response, answerData, &error)) {
            if (error.empty()) {
                std::abort();  // a refused answer names what was wrong
            }
            info->freeFields(response);
        }
    }
    tamrix_object_release(response);
    return 0;
}
