/*
 * Decides who signed a call and whether it may go on. Verify and VerifyHead both run Identify,
 * which picks the key by the identity's prefix and returns code 0 when it has nothing to refuse;
 * the two callers turn that 0 into kCodeOk. Verify then also consults the replay guard, which
 * VerifyHead leaves untouched. The fixture, session store and replay guard are held by reference
 * and must outlive the verifier.
 */
#include "RequestVerifier.h"

#include <tamrix/Signature.h>

#include "DevCloudCodes.h"

namespace devcloud {

namespace {
Caller Refuse(int code, const std::string& message) {
    Caller c;
    c.code = code;
    c.message = message;
    return c;
}
// Bytes of an HMAC-SHA256, what a signature decodes to.
constexpr size_t kSignatureBytes = 32;
// A string shorter than the prefix compares as unequal, so the substr(8) calls in Identify start
// within the text.
bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}
}  // namespace

// Signs the call again with the given key and compares the results. The comparison takes constant
// time so that its duration does not tell how much of a signature was right.
bool RequestVerifier::SignatureMatches(const std::string& key, const SignedCall& call) const {
    const std::string expected =
        tamrix::SignRequest(key, call.method, call.path, call.timestamp, call.nonce, call.body);
    return tamrix::ConstantTimeEquals(expected, call.signature);
}

Caller RequestVerifier::Verify(const SignedCall& call, int64_t nowMs) const {
    Caller caller = Identify(call, true);
    if (caller.code != 0) {
        return caller;
    }
    // A Fresh verdict also records the nonce, so Verify can run once per request: a second run on
    // the same call gets ReusedNonce. VerifyHead may come before it, as it records none.
    switch (m_replay.Check(call.timestamp, call.nonce, nowMs)) {
        case ReplayVerdict::Fresh:
            break;
        case ReplayVerdict::BadTimestamp:
            return Refuse(kCodeReplay, "malformed timestamp or nonce");
        case ReplayVerdict::Stale:
            return Refuse(kCodeReplay, "timestamp out of range");
        case ReplayVerdict::ReusedNonce:
            return Refuse(kCodeReplay, "nonce already used");
    }
    caller.code = kCodeOk;
    return caller;
}

Caller RequestVerifier::VerifyHead(const SignedCall& call) const {
    Caller caller = Identify(call, false);
    if (caller.code == 0) {
        caller.code = kCodeOk;
    }
    return caller;
}

Caller RequestVerifier::Identify(const SignedCall& call, bool bodyKnown) const {
    // Without the body only the form of the signature is known: Base64 of an HMAC-SHA256.
    auto signatureHolds = [&](const std::string& key) {
        if (bodyKnown) {
            return SignatureMatches(key, call);
        }
        // The key plays no part in this branch, so a wrong password passes here and is refused by
        // Verify. 32 bytes are 44 Base64 characters with padding.
        std::string mac;
        return tamrix::Base64Decode(call.signature, &mac) && mac.size() == kSignatureBytes;
    };
    if (call.identity.empty() || call.signature.empty() || call.timestamp.empty() || call.nonce.empty()) {
        return Refuse(kCodeBadSignature, "unsigned request");
    }
    std::string identity;
    std::string sessionId;
    if (!tamrix::PercentDecode(call.identity, &identity) ||
        !tamrix::PercentDecode(call.sessionId, &sessionId)) {
        return Refuse(kCodeBadSignature, "malformed identity or session header");
    }

    Caller caller;
    // Both "default\" and "account\" are 8 characters long, hence substr(8) in the two branches.
    if (StartsWith(identity, "default\\")) {
        if (identity.substr(8) != m_preLogin.identity || !signatureHolds(m_preLogin.key)) {
            return Refuse(kCodeBadSignature, "bad signature");
        }
        caller.kind = CallerKind::PreLogin;
    } else if (StartsWith(identity, "account\\")) {
        const FixtureAccount* account = m_fixture.FindAccount(identity.substr(8));
        // The key is derived from the password: a mismatch is a wrong password. An unknown
        // account is answered the same way, so that accounts cannot be probed.
        if (account == nullptr || !signatureHolds(account->signingKey)) {
            return Refuse(kCodeWrongPassword, "wrong account or password");
        }
        caller.kind = CallerKind::Account;
        caller.account = account;
    } else if (StartsWith(identity, "uuid\\")) {
        Session session;
        const SessionLookup found =
            sessionId.empty() ? SessionLookup::Unknown : m_sessions.Find(sessionId, &session);
        if (found == SessionLookup::Unknown) {
            return Refuse(kCodeLoginException, "no valid session");
        }
        // Session::identity is stored with its "uuid\" prefix, so the whole text is compared. This
        // ties the session id header to the identity it was issued for.
        if (identity != session.identity || !signatureHolds(session.key)) {
            return Refuse(kCodeBadSignature, "bad signature");
        }
        // Tested after the signature, so the reason a session ended is told just to a caller who
        // holds its key.
        if (found == SessionLookup::Ended && bodyKnown) {
            return Refuse(session.endedCode, session.endedCode == kCodeLoggedInElsewhere
                                                 ? "the account signed in elsewhere"
                                                 : "the session has ended");
        }
        caller.kind = CallerKind::Session;
        caller.session = session;
    } else {
        return Refuse(kCodeBadSignature, "unknown identity");
    }
    return caller;
}

}  // namespace devcloud
