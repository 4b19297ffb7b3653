#include "PushControl.h"

#include <vector>

#include "JsonBody.h"
#include "vtl/JsonText.h"

namespace devcloud {

namespace {

constexpr size_t kMaxMessageBytes = 1000 * 1000;  // the envelope stays below the client's 1 MiB

std::string Compact(const vtl::Json::Value& v) {
    return vtl::JsonText::WriteCompact(v);
}

HttpAnswer Reply(int status, const vtl::Json::Value& v) {
    HttpAnswer a;
    a.status = status;
    a.body = Compact(v);
    return a;
}

HttpAnswer Error(int status, const std::string& text) {
    vtl::Json::Value v(vtl::Json::objectValue);
    v["ok"] = false;
    v["error"] = text;
    return Reply(status, v);
}

HttpAnswer Ok(const char* name = nullptr, const vtl::Json::Value& value = vtl::Json::Value()) {
    vtl::Json::Value v(vtl::Json::objectValue);
    v["ok"] = true;
    if (name != nullptr) {
        v[name] = value;
    }
    return Reply(200, v);
}

bool ParseObject(const std::string& text, vtl::Json::Value* out) {
    return ReadJsonBody(text, 100, out) == JsonBodyFault::kNone;
}

}  // namespace

HttpAnswer PushControl::Handle(const std::string& method, const std::string& path, const std::string& body) {
    if (method == "POST" && path == "/_control/push") {
        return Push(body);
    }
    if (method == "GET" && path == "/_control/push/subscriptions") {
        return Ok("subscriptions", m_subscriptions.ToJson());
    }
    if (m_publisher == nullptr) {
        return Error(503, "devcloud runs without a push broker (--push-broker)");
    }
    if (method == "GET" && path == "/_control/push/acks") {
        return Ok("acks", m_publisher->AcksJson());
    }
    if (method == "POST" && path == "/_control/push/acks/clear") {
        m_publisher->ClearAcks();
        return Ok();
    }
    return Error(404, "unknown control call");
}

HttpAnswer PushControl::Push(const std::string& body) {
    vtl::Json::Value v;
    if (!ParseObject(body, &v)) {
        return Error(400, "the body must be a JSON object");
    }
    if (!v.isMember("message")) {
        return Error(400, "\"message\" is required");
    }
    const std::string message = v["message"].isString() ? v["message"].asString() : Compact(v["message"]);
    if (message.size() > kMaxMessageBytes) {
        return Error(413, "the message is too large");
    }
    std::vector<std::string> targets;
    if (v["pushId"].isString()) {
        targets.push_back(v["pushId"].asString());
        if (!PushSubscriptions::IsValidPushId(targets.back())) {
            return Error(400, "\"pushId\" must be 1 to 128 of [A-Za-z0-9._-]");
        }
    } else if (v["account"].isString()) {
        targets = m_subscriptions.PushIdsOfAccount(v["account"].asString());
    } else if (v["pushParam"].isString()) {
        targets = m_subscriptions.PushIdsOfParam(v["pushParam"].asString());
    } else {
        return Error(400, "one of \"pushId\", \"account\" or \"pushParam\" (text) is required");
    }
    if (targets.empty()) {
        return Error(404, "no push id is subscribed for it");
    }
    if (m_publisher == nullptr) {
        return Error(503, "devcloud runs without a push broker (--push-broker)");
    }
    vtl::Json::Value deliveries(vtl::Json::arrayValue);
    for (const std::string& pushId : targets) {
        std::string error;
        const std::string id = m_publisher->Publish(pushId, message, &error);
        if (id.empty()) {
            return Error(503, error);
        }
        vtl::Json::Value d(vtl::Json::objectValue);
        d["pushId"] = pushId;
        d["id"] = id;
        deliveries.append(d);
    }
    return Ok("deliveries", deliveries);
}

}  // namespace devcloud
