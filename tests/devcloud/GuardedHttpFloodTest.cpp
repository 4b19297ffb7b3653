// The HTTP server beside clients that send a little and stop: connections opened at a steady
// rate that each send one byte (or, over TLS, a record's first byte or its header) and nothing
// more, and clients that send a sign-in's head and never its body, reconnecting whenever they
// are answered. Ordinary requests on new connections, each head and body in one write, are all
// answered within the REST client's 10 s beside them. In-process on a free loopback port, with
// the server's default places, threads and waiting room.
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include <OpenFileLimit.h>

#include "GuardedHttpServer.h"
#include "GuardedTestServer.h"

namespace devcloud {
namespace http {
namespace {

using Clock = std::chrono::steady_clock;

// A connection from 127.0.0.x (x from 2 to 251, so that the attack is not held back by one
// address's ports) that has sent `bytes`; -1 when it could not be made.
int SendAndKeep(int port, unsigned source, const std::string& bytes) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + source % 250);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Closed with a reset: nothing of it lingers on this side.
    const linger abrupt{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 ||
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

// An ordinary request on a new connection, as the REST client makes it (10 s to connect and
// to read): empty when answered 200 with the echoed body, else what came instead.
std::string OrdinaryRequest(int port, bool tls) {
    const httplib::Headers none;
    std::unique_ptr<httplib::ClientImpl> client;
    if (tls) {
        auto secured = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
        secured->enable_server_certificate_verification(false);
        client = std::move(secured);
    } else {
        client = std::make_unique<httplib::ClientImpl>("127.0.0.1", port);
    }
    client->set_connection_timeout(10);
    client->set_read_timeout(10);
    client->set_write_timeout(10);
    client->set_keep_alive(false);
    const Clock::time_point asked = Clock::now();
    httplib::Result r = client->Post("/echo", none, "{\"sign\":\"in\"}", "application/json");
    if (r && r->status == 200 && r->body == "{\"sign\":\"in\"}")
        return {};
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
    return (r ? "status " + std::to_string(r->status) : "error " + httplib::to_string(r.error())) + " after " +
           std::to_string(ms) + " ms";
}

struct Flood {
    const char* name;
    bool tls;
    std::string bytes;  // what each connection sends
    int perSecond;
};

class GuardedHttpFloodTest : public ::testing::TestWithParam<Flood> {};

// One byte per connection (over TLS the handshake record's first byte, or its whole 5-byte
// header) at 2,000 a second for 10 s, the attacker keeping its last 4,000 open:
// every ordinary request made meanwhile is answered within 10 s. (With a place given to each
// connection that had sent a byte, those connections held the places and the room refused the
// ordinary requests.)
TEST_P(GuardedHttpFloodTest, OrdinaryRequestsAreAnsweredBesideOneByteConnections) {
    const Flood& f = GetParam();
    std::signal(SIGPIPE, SIG_IGN);
    constexpr size_t kKept = 4000;
    // Both ends of every connection are in this process.
    ASSERT_TRUE(EnoughDescriptors(3 * kKept + 1024));
    GuardedServer server(GuardSettings(), f.tls ? TestTls() : nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> opened{0};
    std::thread attacker([&] {
        std::deque<int> kept;
        const Clock::time_point start = Clock::now();
        for (unsigned n = 0; !stop; ++n) {
            const int fd = SendAndKeep(server.Port(), n, f.bytes);
            if (fd >= 0) {
                ++opened;
                kept.push_back(fd);
            }
            while (kept.size() > kKept) {
                close(kept.front());
                kept.pop_front();
            }
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * (n + 1) / f.perSecond));
        }
        for (int fd : kept)
            close(fd);
    });
    int tries = 0;
    int answered = 0;
    std::vector<std::string> unanswered;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        ++tries;
        const std::string missed = OrdinaryRequest(server.Port(), f.tls);
        if (missed.empty())
            ++answered;
        else
            unanswered.push_back(missed);
    }
    stop = true;
    attacker.join();
    EXPECT_EQ(answered, tries) << ::testing::PrintToString(unanswered);
    EXPECT_GT(opened.load(), f.perSecond * 5) << "the attack did not come as fast as meant";
    RecordProperty("tries", tries);
    RecordProperty("opened", opened.load());
}

INSTANTIATE_TEST_SUITE_P(
    Floods, GuardedHttpFloodTest,
    ::testing::Values(Flood{"plain2000", false, "P", 2000}, Flood{"tlsByte2000", true, "\x16", 2000},
                      Flood{"tlsHeader2000", true, std::string("\x16\x03\x01\x02\x00", 5), 2000}),
    [](const ::testing::TestParamInfo<Flood>& info) { return std::string(info.param.name); });

// 600 clients that each send a sign-in's head and never its body, and connect again as soon as
// they are answered or closed, beside ordinary requests one after another: every ordinary
// request is answered within 10 s. The holders' own rounds are bounded by count.
TEST(GuardedHttpHoldersTest, OrdinaryRequestsAreAnsweredBesideReconnectingHeadOnlyHolders) {
    std::signal(SIGPIPE, SIG_IGN);
    constexpr int kHolders = 600;
    ASSERT_TRUE(EnoughDescriptors(3 * kHolders + 1024));
    GuardedServer server(GuardSettings(), nullptr);
    const std::string head = PostHead("/echo", "13");
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread holders([&] {
        std::vector<int> fds(kHolders, -1);
        for (unsigned n = 0; !stop && rounds < 200000; ++n) {
            for (int i = 0; i < kHolders && !stop; ++i) {
                if (fds[i] >= 0) {
                    char sink[512];
                    const ssize_t got = recv(fds[i], sink, sizeof sink, MSG_DONTWAIT);
                    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                        continue;  // still held: nothing came
                    close(fds[i]);  // answered or closed: again
                }
                fds[i] = SendAndKeep(server.Port(), static_cast<unsigned>(i), head);
                ++rounds;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (int fd : fds) {
            if (fd >= 0)
                close(fd);
        }
    });
    int tries = 0;
    int answered = 0;
    std::vector<std::string> unanswered;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        ++tries;
        const std::string missed = OrdinaryRequest(server.Port(), false);
        if (missed.empty())
            ++answered;
        else
            unanswered.push_back(missed);
    }
    stop = true;
    holders.join();
    EXPECT_EQ(answered, tries) << ::testing::PrintToString(unanswered);
    EXPECT_GE(rounds.load(), kHolders);
    RecordProperty("tries", tries);
    RecordProperty("rounds", rounds.load());
}

}  // namespace
}  // namespace http
}  // namespace devcloud
