/*
 * Takes a request body through four tests in turn (raw bytes, JSON syntax, decoded strings, root
 * type) and returns the first fault; the caller's value is touched only by the final swap.
 */
#include "JsonBody.h"

#include "vtl/JsonText.h"
#include "vtl/Utf8.h"

namespace devcloud {

JsonBodyFault ReadJsonBody(const std::string& text, int depthLimit, vtl::Json::Value* out) {
    if (!vtl::IsValidUtf8(text))
        return JsonBodyFault::kNotUtf8;
    vtl::Json::Value value;
    if (!vtl::JsonText::Read(text, &value, vtl::JsonReadOptions::Strict(depthLimit)))
        return JsonBodyFault::kNotJson;
    if (!vtl::JsonText::DecodedAsUtf8(text, value))
        return JsonBodyFault::kNotUtf8;
    if (!value.isObject())
        return JsonBodyFault::kNotObject;
    out->swap(value);
    return JsonBodyFault::kNone;
}

}  // namespace devcloud
