/*
 * Answers the clock control call and keeps the offset within its bounds. Handle passes a POST to
 * SetOffsetMs; after that POST and GET share the closing answer, which reports the offset now in
 * force.
 */
#include "DemoClock.h"

#include "ApiRouter.h"
#include "JsonBody.h"
#include "vtl/JsonText.h"

namespace devcloud {

namespace {

HttpAnswer Reply(int status, const vtl::Json::Value& v) {
    HttpAnswer a;
    a.status = status;
    a.body = vtl::JsonText::WriteCompact(v);
    return a;
}

}  // namespace

bool DemoClock::SetOffsetMs(int64_t offsetMs) {
    if (offsetMs > kMaxOffsetMs || offsetMs < -kMaxOffsetMs) {
        return false;
    }
    // Relaxed order is enough: the offset is a lone value that publishes no other data.
    m_offsetMs.store(offsetMs, std::memory_order_relaxed);
    return true;
}

HttpAnswer DemoClock::Handle(const std::string& method, const std::string& body) {
    vtl::Json::Value v(vtl::Json::objectValue);
    if (method == "POST") {
        vtl::Json::Value in;
        // Evaluated left to right, so SetOffsetMs sees only a 64-bit integer, and a refused body
        // leaves the offset as it was.
        if (ReadJsonBody(body, 100, &in) != JsonBodyFault::kNone || !in.isObject() || !in["offsetMs"].isInt64() ||
            !SetOffsetMs(in["offsetMs"].asInt64())) {
            v["ok"] = false;
            v["error"] = "\"offsetMs\" (milliseconds, at most ten years either way) is required";
            return Reply(400, v);
        }
    } else if (method != "GET") {
        v["ok"] = false;
        v["error"] = "GET or POST";
        return Reply(405, v);
    }
    v["ok"] = true;
    v["offsetMs"] = static_cast<vtl::Json::Int64>(OffsetMs());
    return Reply(200, v);
}

}  // namespace devcloud
