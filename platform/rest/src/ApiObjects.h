#pragma once
// Internal: the per-type description behind every request and response object, and the
// JSON mapping of their fields (generated from tamrix/ApiTable.def).
// Threads: any; the descriptions are immutable.
#include <cstddef>
#include <string>

#include <vtl/Json.h>

#include "tamrix/Api.h"
#include "tamrix/ApiTable.h"

struct tamrix_api_info {
    int apiIndex;                      // index into tamrix::AllApis()
    bool isRequest;                    // request or response object
    size_t size;                       // sizeof the object
    void (*freeFields)(void* object);  // frees what the fields own and zeroes them
    // Request objects: the body object; false (with a reason) on a bad list or file.
    bool (*toJson)(const void* object, Json::Value& out, std::string* error);
    // Response objects: reads the "data" object; false (with a reason) on a wrong kind.
    bool (*fromJson)(void* object, const Json::Value& data, std::string* error);
};

namespace tamrix {
namespace detail {

// The description of an object, null when `object` is null or its first member is not a
// known description (a foreign pointer).
const tamrix_api_info* InfoOf(const void* object);

// Frees the texts of a header and zeroes them (the description stays).
void ClearRequestHeader(tamrix_request_header* header);
void ClearResponseHeader(tamrix_response_header* header);

// malloc'd copy of a std::string.
char* NewString(const std::string& text);

// Largest file sent by a File field.
constexpr long kMaxFileBytes = 16L * 1024 * 1024;

}  // namespace detail
}  // namespace tamrix
