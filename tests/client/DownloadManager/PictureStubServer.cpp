/*
 * Sets up routes on an httplib server, binds a port and runs the server on its own thread until
 * destruction. The route handlers tally the request first, then build a body computed from the
 * URL, so a test can work out the expected bytes itself. The tally map is the state shared between
 * the server's threads and the test's, and m_lock guards it on both sides.
 */
#include "PictureStubServer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "ZRSecurity.h"

PictureStubServer::PictureStubServer()
{
    m_server.set_tcp_nodelay(true);
    // One second limits how long an idle kept-alive connection can occupy a worker, and so delay
    // shutdown.
    m_server.set_keep_alive_timeout(1);
    m_server.Get(R"(/pic/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        Counted(req);
        res.set_content(PictureBytes(req.matches[1]), "image/jpeg");
    });
    m_server.Get(R"(/size/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        Counted(req);
        res.set_content(std::string(std::strtoul(std::string(req.matches[1]).c_str(), nullptr, 10), 'p'),
                        "image/jpeg");
    });
    m_server.Get(R"(/chunked/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        Counted(req);
        const size_t total = std::strtoul(std::string(req.matches[1]).c_str(), nullptr, 10);
        // The mutable lambda keeps its own progress per response. For 600000 bytes it writes
        // 262144, 262144 and 75712, and the next call finds nothing left and ends the body.
        res.set_chunked_content_provider("image/jpeg", [total, sent = size_t(0)](size_t, httplib::DataSink& sink) mutable {
            static const std::string kPiece(256 * 1024, 'c');
            if (sent >= total) {
                sink.done();
                return true;
            }
            const size_t n = std::min(kPiece.size(), total - sent);
            sent += n;
            return sink.write(kPiece.data(), n);
        });
    });
    m_server.Get(R"(/cipher/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        Counted(req);
        const std::string clear = ClearPicture(std::strtoul(std::string(req.matches[1]).c_str(), nullptr, 10));
        res.set_content(ZRSecurity::AesEncrypt(clear.data(), static_cast<int>(clear.size()), CipherKey(), nullptr),
                        "application/octet-stream");
    });
    m_server.Get(R"(/slow/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        // Counted before the sleep, so a test can see that the request arrived while its answer is
        // still pending.
        Counted(req);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(std::string(req.matches[1]).c_str())));
        res.set_content(PictureBytes("slow"), "image/jpeg");
    });
    m_server.Get(R"(/paced/(\d+)/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        Counted(req);
        const size_t total = std::strtoul(std::string(req.matches[1]).c_str(), nullptr, 10);
        // At least 1, because the rate divides the pause below.
        const size_t rate = std::max<size_t>(1, std::strtoul(std::string(req.matches[2]).c_str(), nullptr, 10));
        // ?wait=<ms>: the answer starts only then.
        if (req.has_param("wait")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(req.get_param_value("wait").c_str())));
        }
        // Bytes depend on the absolute offset, so a ranged request gets the same bytes as that
        // part of the full body.
        res.set_content_provider(total, "image/jpeg", [rate](size_t offset, size_t length, httplib::DataSink& sink) {
            constexpr size_t kPiece = 32 * 1024;
            const size_t n = std::min(kPiece, length);
            std::string piece(n, '\0');
            for (size_t i = 0; i < n; ++i) {
                piece[i] = PacedByte(offset + i);
            }
            // Pausing before each piece sets the pace: 32768 bytes at 65536 a second wait 500000
            // microseconds.
            std::this_thread::sleep_for(std::chrono::microseconds(n * 1000000 / rate));
            return sink.write(piece.data(), n);
        });
    });
    m_server.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (res.status == 404) {
            Counted(req);
        }
    });
    // Binding before the thread starts means the port is known by the time Url can be called.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    for (int i = 0; i < 5000 && !m_server.is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

PictureStubServer::~PictureStubServer()
{
    // Stopping makes the listen call return; without it the join would wait forever.
    m_server.stop();
    m_thread.join();
}

std::string PictureStubServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string PictureStubServer::PictureBytes(const std::string& name)
{
    std::string bytes = "\xFF\xD8\xFF picture of " + name + " ";
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<char>(i));  // every byte value, NUL included
    }
    return bytes;
}

std::string PictureStubServer::ClearPicture(size_t bytes)
{
    std::string clear = PictureBytes("clear");
    // Cuts or pads the 277 bytes: 100 keeps a prefix, 300 adds 23 'j'.
    clear.resize(bytes, 'j');
    return clear;
}

int PictureStubServer::Count(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (path.empty()) {
        int total = 0;
        for (const auto& entry : m_counts) {
            total += entry.second;
        }
        return total;
    }
    // A lookup by find leaves the map unchanged for a path never requested.
    const auto it = m_counts.find(path);
    return it == m_counts.end() ? 0 : it->second;
}

void PictureStubServer::Counted(const httplib::Request& req)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The path excludes the query, so a /paced/ request with ?wait= counts under the plain path.
    ++m_counts[req.path];
}
