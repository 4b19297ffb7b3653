#pragma once
// RequestVerifier: checks the signature headers of one API call and finds who made it.
// The identity header names the signing key: "default\<id>" the pre-login key, "account\<name>"
// the account's key (a wrong key there means a wrong password), "uuid\<uuid>" a session's key,
// together with the session id header. Timestamp and nonce are checked after the signature,
// so that unsigned calls cannot use up nonces.
// VerifyHead is the part that needs no body, for refusing a call before its body is read:
// headers missing, malformed or naming no key, a signature that cannot be one. What it lets
// through is decided by Verify once the body is there (the signature covers the body's hash).
// Threads: any (the stores it reads have their own locks).
#include <cstdint>
#include <string>

#include "FixtureModel.h"
#include "ReplayGuard.h"
#include "SessionStore.h"

namespace devcloud {

enum class CallerKind { None, PreLogin, Account, Session };

struct SignedCall {
    std::string method;
    std::string path;
    std::string body;
    // Raw header values as received (identity and session id are percent-encoded).
    std::string identity;
    std::string sessionId;
    std::string timestamp;
    std::string nonce;
    std::string signature;
    std::string clientId;  // X-Client-Id (percent-encoded; not signed)
    std::string clientUa;  // X-Client-Ua (its texts percent-encoded, joined by ","; not signed)
};

struct Caller {
    int code = 0;  // 10000 when the call may go on; else the business code to answer with
    std::string message;
    CallerKind kind = CallerKind::None;
    const FixtureAccount* account = nullptr;  // for Account callers
    Session session;                          // for Session callers
};

struct PreLoginCredentials {
    std::string identity;  // the part after "default\"
    std::string key;
};

class RequestVerifier {
public:
    RequestVerifier(const FixtureModel& fixture, SessionStore& sessions, ReplayGuard& replay,
                    PreLoginCredentials preLogin)
        : m_fixture(fixture), m_sessions(sessions), m_replay(replay), m_preLogin(std::move(preLogin)) {}

    Caller Verify(const SignedCall& call, int64_t nowMs) const;
    // call.body is not looked at. code 10000 when Verify may still let the call go on; else
    // the refusal Verify gives whatever the body holds.
    Caller VerifyHead(const SignedCall& call) const;

private:
    // The identity's key and the signature, by Verify's rules; with bodyKnown false the
    // signature is only checked for its form and an ended session is not refused (that
    // answer needs a signature that matches). code 0 when not refused.
    Caller Identify(const SignedCall& call, bool bodyKnown) const;
    bool SignatureMatches(const std::string& key, const SignedCall& call) const;

    const FixtureModel& m_fixture;
    SessionStore& m_sessions;
    ReplayGuard& m_replay;
    PreLoginCredentials m_preLogin;
};

}  // namespace devcloud
