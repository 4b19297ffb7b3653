/*
 * Serves the control calls that steer and inspect a running devcloud. Handle first lets Refusal
 * check the caller's address and token, then tries the optional parts in turn, and last the calls
 * on the journal, faults, crafted content and sessions. A part whose pointer is null is passed
 * over or answered with 404. Bodies are parsed and checked before the call they describe changes
 * anything. The answers built here are JSON objects whose "ok" tells success from failure.
 */
#include "ControlApi.h"

#include <tamrix/Signature.h>

#include "DevCloudCodes.h"
#include "JsonBody.h"
#include "vtl/JsonText.h"

namespace devcloud {

namespace {

std::string Compact(const vtl::Json::Value& v) {
    return vtl::JsonText::WriteCompact(v);
}

HttpAnswer Reply(int status, vtl::Json::Value v) {
    HttpAnswer a;
    a.status = status;
    a.body = Compact(v);
    return a;
}

HttpAnswer Ok() {
    vtl::Json::Value v(vtl::Json::objectValue);
    v["ok"] = true;
    return Reply(200, v);
}

HttpAnswer Error(int status, const std::string& text) {
    vtl::Json::Value v(vtl::Json::objectValue);
    v["ok"] = false;
    v["error"] = text;
    return Reply(status, v);
}

// Whatever fault ReadJsonBody finds, the callers see just false, which they answer with 400.
bool Parse(const std::string& text, vtl::Json::Value* out) {
    return ReadJsonBody(text, 100, out) == JsonBodyFault::kNone;
}

}  // namespace

HttpAnswer ControlApi::HandleMedia(const std::string& method, const std::string& path, const std::string& body) {
    // Tested before method and path, so without a media server every media call gets this answer,
    // misspelt ones included.
    if (m_media == nullptr) {
        return Error(404, "no media server runs in devcloud");
    }
    if (method == "GET" && path == "/_control/media/sessions") {
        vtl::Json::Value v = m_media->SessionsJson();
        v["ok"] = true;
        return Reply(200, v);
    }
    if (method == "POST" && path == "/_control/media/drop") {
        vtl::Json::Value v;
        if (!Parse(body, &v)) {
            return Error(400, "the body must be a JSON object");
        }
        const vtl::Json::Value& refuse = v["refuse"];
        // The kinds are checked before the values are read as text or integers. "refuse" may be
        // left out, but if present it must be an integer.
        if (!v["serial"].isString() || !v["channel"].isInt() || (!refuse.isNull() && !refuse.isInt())) {
            return Error(400, "\"serial\" (text), \"channel\" (integer) and \"refuse\" (integer) are required");
        }
        // A missing "refuse" counts as 0, so the call drops without asking for refusals; -1 and
        // 1001 get 400 below.
        const int count = refuse.isNull() ? 0 : refuse.asInt();
        if (count < 0 || count > 1000) {
            return Error(400, "\"refuse\" must be 0..1000");
        }
        vtl::Json::Value out(vtl::Json::objectValue);
        out["ok"] = true;
        out["dropped"] = m_media->Drop(v["serial"].asString(), v["channel"].asInt(), count);
        return Reply(200, out);
    }
    if (method == "POST" && path == "/_control/media/restart") {
        vtl::Json::Value v;
        if (!Parse(body, &v)) {
            return Error(400, "the body must be a JSON object");
        }
        const vtl::Json::Value& down = v["downMs"];
        if (!down.isInt() || down.asInt() < 0 || down.asInt() > 60000) {
            return Error(400, "\"downMs\" (integer 0..60000) is required");
        }
        // The answer carries the port the restart returned, so the caller learns where the live
        // server now listens; zero or less means it did not come back.
        const int port = m_media->RestartLive(down.asInt());
        if (port <= 0) {
            return Error(503, "the live server did not come back");
        }
        vtl::Json::Value out(vtl::Json::objectValue);
        out["ok"] = true;
        out["port"] = port;
        return Reply(200, out);
    }
    return Error(404, "unknown control call");
}

bool IsLoopbackAddress(const std::string& addr) {
    return addr == "::1" || addr.compare(0, 4, "127.") == 0 || addr.compare(0, 11, "::ffff:127.") == 0;
}

std::optional<HttpAnswer> ControlApi::Refusal(const std::string& token, const std::string& remoteAddr) const {
    // The address comes before the token, so a caller from another machine gets the same answer
    // whether its token is right or wrong.
    if (!IsLoopbackAddress(remoteAddr)) {
        return Error(403, "the control API is served on the loopback interface only");
    }
    // The empty test keeps a call without a token from matching if m_token is itself empty. The
    // constant-time comparison avoids showing through its duration how much of a guess was right.
    if (token.empty() || !tamrix::ConstantTimeEquals(token, m_token)) {
        return Error(403, "missing or wrong control token");
    }
    return std::nullopt;
}

HttpAnswer ControlApi::Handle(const std::string& method, const std::string& path, const std::string& token,
                              const std::string& remoteAddr, const std::string& body,
                              const std::map<std::string, std::string>& query) {
    // This must stay ahead of every dispatch below, because the parts called from here are not
    // handed the token or the address.
    if (std::optional<HttpAnswer> refusal = Refusal(token, remoteAddr)) {
        return *refusal;
    }
    if (m_alarmPush != nullptr && AlarmPushControl::Serves(path)) {
        return m_alarmPush->Handle(method, path, body);
    }
    if (m_demoClock != nullptr && DemoClock::Serves(path)) {
        return m_demoClock->Handle(method, body);
    }
    if (m_push != nullptr && PushControl::Serves(path)) {
        return m_push->Handle(method, path, body, query);
    }
    // The length 16 is that of "/_control/media/" with its closing slash, so "/_control/media"
    // alone does not match. The method is left to HandleMedia.
    if (path.compare(0, 16, "/_control/media/") == 0) {
        return HandleMedia(method, path, body);
    }
    if (m_updates != nullptr && method == "POST" && UpdateOffering::Serves(path)) {
        return m_updates->Control(body);
    }
    if (method == "GET" && path == "/_control/traffic") {
        // Without a traffic source the answer is just {"ok": true}.
        vtl::Json::Value v = m_traffic ? m_traffic() : vtl::Json::Value(vtl::Json::objectValue);
        v["ok"] = true;
        return Reply(200, v);
    }
    if (method == "GET" && path == "/_control/image-codes/latest") {
        // No image code store and a store that has issued nothing both end in the same 404.
        const std::optional<ImageCode> latest = m_imageCodes ? m_imageCodes->Latest() : std::nullopt;
        if (!latest) {
            return Error(404, "no image code has been issued");
        }
        vtl::Json::Value v(vtl::Json::objectValue);
        v["ok"] = true;
        v["imageId"] = latest->imageId;
        v["code"] = latest->code;
        v["expireSeconds"] = latest->expireSeconds;
        return Reply(200, v);
    }
    if (method == "GET" && path == "/_control/journal") {
        vtl::Json::Value v(vtl::Json::objectValue);
        v["ok"] = true;
        v["calls"] = m_journal.ToJson();
        return Reply(200, v);
    }
    // The GET calls are finished here, so what follows can assume POST. Another method on a path
    // below, such as GET on /_control/faults, is answered 404 as unknown.
    if (method != "POST") {
        return Error(404, "unknown control call");
    }
    if (path == "/_control/journal/clear") {
        m_journal.Clear();
        return Ok();
    }
    if (path == "/_control/faults/clear") {
        m_faults.Clear();
        return Ok();
    }
    vtl::Json::Value v;
    if (path == "/_control/faults") {
        if (!Parse(body, &v)) {
            return Error(400, "the body must be a JSON object");
        }
        std::string group, operation, error;
        Fault fault;
        // Arm runs only once the whole description has been read, so a refused body leaves the
        // armed faults as they were.
        if (!FaultFromJson(v, &group, &operation, &fault, &error)) {
            return Error(400, error);
        }
        m_faults.Arm(group, operation, fault);
        return Ok();
    }
    if (path == "/_control/content" || path == "/_control/content/clear") {
        if (m_content == nullptr) {
            return Error(404, "no crafted content here");
        }
        // Clearing is decided before parsing, so it needs no body.
        if (path == "/_control/content/clear") {
            m_content->Clear();
            return Ok();
        }
        if (!Parse(body, &v)) {
            return Error(400, "the body must be a JSON object");
        }
        std::string error;
        if (!m_content->Set(v, &error)) {
            return Error(400, error);
        }
        return Ok();
    }
    if (path == "/_control/sessions/end") {
        if (!Parse(body, &v)) {
            return Error(400, "the body must be a JSON object");
        }
        if (!v["sessionId"].isString() || !v["code"].isInt()) {
            return Error(400, "\"sessionId\" (text) and \"code\" (integer) are required");
        }
        const int code = v["code"].asInt();
        // Ending a session is limited to these two codes; 10004, for example, gets 400 and the
        // session is left alone.
        if (code != kCodeLoggedInElsewhere && code != kCodeLoginException) {
            return Error(400, "\"code\" must be 10003 or 10005");
        }
        // End returning false is reported as 404, so a mistyped session id is not taken for
        // success.
        if (!m_sessions.End(v["sessionId"].asString(), code)) {
            return Error(404, "unknown session");
        }
        return Ok();
    }
    return Error(404, "unknown control call");
}

}  // namespace devcloud
