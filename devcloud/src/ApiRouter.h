#pragma once
// ApiRouter: one cloud API call from the raw HTTP request to the raw answer, independent of the
// HTTP server: path and API look-up, size cap, injected faults, signature and session check,
// JSON parsing and validation against the API table, the handler, the answer shaped to the
// table, and the journal entry. A sign-in refused for a wrong password is counted towards the
// image code later sign-ins need (ApiHandlers::WrongPassword). Bad input of any kind gives an
// answer; nothing throws out.
// Threads: any (called on the HTTP server's pool threads).
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <vtl/Json.h>

#include "ApiHandlers.h"
#include "FaultInjector.h"
#include "Journal.h"
#include "RequestVerifier.h"

namespace tamrix {
struct ApiSpec;
struct FieldSpec;
}

namespace devcloud {

struct HttpAnswer {
    int status = 200;
    std::string body;          // JSON text
    bool drop = false;         // close the connection without an answer
    size_t oversizeBytes = 0;  // > 0: instead of body, stream this many bytes of a JSON text that never ends
};

class ApiRouter {
public:
    using Clock = std::function<int64_t()>;  // milliseconds since the epoch
    using Logger = std::function<void(const std::string&)>;

    ApiRouter(ApiHandlers& handlers, RequestVerifier& verifier, FaultInjector& faults, Journal& journal,
              size_t maxBodyBytes, Clock clock, Logger logger = nullptr);

    // call.path is the request path, call.body the raw body, the rest the raw header values.
    HttpAnswer Handle(const SignedCall& call);

    // Before the body is read (head.body is not looked at): the answer Handle would give
    // whatever the body holds, when the head alone decides it (an unknown API, a method other
    // than POST, signature headers that RequestVerifier::VerifyHead refuses), logged, journaled
    // (without a body) and counted as Handle does; nothing when the body must be read to decide.
    // A call with a fault armed for its API is always read whole (the fault applies before
    // the signature check). The body's declared length is the HTTP server's to check. When the
    // call goes on, *caller (if given) is who makes it as far as the head tells (None when that
    // was not looked at: a fault is armed).
    std::optional<HttpAnswer> HandleHead(const SignedCall& head, CallerKind* caller = nullptr);

    // What an armed fault does to one call.
    struct FaultOutcome {
        std::optional<HttpAnswer> answer;  // set: the answer that replaces the normal one
        int code = 0;                      // with answer: the journal's code and message
        std::string message;
        bool repeatCursor = false;  // the call goes on; list APIs ignore their paging cursor
        bool notUtf8 = false;       // the call goes on; its answer's texts are made not UTF-8
        int listEntries = 0;        // the call goes on; its answer's lists get this many entries
        int longText = 0;           // the call goes on; these texts of its answer get this long
        std::set<std::string> longTextMembers;
    };

    // The fault armed for group/operation, if any, for this call: waits its delay (and its
    // hang), then says what becomes of the call. The answer is replaced for a hang, drop,
    // malformed, oversize, HTTP status or business code fault; otherwise (no fault, a delay
    // alone, a repeated cursor, texts made not UTF-8) the call goes on as usual.
    FaultOutcome ApplyFault(const std::string& group, const std::string& operation);

private:
    // data, when given, is moved into the answer.
    HttpAnswer Answer(int status, int code, const std::string& message, vtl::Json::Value* data) const;
    JournalEntry NewEntry(const SignedCall& call, int64_t now) const;
    // Logs the answer and journals the entry (when it names an API).
    HttpAnswer Finish(const SignedCall& call, JournalEntry& entry, HttpAnswer answer, int code,
                      const std::string& message);
    // The answer for a path that names no API, a method other than POST or a body over the cap;
    // else nothing, with entry's group and operation and *api set.
    std::optional<HttpAnswer> RouteRefusal(const SignedCall& call, size_t bodyBytes, JournalEntry& entry,
                                           const tamrix::ApiSpec** api);
    // The answer to a caller the verifier refused (a wrong password at sign-in is counted).
    HttpAnswer CallerRefusal(const SignedCall& call, const Caller& caller, const std::string& clientId,
                             JournalEntry& entry);

    ApiHandlers& m_handlers;
    RequestVerifier& m_verifier;
    FaultInjector& m_faults;
    Journal& m_journal;
    size_t m_maxBodyBytes;
    Clock m_clock;
    Logger m_logger;
    std::mutex m_serialLock;
    unsigned long long m_hostileSerial = 0;  // suffixes of the listEntries fault's new ids
};

// Splits "/api/{group}/{operation}"; false when the path has another form.
bool SplitApiPath(const std::string& path, std::string* group, std::string* operation);

// A copy of value holding exactly the given fields (missing ones at their empty value,
// record lists shaped element by element, members of the wrong kind replaced by the empty value).
vtl::Json::Value ShapeJson(const std::vector<tamrix::FieldSpec>& fields, const vtl::Json::Value& value);

}  // namespace devcloud
