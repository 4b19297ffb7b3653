#pragma once
// Reading a request body as one JSON object, the same way at every devcloud entry: its bytes
// well-formed UTF-8, strict JSON, an object at the root, and every string and member name
// well-formed UTF-8 as decoded too (a "\u" escape of a lone surrogate is as bad as the raw
// bytes). A pure function; any thread.
#include <string>

#include "vtl/Json.h"

namespace devcloud {

enum class JsonBodyFault {
    kNone,
    kNotUtf8,    // raw bytes, or a decoded string or member name
    kNotJson,    // not strict JSON, or nested deeper than the limit
    kNotObject,  // valid JSON, but not an object
};

// *out holds the object only when kNone comes back.
JsonBodyFault ReadJsonBody(const std::string& text, int depthLimit, vtl::Json::Value* out);

}  // namespace devcloud
