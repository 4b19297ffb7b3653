#pragma once
// RouterFixture: devcloud's router with real handlers over a small fixture, a settable clock
// and calls signed as the REST client signs them, for in-process tests. Also Parse, the JSON
// reader the tests use on answers.
// Threads: Call and the router from any thread; construct and destroy on the test's.
#include <gtest/gtest.h>

#include <tamrix/Signature.h>

#include <atomic>
#include <memory>
#include <string>

#include <vtl/Json.h>

#include "ApiRouter.h"

namespace devcloud {

// The JSON value of text (null when text is not JSON).
inline vtl::Json::Value Parse(const std::string& text) {
    vtl::Json::CharReaderBuilder b;
    std::unique_ptr<vtl::Json::CharReader> r(b.newCharReader());
    vtl::Json::Value v;
    std::string errs;
    r->parse(text.data(), text.data() + text.size(), &v, &errs);
    return v;
}

class RouterFixture {
protected:
    // fixtureJson: the fixture's JSON text; imageCodeAfter as devcloud's option.
    explicit RouterFixture(const std::string& fixtureJson, int imageCodeAfter = 0)
        : m_replay(300 * 1000),
          m_handlers(m_fixture, m_sessions, ServiceAddress{"127.0.0.1", 8080}, imageCodeAfter),
          m_verifier(m_fixture, m_sessions, m_replay, PreLoginCredentials{"pre", "prekey"}),
          m_router(m_handlers, m_verifier, m_faults, m_journal, 4096, [this] { return m_now.load(); }) {
        std::string error;
        EXPECT_TRUE(m_fixture.LoadJson(Parse(fixtureJson), &error)) << error;
    }

    // A POST of body to path, signed with key under identity, at the fixture's clock.
    SignedCall Call(const std::string& path, const std::string& body, const std::string& identity,
                    const std::string& key, const std::string& session = "",
                    const std::string& clientId = "") {
        SignedCall c;
        c.method = "POST";
        c.path = path;
        c.body = body;
        c.identity = tamrix::PercentEncode(identity);
        c.sessionId = tamrix::PercentEncode(session);
        c.clientId = tamrix::PercentEncode(clientId);
        c.timestamp = std::to_string(m_now / 1000);
        c.nonce = tamrix::Sha256Hex(std::to_string(++m_nonce)).substr(0, 32);
        c.signature = tamrix::SignRequest(key, "POST", path, c.timestamp, c.nonce, body);
        return c;
    }

    std::atomic<int64_t> m_now{1700000000000};
    std::atomic<int> m_nonce{0};
    FixtureModel m_fixture;
    SessionStore m_sessions;
    ReplayGuard m_replay;
    Journal m_journal;
    FaultInjector m_faults;
    ApiHandlers m_handlers;
    RequestVerifier m_verifier;
    ApiRouter m_router;
};

}  // namespace devcloud
