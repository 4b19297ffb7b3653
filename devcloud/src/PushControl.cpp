/*
 * Answers the push calls of the control API in JSON: it publishes a message, lists or clears the
 * kept acknowledgements and lists the subscriptions. Handle picks the call by exact method and
 * path. Push takes its push ids from the request or from the subscriptions and gives them to the
 * publisher one after another, while ListAcks reads one page of the publisher's acknowledgement
 * store. The publisher may be null, so it is tested before each use. Replies carry "ok", and
 * failures add "error" with the reason.
 */
#include "PushControl.h"

#include <algorithm>
#include <cstdint>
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

// A decimal number of at most 19 digits (no sign, no spaces); false for anything else.
bool ReadCount(const std::string& text, uint64_t* out) {
    // Nineteen digits reach at most 9999999999999999999, below the 64-bit limit of
    // 18446744073709551615, so stoull can't overflow and throw. The digit test matters as well,
    // since stoull would accept a sign or leading spaces.
    if (text.empty() || text.size() > 19 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    *out = std::stoull(text);
    return true;
}

bool ParseObject(const std::string& text, vtl::Json::Value* out) {
    return ReadJsonBody(text, 100, out) == JsonBodyFault::kNone;
}

}  // namespace

HttpAnswer PushControl::Handle(const std::string& method, const std::string& path, const std::string& body,
                               const std::map<std::string, std::string>& query) {
    if (method == "POST" && path == "/_control/push") {
        return Push(body);
    }
    if (method == "GET" && path == "/_control/push/subscriptions") {
        return Ok("subscriptions", m_subscriptions.ToJson());
    }
    // Placed after the two calls that can do without a broker here: the subscriptions are listed
    // without one, and Push makes its own test after checking the request. For other calls, an
    // unknown path included, a missing broker gives 503 before 404 is considered.
    if (m_publisher == nullptr) {
        return Error(503, "devcloud runs without a push broker (--push-broker)");
    }
    if (method == "GET" && path == "/_control/push/acks") {
        return ListAcks(query);
    }
    if (method == "POST" && path == "/_control/push/acks/clear") {
        m_publisher->Acks().Clear();
        return Ok();
    }
    return Error(404, "unknown control call");
}

HttpAnswer PushControl::ListAcks(const std::map<std::string, std::string>& query) {
    uint64_t after = 0;
    uint64_t limit = PushAckStore::kMaxPage;
    std::string pushId;
    for (const auto& param : query) {
        if (param.first == "after") {
            if (!ReadCount(param.second, &after)) {
                return Error(400, "\"after\" must be a sequence number");
            }
        } else if (param.first == "limit") {
            // The range test follows the parse and bounds the value before it is cast to size_t
            // below.
            if (!ReadCount(param.second, &limit) || limit == 0 || limit > PushAckStore::kMaxPage) {
                return Error(400, "\"limit\" must be 1 to " + std::to_string(PushAckStore::kMaxPage));
            }
        } else if (param.first == "pushId") {
            pushId = param.second;
            if (!PushSubscriptions::IsValidPushId(pushId)) {
                return Error(400, "\"pushId\" must be 1 to 128 of [A-Za-z0-9._-]");
            }
        } else {
            // An unknown name is an error, so a misspelt filter can't quietly return an unfiltered
            // page.
            return Error(400, "the acknowledgements take after, limit and pushId");
        }
    }
    PushAckStore::Page page = m_publisher->Acks().List(after, static_cast<size_t>(limit), pushId);
    vtl::Json::Value v(vtl::Json::objectValue);
    v["ok"] = true;
    v["acks"] = std::move(page.acks);
    v["next"] = static_cast<vtl::Json::UInt64>(page.next);
    v["more"] = page.more;
    v["dropped"] = static_cast<vtl::Json::UInt64>(m_publisher->DroppedAcks());
    return Reply(200, v);
}

HttpAnswer PushControl::Push(const std::string& body) {
    vtl::Json::Value v;
    if (!ParseObject(body, &v)) {
        return Error(400, "the body must be a JSON object");
    }
    if (!v.isMember("message")) {
        return Error(400, "\"message\" is required");
    }
    // Text goes out as it is, without quotes; another JSON value becomes its compact text, so the
    // number 5 is sent as "5". The size test applies to this final form.
    const std::string message = v["message"].isString() ? v["message"].asString() : Compact(v["message"]);
    if (message.size() > kMaxMessageBytes) {
        return Error(413, "the message is too large");
    }
    std::vector<std::string> targets;
    // The first of the three that is text wins, in this order. A "pushId" of 7 beside an "account"
    // of "a" is passed over and the account is used. A push id named directly need not be
    // subscribed.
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
    // Tested last, so a bad request or one that matches nobody gets its 400 or 404 even without a
    // broker.
    if (m_publisher == nullptr) {
        return Error(503, "devcloud runs without a push broker (--push-broker)");
    }
    vtl::Json::Value deliveries(vtl::Json::arrayValue);
    for (const std::string& pushId : targets) {
        std::string error;
        const std::string id = m_publisher->Publish(pushId, message, &error);
        if (id.empty()) {
            // The first failure ends the call. With three targets and the second failing, the
            // first has already been handed over, the third is not tried, and the answer holds
            // just the error.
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
