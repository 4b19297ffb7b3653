#pragma once
// Reading and writing JSON text with vtl::Json, the one way every parser in the system uses.
// All functions may be called from any thread; readers and writers are kept per thread.
#include <cstddef>
#include <istream>
#include <string>

#include "vtl/Json.h"

namespace vtl {

// What a reader accepts. Trailing commas in arrays and objects are accepted unless strict.
struct JsonReadOptions {
    // The deepest nesting accepted: the value at the root is at depth 1, the elements and
    // members of an array or object one deeper than it (scalars count as a level too).
    static constexpr int kDefaultDepthLimit = 1000;

    // "//" and "/* */" comments are skipped instead of refused. (The library skips a comment
    // before a member name or right after an element or a member whatever this says.)
    bool comments = false;
    bool textAfterValue = false;  // anything after the first value is ignored instead of refused
    bool duplicateKeys = true;    // an object may repeat a key; the last one wins
    // Strict mode overrides the three above: no comments, nothing after the value, no repeated
    // key, no trailing commas, and the root must be an object or an array.
    bool strict = false;
    int depthLimit = kDefaultDepthLimit;

    // JSON as it is written: no comments, nothing but white space after the value.
    static JsonReadOptions Standard(int depthLimit = kDefaultDepthLimit);
    // Standard with every rule of strict mode on top.
    static JsonReadOptions Strict(int depthLimit = kDefaultDepthLimit);
    // The library's own defaults: comments allowed, text after the value ignored.
    static JsonReadOptions Lenient(int depthLimit = kDefaultDepthLimit);
};

class JsonText {
public:
    // Reads one JSON text into *out. False for anything that does not read under the options,
    // nesting beyond the depth limit included (no exception escapes); then *out is left as it
    // was and, when error is given, it receives a readable reason. Bytes inside strings are
    // taken as they are (no UTF-8 check); a "\u" escape with a lone high surrogate is refused,
    // one with a lone low surrogate is not (see DecodedAsUtf8).
    // Any thread.
    static bool Read(const char* data, size_t size, Json::Value* out, const JsonReadOptions& options,
                     std::string* error = nullptr);
    static bool Read(const std::string& text, Json::Value* out, const JsonReadOptions& options,
                     std::string* error = nullptr);
    // Reads the rest of the stream as one text; a stream that fails while reading is an error.
    static bool Read(std::istream& in, Json::Value* out, const JsonReadOptions& options,
                     std::string* error = nullptr);

    // After Read of a text whose bytes are well-formed UTF-8 (check them first, e.g. with
    // IsValidUtf8): true when every string and member name decoded from it is well-formed
    // UTF-8 too. Only a "\u" escape can break that (the library decodes a lone low surrogate
    // into bytes that are not UTF-8), so the value is walked only when the text holds an
    // escape in the surrogate range. Any thread.
    static bool DecodedAsUtf8(const char* text, size_t size, const Json::Value& value);
    static bool DecodedAsUtf8(const std::string& text, const Json::Value& value) {
        return DecodedAsUtf8(text.data(), text.size(), value);
    }

    // One-line text without any white space. Characters beyond ASCII are written as UTF-8,
    // or as "\u" escapes when escapeNonAscii is set. Any thread.
    static std::string WriteCompact(const Json::Value& value, bool escapeNonAscii = false);
};

}  // namespace vtl
