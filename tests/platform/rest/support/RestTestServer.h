#pragma once
// RestTestServer: a small HTTP server on a free loopback port for tests of the REST
// client. Every POST goes to one replaceable handler; every request is recorded. Hang()
// makes the server keep requests unanswered until Release() or until the server is destroyed.
//
// Threads: construct and destroy on the test's thread; the handler runs on the server's
// worker threads; the other calls may come from any thread.
#include <httplib.h>

#include <strings.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <vtl/Json.h>

namespace tamrixtest {

struct RecordedRequest {
    std::string path;
    std::string body;
    std::multimap<std::string, std::string> headers;  // httplib's, case-insensitive lookups via Header()
    int remotePort = 0;

    std::string Header(const std::string& name) const {
        for (const auto& entry : headers) {
            if (strcasecmp(entry.first.c_str(), name.c_str()) == 0) {
                return entry.second;
            }
        }
        return std::string();
    }
};

// {"code": code, "message": message, "data": data} as compact text.
inline std::string AnswerText(int code, const std::string& message, const vtl::Json::Value& data) {
    vtl::Json::Value root(vtl::Json::objectValue);
    root["code"] = code;
    root["message"] = message;
    root["data"] = data;
    vtl::Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return vtl::Json::writeString(builder, root);
}

// The time-out of a request a test expects to end otherwise (answered, or refused by TLS, the
// connection or its arguments): far beyond what such an end takes on a loaded machine under the
// sanitizers (verifying against the system's CA store has taken more than 5 s there), so a
// time-out can never stand in for the end the test expects; an ordinary run never waits for it.
constexpr int kRequestSeconds = 120;

class RestTestServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Plain HTTP; with a certificate and key file, HTTPS.
    RestTestServer(const std::string& certFile = std::string(), const std::string& keyFile = std::string())
        : m_owned(certFile.empty() ? new httplib::Server()
                                   : new httplib::SSLServer(certFile.c_str(), keyFile.c_str())),
          m_server(*m_owned) {
        m_server.set_keep_alive_max_count(100000);
        m_server.set_tcp_nodelay(true);
        // Kept-alive connections hold a server thread until this runs out, also at stop.
        m_server.set_keep_alive_timeout(1);
        m_server.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
            Handler handler;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                RecordedRequest recorded;
                recorded.path = request.path;
                recorded.body = request.body;
                for (const auto& header : request.headers) {
                    recorded.headers.emplace(header.first, header.second);
                }
                recorded.remotePort = request.remote_port;
                m_requests.push_back(std::move(recorded));
                handler = m_handler;
            }
            if (handler) {
                handler(request, response);
            } else {
                response.set_content(AnswerText(10000, "", vtl::Json::Value(vtl::Json::objectValue)),
                                     "application/json");
            }
        });
        if (!m_server.is_valid()) {
            return;
        }
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port > 0) {
            m_thread = std::thread([this] { m_server.listen_after_bind(); });
            while (!m_server.is_running()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }

    ~RestTestServer() {
        Release();
        m_server.stop();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    RestTestServer(const RestTestServer&) = delete;
    RestTestServer& operator=(const RestTestServer&) = delete;

    int Port() const { return m_port; }

    void SetHandler(Handler handler) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handler = std::move(handler);
    }

    // Answers every request with HTTP `status` and this body.
    void Reply(int status, const std::string& body) {
        SetHandler([status, body](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_content(body, "application/json");
        });
    }

    // Keeps every later request unanswered until Release() or until the server is destroyed.
    void Hang() {
        SetHandler([this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_released; });
            response.status = 503;
        });
    }

    // Answers every later request after `ms` milliseconds (sooner after Release() or when the
    // server is destroyed) with a normal success answer.
    void Delay(int ms) {
        SetHandler([this, ms](const httplib::Request&, httplib::Response& response) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_released; });
            }
            response.set_content(AnswerText(10000, "", vtl::Json::Value(vtl::Json::objectValue)),
                                 "application/json");
        });
    }

    // Answers the requests Hang() holds (HTTP 503), and ends the waits of Delay(), now.
    void Release() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }

    std::vector<RecordedRequest> Requests() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    std::unique_ptr<httplib::Server> m_owned;
    httplib::Server& m_server;
    int m_port = -1;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    Handler m_handler;
    std::vector<RecordedRequest> m_requests;
};

}  // namespace tamrixtest
