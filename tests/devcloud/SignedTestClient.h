#pragma once
// SignedTestClient: posts cloud API calls to devcloud the way the REST client does (signature
// headers, identity, session id), over HTTP or HTTPS, for the devcloud tests.
// Threads: one client per thread.
#include <httplib.h>
#include <tamrix/Signature.h>

#include <chrono>
#include <memory>
#include <string>

#include <vtl/Json.h>

#include "Random.h"

namespace devcloudtest {

struct ApiReply {
    int httpStatus = 0;  // 0: no HTTP answer (transport error)
    std::string body;
    vtl::Json::Value json;
    int Code() const { return json["code"].asInt(); }
};

class SignedTestClient {
public:
    SignedTestClient(const std::string& host, int port)
        : m_client(std::make_unique<httplib::Client>(host, port)) {
        Timeouts(10);
    }
    // HTTPS, verified against caFile.
    SignedTestClient(const std::string& host, int port, const std::string& caFile)
        : m_client(std::make_unique<httplib::Client>("https://" + host + ":" + std::to_string(port))) {
        m_client->set_ca_cert_path(caFile.c_str());
        m_client->enable_server_certificate_verification(true);
        Timeouts(10);
    }

    void Timeouts(int seconds) {
        m_client->set_connection_timeout(seconds);
        m_client->set_read_timeout(seconds);
        m_client->set_write_timeout(seconds);
    }
    void SetAuth(const std::string& identity, const std::string& key) {
        m_identity = identity;
        m_key = key;
    }
    void SetSession(const std::string& sessionId) { m_session = sessionId; }
    // Sent as X-Client-Id with every call ("": not sent).
    void SetClientId(const std::string& clientId) { m_clientId = clientId; }
    // Sent as X-Client-Ua with every call, its one text percent-encoded ("": not sent).
    void SetClientUa(const std::string& clientUa) { m_clientUa = clientUa; }

    // Signs and posts body to /api/group/operation. Overrides for the bad-input tests:
    // a fixed timestamp or nonce, a signature replaced by another text, or no signature.
    struct Tweaks {
        std::string timestamp;
        std::string nonce;
        std::string signature;
        bool unsigned_ = false;
    };
    ApiReply Post(const std::string& group, const std::string& operation, const std::string& body,
                  const Tweaks& tweaks) {
        const std::string path = "/api/" + group + "/" + operation;
        const std::string ts = !tweaks.timestamp.empty()
                                   ? tweaks.timestamp
                                   : std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                                        std::chrono::system_clock::now().time_since_epoch())
                                                        .count());
        const std::string nonce = !tweaks.nonce.empty() ? tweaks.nonce : devcloud::RandomHex(16);
        httplib::Headers headers;
        if (!tweaks.unsigned_) {
            headers.emplace(tamrix::kHeaderIdentity, tamrix::PercentEncode(m_identity));
            headers.emplace(tamrix::kHeaderSessionId, tamrix::PercentEncode(m_session));
            headers.emplace(tamrix::kHeaderTimestamp, ts);
            headers.emplace(tamrix::kHeaderNonce, nonce);
            headers.emplace(tamrix::kHeaderSignature,
                            !tweaks.signature.empty()
                                ? tweaks.signature
                                : tamrix::SignRequest(m_key, "POST", path, ts, nonce, body));
        }
        if (!m_clientId.empty()) {
            headers.emplace(tamrix::kHeaderClientId, tamrix::PercentEncode(m_clientId));
        }
        if (!m_clientUa.empty()) {
            headers.emplace(tamrix::kHeaderClientUa, tamrix::PercentEncode(m_clientUa));
        }
        ApiReply reply;
        httplib::Result r = m_client->Post(path.c_str(), headers, body, "application/json");
        if (!r) {
            return reply;
        }
        reply.httpStatus = r->status;
        reply.body = r->body;
        vtl::Json::CharReaderBuilder b;
        std::unique_ptr<vtl::Json::CharReader> reader(b.newCharReader());
        std::string errs;
        reader->parse(r->body.data(), r->body.data() + r->body.size(), &reply.json, &errs);
        return reply;
    }
    ApiReply Post(const std::string& group, const std::string& operation, const std::string& body = "{}") {
        return Post(group, operation, body, Tweaks());
    }

    httplib::Client& Raw() { return *m_client; }

private:
    std::unique_ptr<httplib::Client> m_client;
    std::string m_identity;
    std::string m_key;
    std::string m_session;
    std::string m_clientId;
    std::string m_clientUa;
};

// A signed API call's head as the REST client sends it, declaring `declared` body bytes;
// `extra` header lines (each ending in CRLF) go before the blank line.
inline std::string SignedHead(const std::string& identity, const std::string& key, const std::string& sessionId,
                       const std::string& path, const std::string& body, size_t declared,
                       const std::string& extra = std::string()) {
    const std::string ts = std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    const std::string nonce = devcloud::RandomHex(16);
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + tamrix::kHeaderIdentity + ": " +
           tamrix::PercentEncode(identity) + "\r\n" + tamrix::kHeaderSessionId + ": " +
           tamrix::PercentEncode(sessionId) + "\r\n" + tamrix::kHeaderTimestamp + ": " + ts + "\r\n" +
           tamrix::kHeaderNonce + ": " + nonce + "\r\n" + tamrix::kHeaderSignature + ": " +
           tamrix::SignRequest(key, "POST", path, ts, nonce, body) +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(declared) + "\r\n" +
           extra + "\r\n";
}

}  // namespace devcloudtest
