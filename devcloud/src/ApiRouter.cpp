/*
 * Turns a signed HTTP call into a JSON answer. Handle checks the route and size, parses the body,
 * applies an injected fault, verifies the signature, validates the parameters, runs the handler
 * and cuts its data to the fields of the API table. HandleHead makes the route and signature
 * checks on the headers alone, so a call can be refused before its body is read; one it lets
 * through must still go through Handle. Both end a call through Finish, which logs it and adds it
 * to the journal. Refusals for the route have their own HTTP status, while business failures go
 * out as 200 with the code in the body.
 */
#include "ApiRouter.h"

#include <tamrix/ApiTable.h>
#include <tamrix/Signature.h>

#include <cstring>
#include <utility>

#include "DevCloudCodes.h"
#include "JsonBody.h"
#include "PushClientUsers.h"
#include "HostileAnswers.h"
#include "vtl/JsonText.h"

namespace devcloud {

namespace {

// Explicit ranges keep this to ASCII in any locale; bytes of multi-byte characters fail.
bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsName(const std::string& s) {
    if (s.empty() || s.size() > 64) {
        return false;
    }
    for (char c : s) {
        if (!IsNameChar(c)) {
            return false;
        }
    }
    return true;
}

// Only the outer type is tested. The entries of a list are looked at later, in ShapeOwnedJson. A
// kind outside the switch matches nothing, so its field is left out.
bool KindMatches(tamrix::FieldKind kind, const vtl::Json::Value& v) {
    switch (kind) {
        case tamrix::FieldKind::Int:
            return v.isInt();
        case tamrix::FieldKind::Int64:
            return v.isInt64();
        case tamrix::FieldKind::String:
            return v.isString();
        case tamrix::FieldKind::StringList:
        case tamrix::FieldKind::RecordList:
            return v.isArray();
        case tamrix::FieldKind::File:
            return v.isObject();
    }
    return false;
}

std::string Compact(const vtl::Json::Value& v) {
    return vtl::JsonText::WriteCompact(v);
}

// The account a sign-in names in its identity header ("account\<name>"), "" for other identities.
std::string SignInAccountOf(const std::string& rawIdentity) {
    static const std::string kPrefix = "account\\";
    std::string identity;
    if (!tamrix::PercentDecode(rawIdentity, &identity) || identity.compare(0, kPrefix.size(), kPrefix) != 0) {
        return std::string();
    }
    return identity.substr(kPrefix.size());
}

// The client id header decoded (as sent when it is not percent-encoded).
std::string ClientIdOf(const SignedCall& call) {
    std::string clientId;
    if (!tamrix::PercentDecode(call.clientId, &clientId)) {
        clientId = call.clientId;
    }
    return clientId;
}

// On false, *error holds the text that Handle sends to the caller as the message, so it has to be
// fit for an answer.
bool ParseObject(const std::string& text, vtl::Json::Value* out, std::string* error) {
    switch (ReadJsonBody(text, 200, out)) {
        case JsonBodyFault::kNone:
            return true;
        case JsonBodyFault::kNotUtf8:
            *error = "the body is not UTF-8";
            return false;
        case JsonBodyFault::kNotJson:
            *error = "the body is not valid JSON";
            return false;
        case JsonBodyFault::kNotObject:
            break;
    }
    *error = "the body must be a JSON object";
    return false;
}

}  // namespace

// Splits at the first slash after the prefix. A further slash lands in the operation, where IsName
// refuses it: "/api/a/b/c" gives "a" and "b/c", so false. The outputs may hold such unchecked text
// even when the result is false.
bool SplitApiPath(const std::string& path, std::string* group, std::string* operation) {
    static const std::string kPrefix = "/api/";
    if (path.compare(0, kPrefix.size(), kPrefix) != 0) {
        return false;
    }
    const std::string rest = path.substr(kPrefix.size());
    const size_t slash = rest.find('/');
    if (slash == std::string::npos) {
        return false;
    }
    *group = rest.substr(0, slash);
    *operation = rest.substr(slash + 1);
    return IsName(*group) && IsName(*operation);
}

namespace {

// ShapeJson on a value of the caller's own: members are moved out of it, not copied (a page
// of channels is hundreds of members).
vtl::Json::Value ShapeOwnedJson(const std::vector<tamrix::FieldSpec>& fields, vtl::Json::Value& value) {
    // Starts from the empty form of the fields, so one that the handler left out or gave the wrong
    // type keeps the value EmptyJson set.
    vtl::Json::Value out = tamrix::EmptyJson(fields);
    if (!value.isObject()) {
        return out;
    }
    // Walks the table's fields, not the value's members, so a member the table does not name never
    // reaches the client.
    for (const tamrix::FieldSpec& f : fields) {
        // find is const only; value is the caller's own and may be changed.
        auto* found = const_cast<vtl::Json::Value*>(value.find(f.json, f.json + std::strlen(f.json)));
        if (found == nullptr || !KindMatches(f.kind, *found)) {
            continue;
        }
        vtl::Json::Value& v = *found;
        // Each entry yields a record, even one that is not an object, which becomes an empty
        // record: [{...}, 5] stays two long. A string list drops misfits instead: ["a", 5, "b"]
        // becomes ["a", "b"]. A record list without an element table is moved over whole,
        // unshaped.
        if (f.kind == tamrix::FieldKind::RecordList && f.element != nullptr) {
            vtl::Json::Value list(vtl::Json::arrayValue);
            for (auto& e : v) {
                list.append(ShapeOwnedJson(*f.element, e));
            }
            out[f.json] = std::move(list);
        } else if (f.kind == tamrix::FieldKind::StringList) {
            vtl::Json::Value list(vtl::Json::arrayValue);
            for (auto& e : v) {
                if (e.isString()) {
                    list.append(std::move(e));
                }
            }
            out[f.json] = std::move(list);
        } else {
            out[f.json] = std::move(v);
        }
    }
    return out;
}

// Appends suffix to every text in value, at any depth.
void AppendToTexts(vtl::Json::Value* value, const char* suffix) {
    // Only values change; member names stay as they are, so the client still finds its fields.
    if (value->isString()) {
        *value = value->asString() + suffix;
        return;
    }
    for (auto& member : *value) {
        AppendToTexts(&member, suffix);
    }
}

}  // namespace

// The copy is needed because ShapeOwnedJson moves members out of what it is given, and this
// caller's value is const.
vtl::Json::Value ShapeJson(const std::vector<tamrix::FieldSpec>& fields, const vtl::Json::Value& value) {
    vtl::Json::Value copy = value;
    return ShapeOwnedJson(fields, copy);
}

ApiRouter::ApiRouter(ApiHandlers& handlers, RequestVerifier& verifier, FaultInjector& faults,
                     Journal& journal, size_t maxBodyBytes, Clock clock, Logger logger)
    : m_handlers(handlers),
      m_verifier(verifier),
      m_faults(faults),
      m_journal(journal),
      m_maxBodyBytes(maxBodyBytes),
      m_clock(std::move(clock)),
      m_logger(std::move(logger)) {}

// With data null the answer has no "data" member at all. Data that is given is moved from, so the
// caller must not read it afterwards.
HttpAnswer ApiRouter::Answer(int status, int code, const std::string& message, vtl::Json::Value* data) const {
    vtl::Json::Value v(vtl::Json::objectValue);
    v["code"] = code;
    v["message"] = message;
    if (data != nullptr) {
        v["data"] = std::move(*data);  // taken over: answers can be large
    }
    HttpAnswer a;
    a.status = status;
    a.body = Compact(v);
    return a;
}

// Takes the fault armed for this API, if there is one. When several kinds are set the first in
// this order decides: hang or drop, malformed, oversize, HTTP status, business code. An outcome
// with an answer ends the call in Handle; one without lets it go on, carrying the flags set at the
// end.
ApiRouter::FaultOutcome ApiRouter::ApplyFault(const std::string& group, const std::string& operation) {
    FaultOutcome outcome;
    std::optional<Fault> fault = m_faults.Take(group, operation);
    if (!fault) {
        return outcome;
    }
    // Tested apart from the others, so a delay combines with them: a fault with a delay and HTTP
    // status 503 applies both.
    if (fault->delayMs > 0) {
        m_faults.Delay(*fault);
    }
    if (fault->hang) {
        m_faults.Hang(*fault);
    }
    auto replace = [&outcome](HttpAnswer answer, int code, const char* message) {
        outcome.answer = std::move(answer);
        outcome.code = code;
        outcome.message = message;
        return outcome;
    };
    HttpAnswer a;
    // A hang also ends in a dropped connection once Hang returns; the two differ only in the text
    // logged.
    if (fault->hang || fault->drop) {
        a.drop = true;
        return replace(a, 0, fault->hang ? "injected hang" : "injected drop");
    }
    if (fault->malformed) {
        a.body = "{\"code\": 10000, \"data\": {";  // cut off: not JSON
        return replace(a, kCodeServerError, "injected malformed answer");
    }
    if (fault->oversize) {
        a.oversizeBytes = kOversizeBodyBytes;
        return replace(a, kCodeServerError, "injected oversize answer");
    }
    if (fault->httpStatus != 0) {
        return replace(Answer(fault->httpStatus, kCodeServerError, "injected HTTP status", nullptr),
                       kCodeServerError, "injected HTTP status");
    }
    // Looks like an ordinary business failure: HTTP 200 with the injected code in the body.
    if (fault->code != 0) {
        return replace(Answer(200, fault->code, "injected fault", nullptr), fault->code, "injected fault");
    }
    // A delay alone (or a repeated cursor, or texts that will not be UTF-8): go on as usual.
    outcome.repeatCursor = fault->repeatCursor;
    outcome.notUtf8 = fault->notUtf8;
    outcome.listEntries = fault->listEntries;
    outcome.longText = fault->longText;
    outcome.longTextMembers = fault->longTextMembers;
    return outcome;
}

// The journal gets a fingerprint of the session id, not the id itself. A header that can't be
// decoded leaves the fingerprint unset, and the call goes on.
JournalEntry ApiRouter::NewEntry(const SignedCall& call, int64_t now) const {
    JournalEntry entry;
    entry.timeMs = now;
    std::string sessionId;
    if (tamrix::PercentDecode(call.sessionId, &sessionId)) {
        entry.sessionFingerprint = SessionFingerprint(sessionId);
    }
    return entry;
}

// The entry is moved into the journal, so nothing may use it after this call and it must run once
// per entry. An entry with an empty group is logged but not added to the journal.
HttpAnswer ApiRouter::Finish(const SignedCall& call, JournalEntry& entry, HttpAnswer answer, int code,
                             const std::string& message) {
    entry.code = code;
    if (m_logger) {
        m_logger(call.method + " " + call.path + " -> " + std::to_string(answer.status) + " " +
                 std::to_string(code) + " " + message);
    }
    if (!entry.group.empty()) {
        m_journal.Add(std::move(entry));
    }
    return answer;
}

// An empty result means the route is fine and *api is set. Any other result has already been
// through Finish, so the caller only returns it.
std::optional<HttpAnswer> ApiRouter::RouteRefusal(const SignedCall& call, size_t bodyBytes, JournalEntry& entry,
                                                  const tamrix::ApiSpec** api) {
    if (!SplitApiPath(call.path, &entry.group, &entry.operation)) {
        // SplitApiPath may have left unchecked text from the path in group. Clearing it makes
        // Finish keep the entry out of the journal. A well-formed name that the table lacks is not
        // cleared and is journalled.
        entry.group.clear();
        return Finish(call, entry, Answer(404, kCodeUnknownApi, "unknown API", nullptr), kCodeUnknownApi,
                      "unknown API");
    }
    *api = tamrix::FindApi(entry.group, entry.operation);
    if (*api == nullptr) {
        return Finish(call, entry, Answer(404, kCodeUnknownApi, "unknown API", nullptr), kCodeUnknownApi,
                      "unknown API");
    }
    if (call.method != tamrix::ApiMethod()) {
        return Finish(call, entry, Answer(405, kCodeUnknownApi, "use POST", nullptr), kCodeUnknownApi, "use POST");
    }
    // HandleHead passes 0 as the size, so this limit takes effect only in Handle.
    if (bodyBytes > m_maxBodyBytes) {
        return Finish(call, entry, Answer(413, kCodeBodyTooLarge, "body too large", nullptr), kCodeBodyTooLarge,
                      "body too large");
    }
    return std::nullopt;
}

// Only a wrong password at LoginAccount is counted; other refusals pass through with the
// verifier's code and message. The lockout may turn the code into the one that asks for an image
// code, and the message is then changed to match.
HttpAnswer ApiRouter::CallerRefusal(const SignedCall& call, const Caller& caller, const std::string& clientId,
                                    JournalEntry& entry) {
    if (caller.code == kCodeWrongPassword && entry.group == "smbAccount" && entry.operation == "LoginAccount") {
        // Wrong passwords count towards the image code a later sign-in needs.
        const int code = m_handlers.WrongPassword(SignInAccountOf(call.identity), clientId);
        const std::string message = code == kCodeWrongPassword ? caller.message : "check an image code first";
        return Finish(call, entry, Answer(200, code, message, nullptr), code, message);
    }
    return Finish(call, entry, Answer(200, caller.code, caller.message, nullptr), caller.code, caller.message);
}

// An empty result means read the body and call Handle. *caller tells the kind only when the
// headers were verified; it stays None on a refusal or when a fault is armed.
std::optional<HttpAnswer> ApiRouter::HandleHead(const SignedCall& head, CallerKind* caller) {
    if (caller != nullptr) {
        *caller = CallerKind::None;
    }
    JournalEntry entry = NewEntry(head, m_clock());
    const tamrix::ApiSpec* api = nullptr;
    if (std::optional<HttpAnswer> refusal = RouteRefusal(head, 0, entry, &api)) {
        return refusal;
    }
    // An armed fault applies before the signature check: such a call is read whole.
    if (m_faults.Armed(entry.group, entry.operation)) {
        // Refusing on the signature here would keep the fault from firing, as only Handle applies
        // it.
        return std::nullopt;
    }
    const Caller verified = m_verifier.VerifyHead(head);
    if (verified.code == kCodeOk) {
        if (caller != nullptr) {
            *caller = verified.kind;
        }
        return std::nullopt;
    }
    return CallerRefusal(head, verified, ClientIdOf(head), entry);
}

HttpAnswer ApiRouter::Handle(const SignedCall& call) {
    // Read once, so the journal, the signature check and the handler's nowMs all start from the
    // same moment.
    const int64_t now = m_clock();
    JournalEntry entry = NewEntry(call, now);
    auto finish = [&](HttpAnswer answer, int code, const std::string& message) {
        return Finish(call, entry, std::move(answer), code, message);
    };

    const tamrix::ApiSpec* api = nullptr;
    if (std::optional<HttpAnswer> refusal = RouteRefusal(call, call.body.size(), entry, &api)) {
        return *refusal;
    }
    vtl::Json::Value body;
    std::string parseError;
    // Parsed before the fault and the signature check so that the journal has the body even of
    // calls those end. A parse error is held back until the caller is verified, so a call that is
    // both unsigned and malformed is answered for its signature.
    const bool parsed = ParseObject(call.body, &body, &parseError);
    if (parsed) {
        // Masked before it is stored, as the entry goes to the journal whichever way the call
        // ends. A body that did not parse is not recorded.
        entry.body = MaskSecrets(body);
    }

    // Comes before Verify, so an injected answer goes out whether or not the call is signed
    // correctly.
    const FaultOutcome fault = ApplyFault(entry.group, entry.operation);
    if (fault.answer) {
        return finish(*fault.answer, fault.code, fault.message);
    }

    const std::string clientId = ClientIdOf(call);
    const Caller caller = m_verifier.Verify(call, now);
    if (caller.code != kCodeOk) {
        return CallerRefusal(call, caller, clientId, entry);
    }
    if (!parsed) {
        return finish(Answer(200, kCodeBadParameter, parseError, nullptr), kCodeBadParameter, parseError);
    }
    std::string invalid;
    // Handlers rely on this: they read body members without testing their types.
    if (!tamrix::ValidateJson(api->request, body, &invalid)) {
        const std::string message = "bad parameter: " + invalid;
        return finish(Answer(200, kCodeBadParameter, message, nullptr), kCodeBadParameter, message);
    }
    // The table can hold APIs devcloud has no handler for. They get 501, which sets them apart
    // from the 404 for a name the table does not know.
    if (!m_handlers.Has(entry.group, entry.operation)) {
        return finish(Answer(501, kCodeUnknownApi, "not served by devcloud yet", nullptr), kCodeUnknownApi,
                      "not served");
    }

    ApiCall apiCall;
    apiCall.group = entry.group;
    apiCall.operation = entry.operation;
    apiCall.body = std::move(body);  // not read below
    apiCall.caller = caller;
    apiCall.clientId = clientId;
    apiCall.clientKind = PushClientUsers::ClientKindOf(call.clientUa);
    apiCall.nowMs = now;
    apiCall.repeatCursor = fault.repeatCursor;
    ApiResult result = m_handlers.Handle(apiCall);
    if (result.code != kCodeOk) {
        return finish(Answer(200, result.code, result.message, nullptr), result.code, result.message);
    }
    // Shaping comes before the injected changes below, so it can't filter them out again. It
    // empties result.data, which is not read after this.
    vtl::Json::Value data = ShapeOwnedJson(api->response, result.data);
    // The handler's code only told success from failure; the success code sent is the one the
    // table gives for this API.
    const int success = tamrix::SuccessCode(*api);
    if (fault.listEntries > 0 || fault.longText > 0) {
        if (fault.listEntries > 0) {
            // The serial is shared by calls on all threads and carries on from one to the next, so
            // FillLists needs the lock while it uses it.
            std::lock_guard<std::mutex> l(m_serialLock);
            FillLists(&data, fault.listEntries, &m_hostileSerial);
        }
        // Runs after FillLists, so it works on the data with the added entries already in it.
        if (fault.longText > 0) {
            LengthenTexts(&data, fault.longTextMembers, fault.longText);
        }
        return finish(Answer(200, success, "ok", &data), success, "injected hostile lists or texts");
    }
    // Not reached when lists or texts were injected, so those win over this fault. The bytes go
    // into the message as well as the data, which spoils even an answer whose data has no texts.
    if (fault.notUtf8) {
        AppendToTexts(&data, kNotUtf8Bytes);
        return finish(Answer(200, success, std::string("ok") + kNotUtf8Bytes, &data), success,
                      "injected answer that is not UTF-8");
    }
    return finish(Answer(200, success, "ok", &data), success, "ok");
}

}  // namespace devcloud
