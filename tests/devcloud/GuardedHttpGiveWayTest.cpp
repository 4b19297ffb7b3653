// The HTTP server's connection limit when it is full: which connection gives way to a
// newcomer, and what the one that gives way is answered. In-process on a free loopback port.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <LoopbackSocket.h>
#include <OpenFileLimit.h>

#include "GuardedHttpServer.h"
#include "GuardedTestServer.h"
#include "GuestProgress.h"
#include "RawTlsConnection.h"

namespace devcloud {
namespace http {
namespace {

// The answer a small body that gave way gets: busy, whole, and the connection closed after it,
// with no TLS alert.
void ExpectBusyInFull(ClientConnection* c) {
    EXPECT_EQ(c->ReadStatus(), 503);
    EXPECT_NE(c->Received().find("\r\n\r\nbusy"), std::string::npos) << c->Received();
    EXPECT_NE(c->Received().find("Connection: close"), std::string::npos) << c->Received();
    EXPECT_TRUE(c->ClosedByServer());
    EXPECT_FALSE(c->Alerted());
}

// One untrusted body reading (its connection in *holder), then `count` small bodies waiting for
// their bytes without a place (in *waiting), each seen waiting before the next comes.
void HoldBodyPlaces(GuardedServer& server, bool tls, size_t count, std::unique_ptr<ClientConnection>* holder,
                    std::vector<std::unique_ptr<ClientConnection>>* waiting) {
    GuardedHttpServer& s = server.Server();
    *holder = std::make_unique<ClientConnection>(server.Port(), tls);
    ASSERT_TRUE((*holder)->Send(PostHead("/open", "1000") + "partial"));
    ASSERT_TRUE(Eventually([&] { return s.ReadingBodies() == 1; }));
    for (size_t i = 0; i < count; ++i) {
        waiting->push_back(std::make_unique<ClientConnection>(server.Port(), tls));
        ASSERT_TRUE(waiting->back()->Send(PostHead("/open", "5")));
        ASSERT_TRUE(Eventually([&] { return s.WaitingBodies() == i + 1; }));
    }
}

// Every place held (one untrusted body reading, three small bodies waiting a minute for their
// bytes without a place): a newcomer whose request has come whole takes the place of the body
// that has waited longest,
// which is woken at once and answered busy in full (long before its minute is over), and then
// its connection closes, so its thread is free. The others keep their places: their bodies
// coming, they are served on kept-alive connections. Over TLS as over plain TCP.
TEST(GuardedHttpGiveWayTest, WaitingBodyThatGivesWayIsAnsweredBusyAtOnce) {
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        GuardSettings settings = Settings(4, 60000, 60000);
        settings.maxBodies = 3;
        settings.maxUntrustedBodies = 1;
        settings.placelessBodyMs = 60000;
        GuardedServer server(settings, tls ? TestTls() : nullptr);
        GuardedHttpServer& s = server.Server();
        std::unique_ptr<ClientConnection> holder;
        std::vector<std::unique_ptr<ClientConnection>> waiting;
        ASSERT_NO_FATAL_FAILURE(HoldBodyPlaces(server, tls, 3, &holder, &waiting));
        ClientConnection newcomer(server.Port(), tls);
        ASSERT_TRUE(newcomer.Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n"));
        ExpectBusyInFull(waiting[0].get());
        EXPECT_EQ(newcomer.ReadStatus(), 200);
        EXPECT_EQ(s.PushedOutConnections(), 1u);
        EXPECT_EQ(s.WaitingBodies(), 2u);
        for (size_t i = 1; i < waiting.size(); ++i) {
            ASSERT_TRUE(waiting[i]->Send("hello"));
            EXPECT_EQ(waiting[i]->ReadStatus(), 200);
            EXPECT_NE(waiting[i]->Received().find("\r\n\r\nhello"), std::string::npos);
            EXPECT_EQ(waiting[i]->Received().find("Connection: close"), std::string::npos);
        }
    }
}

// A head that has not come whole holds no place: at the limit a newcomer whose request has come
// whole takes the place of the body waiting without a place (answered busy at once), never
// waiting on the partial head, which, once whole, is served.
TEST(GuardedHttpGiveWayTest, PartialHeadsHoldNoPlaceAndWholeOnesAreServed) {
    {
        const int headGraceMs = 3000;
        GuardSettings settings = Settings(2, 60000, 60000);
        settings.maxBodies = 1;
        settings.maxUntrustedBodies = 1;
        settings.placelessBodyMs = 60000;
        settings.headGraceMs = headGraceMs;
        GuardedServer server(settings);
        GuardedHttpServer& s = server.Server();
        RawHttpConnection holder(server.Port());
        ASSERT_TRUE(holder.Send(PostHead("/open", "1000") + "partial"));
        ASSERT_TRUE(Eventually([&] { return s.ReadingBodies() == 1; }));
        ClientConnection waiting(server.Port(), false);
        ASSERT_TRUE(waiting.Send(PostHead("/open", "5")));
        ASSERT_TRUE(Eventually([&] { return s.WaitingBodies() == 1; }));
        RawHttpConnection head(server.Port());
        ASSERT_TRUE(head.Send("GET /hello HTTP/1.1\r\n"));
        ASSERT_TRUE(Eventually([&] { return s.WaitingConnections() == 1; }));
        EXPECT_EQ(s.OpenConnections(), 2u);
        EXPECT_EQ(s.PushedOutConnections(), 0u);
        RawHttpConnection newcomer(server.Port());
        ASSERT_TRUE(newcomer.Send("GET /hello HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
        EXPECT_EQ(newcomer.ReadStatus(), 200);
        ExpectBusyInFull(&waiting);
        ASSERT_TRUE(head.Send("Host: x\r\n\r\n"));
        EXPECT_EQ(head.ReadStatus(), 200);
        EXPECT_NE(head.Received().find("\r\n\r\nhi"), std::string::npos) << head.Received();
    }
}

// Every place held by small bodies waiting without a place (and one body reading): twenty
// newcomers come one after another, each still in its TLS handshake (or, over plain TCP, its
// request head): they take no place and push out nobody. Once their requests come whole, each
// takes the place of a waiting body, never that of another newcomer: all twenty are served.
// Every waiting body that gave way is answered busy in full.
TEST(GuardedHttpGiveWayTest, NewcomersInTheirHandshakeTakeNoPlaceUntilTheirRequestIsWhole) {
    constexpr size_t kNewcomers = 20;
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        GuardSettings settings = Settings(kNewcomers + 1, 60000, 60000);
        settings.maxBodies = 1;
        settings.maxUntrustedBodies = 1;
        settings.placelessBodyMs = 60000;
        settings.headGraceMs = 60000;
        GuardedServer server(settings, tls ? TestTls() : nullptr);
        GuardedHttpServer& s = server.Server();
        std::unique_ptr<ClientConnection> holder;
        std::vector<std::unique_ptr<ClientConnection>> waiting;
        ASSERT_NO_FATAL_FAILURE(HoldBodyPlaces(server, tls, kNewcomers, &holder, &waiting));
        const std::string head = PostHead("/open", "5");
        const size_t cut = head.find("\r\n") + 2;  // over plain TCP, the request line first
        std::vector<std::unique_ptr<ClientConnection>> newcomers;
        for (size_t i = 0; i < kNewcomers; ++i) {
            newcomers.push_back(std::make_unique<ClientConnection>(server.Port(), tls,
                                                                   ClientConnection::Start::kInHandshake));
            if (!tls) {
                ASSERT_TRUE(newcomers.back()->Send(head.substr(0, cut)));
            }
        }
        ASSERT_TRUE(Eventually([&] { return s.WaitingConnections() == kNewcomers; }));
        EXPECT_EQ(s.PushedOutConnections(), 0u);
        EXPECT_EQ(s.WaitingBodies(), kNewcomers);
        // Their heads whole: each takes the place of one of the bodies that waited before it
        // (they are older than any newcomer's).
        for (auto& n : newcomers)
            ASSERT_TRUE(n->Finish() && n->Send(tls ? head : head.substr(cut)));
        ASSERT_TRUE(Eventually([&] { return s.PushedOutConnections() == kNewcomers; }));
        int served = 0;
        for (auto& n : newcomers) {
            if (n->Send("hello") && n->ReadStatus() == 200)
                served += n->Received().find("\r\n\r\nhello") != std::string::npos;
        }
        EXPECT_EQ(served, static_cast<int>(kNewcomers));
        EXPECT_EQ(s.PushedOutConnections(), kNewcomers);
        for (auto& w : waiting)
            ExpectBusyInFull(w.get());
    }
}

// Connections that send a head and never its small body, more of them than the places and the
// threads (40, 200, 600; each would wait a minute for its body), with a server of the default
// places, threads and body places: an ordinary request on a new connection (head and body in
// one write) is answered while they stay held. Every one that gave way after its head was read
// is answered busy in full, one refused beyond the waiting room a plain 503; the places are
// held by the others, unanswered.
TEST(GuardedHttpGiveWayTest, PromptRequestIsAnsweredBesideHeadOnlyConnections) {
    for (const size_t headOnly : {40u, 200u, 600u}) {
        SCOPED_TRACE(std::to_string(headOnly) + " head-only connections");
        // Each connection's two ends are in this process, and the server's wake descriptors.
        ASSERT_TRUE(EnoughDescriptors(3 * headOnly + 256));
        GuardSettings settings = Settings(32, 60000, 60000);
        settings.placelessBodyMs = 60000;
        GuardedServer server(settings);
        GuardedHttpServer& s = server.Server();
        std::vector<std::unique_ptr<rawhttp::LoopbackSocket>> held;
        for (size_t i = 0; i < headOnly; ++i) {
            held.push_back(std::make_unique<rawhttp::LoopbackSocket>(server.Port()));
            ASSERT_TRUE(held.back()->SendAll(PostHead("/open", "5")));
        }
        // It closes after its answer: a head-only connection still waiting for a place may take
        // that place, as it would an idle one.
        RawHttpConnection prompt(server.Port());
        ASSERT_TRUE(prompt.Send(PostHead("/open", "5", "Connection: close\r\n") + "hello"));
        EXPECT_EQ(prompt.ReadStatus(), 200);
        EXPECT_NE(prompt.Received().find("\r\n\r\nhello"), std::string::npos) << prompt.Received();
        // Every place is held by a head-only connection, reading or awaiting its body.
        size_t holding = 0;
        EXPECT_TRUE(Eventually([&] { return (holding = s.WaitingBodies() + s.ReadingBodies()) >= 31; })) << holding;
        // What each head-only connection got so far, and whether it has ended.
        std::vector<std::string> got(held.size());
        std::vector<bool> ended(held.size(), false);
        auto endedCount = [&] {
            size_t count = 0;
            for (size_t i = 0; i < held.size(); ++i) {
                while (!ended[i]) {
                    const auto read = held[i]->ReadSome(&got[i], 0);
                    if (read == rawhttp::LoopbackSocket::Read::kTimedOut)
                        break;
                    ended[i] = read == rawhttp::LoopbackSocket::Read::kClosed;
                }
                count += ended[i];
            }
            return count;
        };
        // Every one beyond the places has, by its grace from its accept, taken the place of one
        // that waited for its body (answered busy), or been refused.
        ASSERT_TRUE(Eventually([&] { return s.WaitingConnections() == 0; }));
        ASSERT_TRUE(Eventually([&] { return endedCount() == s.PushedOutConnections() + s.RefusedConnections(); }))
            << endedCount() << " ended, " << s.PushedOutConnections() << " pushed out, " << s.RefusedConnections()
            << " refused";
        // Those beyond the places gave way, or, beyond the waiting room, were refused at once.
        EXPECT_GE(s.PushedOutConnections() + s.RefusedConnections(), headOnly - 32);
        size_t busy = 0;
        size_t unanswered = 0;
        for (size_t i = 0; i < held.size(); ++i) {
            if (!ended[i]) {
                EXPECT_EQ(got[i], "") << i;
                continue;
            }
            // One whose head was not read yet when it gave way ends without an answer.
            unanswered += got[i].empty();
            const bool whole = got[i].find("HTTP/1.1 503 ") == 0 && got[i].size() >= 8 &&
                               got[i].compare(got[i].size() - 8, 8, "\r\n\r\nbusy") == 0;
            // Refused without a place: a plain 503, its head having come.
            const bool refused = got[i] == "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            busy += whole;
            EXPECT_TRUE(whole || refused || got[i].empty()) << i << ": " << got[i];
        }
        EXPECT_GT(busy, 0u);
        RecordProperty("unanswered" + std::to_string(headOnly), static_cast<int>(unanswered));
    }
}

// Kept-alive TLS clients that write each request's head and small body apart, more of them
// than the places for such bodies, while newcomers keep taking places from them: none loses a
// request. A connection the server ends before answering (given way between requests or while
// its head or handshake was under way) is opened again and the request sent again, as ordinary
// clients do; an answer is counted, a busy one or a TLS alert is a loss. Bounded by counts.
// The newcomers send whole requests; a few are kept open, idle, so that places are taken from
// idle connections and waiting bodies alike.
TEST(GuardedHttpGiveWayTest, KeptAliveTlsClientsWritingHeadAndBodyApartLoseNone) {
    constexpr int kClients = 5;
    constexpr int kRequests = 40;
    constexpr int kMaxNewcomers = 2000;
    GuardSettings settings = Settings(6, 60000, 60000);
    settings.maxBodies = 3;
    settings.maxUntrustedBodies = 2;
    settings.placelessBodyMs = 60000;
    // Bodies that follow their heads are never pushed out here: only idle connections give way.
    settings.headGraceMs = 5000;
    settings.minimumMs = 5000;
    GuardedServer server(settings, TestTls());
    GuardedHttpServer& s = server.Server();
    std::atomic<int> answered{0};
    std::atomic<int> lost{0};
    std::atomic<int> alerts{0};
    std::atomic<int> reopened{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&] {
            std::unique_ptr<rawhttp::RawTlsConnection> connection;
            for (int request = 0; request < kRequests;) {
                if (!connection)
                    connection = std::make_unique<rawhttp::RawTlsConnection>(server.Port());
                rawhttp::RawTlsConnection::Answer answer;
                if (connection->Send(PostHead("/open", "5")) && connection->Send("hello"))
                    answer = connection->ReadAnswer();
                if (answer.status == 0 && !connection->Alerted()) {
                    // Ended before an answer: again on a new connection.
                    connection.reset();
                    if (++reopened > 100000)
                        break;
                    continue;
                }
                ++request;
                if (answer.status == 200 && answer.body == "hello") {
                    ++answered;
                } else {
                    ++lost;
                    alerts += connection->Alerted();
                }
                if (answer.status == 0 || answer.close)
                    connection.reset();
            }
            ++finished;
        });
    }
    int newcomers = 0;
    // Newcomers whose requests are whole, a few kept open: answered, they hold places as idle
    // ones until newer ones take them.
    std::deque<std::unique_ptr<rawhttp::RawTlsConnection>> kept;
    while (finished < kClients && newcomers < kMaxNewcomers) {
        const uint64_t before = s.PushedOutConnections();
        kept.push_back(std::make_unique<rawhttp::RawTlsConnection>(server.Port()));
        kept.back()->Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
        if (kept.size() > 4)
            kept.pop_front();
        ++newcomers;
        // Until it has taken a place from another (or every client is done); then it goes.
        for (int wait = 0; wait < 200 && s.PushedOutConnections() == before && finished < kClients; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(answered.load(), kClients * kRequests);
    EXPECT_EQ(lost.load(), 0) << alerts.load() << " of them by a TLS alert";
    EXPECT_GT(s.PushedOutConnections(), 0u);
    RecordProperty("reopened", reopened.load());
    RecordProperty("newcomers", newcomers);
}

}  // namespace
}  // namespace http
}  // namespace devcloud

namespace devcloud {
namespace http {
namespace {

// Connections that send nothing, more of them than the places and the waiting room (300 beside
// 4 places and a room of at most 256), over plain TCP and TLS: they hold no place,
// the room never holds more than its limit (the oldest refused at once beyond it, not after
// their grace), and a prompt client that comes after them is served at once, as the ordinary
// client just inside the bound.
TEST(GuardedHttpGiveWayTest, SilentConnectionsNeverKeepAPromptOneOut) {
    constexpr size_t kSilent = 300;
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        ASSERT_TRUE(EnoughDescriptors(3 * kSilent + 256));
        GuardSettings settings = Settings(4, 60000, 60000);
        settings.headGraceMs = 20000;
        settings.maxWaiting = 256;
        GuardedServer server(settings, tls ? TestTls() : nullptr);
        GuardedHttpServer& s = server.Server();
        std::vector<std::unique_ptr<rawhttp::LoopbackSocket>> silent;
        size_t mostWaiting = 0;
        for (size_t i = 0; i < kSilent; ++i) {
            silent.push_back(std::make_unique<rawhttp::LoopbackSocket>(server.Port()));
            mostWaiting = std::max(mostWaiting, s.WaitingConnections());
        }
        ASSERT_LT(4 + s.WaitingLimit(), kSilent);
        // Once the room has looked at every newcomer, it holds at most its limit.
        size_t waitingNow = 0;
        ASSERT_TRUE(Eventually([&] {
            waitingNow = s.WaitingConnections();
            return s.OpenConnections() + waitingNow + s.RefusedConnections() >= kSilent &&
                   waitingNow <= s.WaitingLimit();
        })) << waitingNow;
        EXPECT_LE(mostWaiting, 2 * s.WaitingLimit());
        EXPECT_EQ(s.OpenConnections(), 0u);
        EXPECT_GE(s.RefusedConnections(), kSilent - s.WaitingLimit());
        ClientConnection prompt(server.Port(), tls);
        ASSERT_TRUE(prompt.Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n"));
        EXPECT_EQ(prompt.ReadStatus(), 200);
        EXPECT_NE(prompt.Received().find("\r\n\r\nhi"), std::string::npos) << prompt.Received();
    }
}

// The waiting room at its bound (8 connections here; the listener's share of the file limit by
// default): a newcomer makes room by closing the connection that has made the least progress for
// its age, never one whose head is whole, and never itself for having sent nothing yet (its first
// bytes may still be on their way). With the one place held, a whole head waiting for it, a head
// that has sent 200 bytes and six one-byte connections fill the room; a newcomer that sends
// nothing closes the oldest one-byte connection, not itself; five one-byte newcomers then close
// the five older ones, and nothing else: the whole head is served once the place is free. Each
// connection's bytes are read by the room before the next comes, so that it ranks what they
// sent. The ordinary side is every other test here: a room that is not full closes nobody.
TEST(GuardedHttpGiveWayTest, FullWaitingRoomClosesTheLeastProgressNeverAWholeHead) {
    GuardSettings settings = Settings(1, 60000, 60000);
    settings.spareThreads = 1;
    settings.maxWaiting = 8;
    settings.headGraceMs = 60000;
    settings.minimumMs = 60000;  // every guest is young: the least bytes per second goes first
    GuardedServer server(settings);
    GuardedHttpServer& s = server.Server();
    ASSERT_EQ(s.WaitingLimit(), 8u);
    RawHttpConnection working(server.Port());
    const std::string held = "GET /held HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_TRUE(working.Send(held));
    ASSERT_TRUE(server.WaitUntilHolding(1));
    uint64_t read = held.size();
    auto sendAndRead = [&](RawHttpConnection& c, const std::string& bytes) {
        read += bytes.size();
        return c.Send(bytes) && Eventually([&] { return s.WaitingBytesRead() >= read; });
    };
    RawHttpConnection progressing(server.Port());
    ASSERT_TRUE(sendAndRead(progressing, "GET /hello HTTP/1.1\r\nX-Filler: " + std::string(200, 'f')));
    std::vector<std::unique_ptr<RawHttpConnection>> older;
    for (int i = 0; i < 6; ++i) {
        older.push_back(std::make_unique<RawHttpConnection>(server.Port()));
        ASSERT_TRUE(sendAndRead(*older.back(), "G")) << i;
    }
    RawHttpConnection whole(server.Port());
    ASSERT_TRUE(sendAndRead(whole, "GET /hello HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_TRUE(Eventually([&] { return s.WholeHeadsWaiting() == 1; }));
    ASSERT_TRUE(Eventually([&] { return s.WaitingConnections() == 8; }));
    std::vector<std::unique_ptr<RawHttpConnection>> newer;
    newer.push_back(std::make_unique<RawHttpConnection>(server.Port()));
    ASSERT_TRUE(Eventually([&] { return s.WaitingMadeRoom() == 1u; }));
    EXPECT_TRUE(older.front()->ClosedByServer());
    EXPECT_FALSE(newer.front()->HeardFromServer());
    ASSERT_TRUE(sendAndRead(*newer.front(), "G"));
    for (int i = 1; i < 6; ++i) {
        newer.push_back(std::make_unique<RawHttpConnection>(server.Port()));
        ASSERT_TRUE(sendAndRead(*newer.back(), "G")) << i;
        ASSERT_TRUE(Eventually([&] { return s.WaitingMadeRoom() == static_cast<uint64_t>(i + 1); })) << i;
    }
    for (auto& c : older)
        EXPECT_TRUE(c->ClosedByServer());
    for (auto& c : newer)
        EXPECT_FALSE(c->HeardFromServer());
    EXPECT_EQ(s.WaitingMadeRoom(), 6u);
    EXPECT_EQ(s.WholeHeadsWaiting(), 1u);
    server.Release();
    EXPECT_EQ(whole.ReadStatus(), 200);
    EXPECT_NE(whole.Received().find("\r\n\r\nhi"), std::string::npos) << whole.Received();
    ASSERT_TRUE(progressing.Send("\r\n\r\n"));
    EXPECT_EQ(progressing.ReadStatus(), 200);
}

// How the room ranks its guests' progress when one must go: a guest whose first bytes may still
// be on their way is not put below those that sent a byte long ago; silence still ranks below a
// byte over the same time, and falls as it ages.
TEST(GuardedHttpGiveWayTest, GuestRateRanksSilenceByAge) {
    using std::chrono::milliseconds;
    struct Row {
        const char* what;
        size_t lowBytes;
        int lowMs;
        size_t highBytes;
        int highMs;
    };
    const Row rows[] = {
        {"one byte a second ago below nothing read yet", 1, 1000, 0, 0},
        {"one byte a second ago below nothing 2 ms after the accept", 1, 1000, 0, 2},
        {"silent a second below one byte in a second", 0, 1000, 1, 1000},
        {"silent 10 s below silent 1 s", 0, 10000, 0, 1000},
        {"one byte in 10 s below 200 bytes in 10 s", 1, 10000, 200, 10000},
        {"a whole minute's drip of 60 bytes below a byte just now", 60, 60000, 1, 5},
    };
    for (const Row& row : rows) {
        EXPECT_LT(GuestRate(row.lowBytes, milliseconds(row.lowMs)), GuestRate(row.highBytes, milliseconds(row.highMs)))
            << row.what;
    }
}

// Which of two guests goes first when one must: an older guest before a young one whatever
// their rates, then the lower rate, then the one that came first; never both ways.
TEST(GuardedHttpGiveWayTest, ClosedBeforeRanksAgeThenRateThenArrival) {
    struct Row {
        const char* what;
        GuestStanding first;
        GuestStanding then;
    };
    const Row rows[] = {
        {"older before young, though its rate is higher", {false, 900.0, 7}, {true, 1.0, 3}},
        {"the lower rate among the older", {false, 1.0, 9}, {false, 2.0, 4}},
        {"the lower rate among the young", {true, 0.5, 9}, {true, 3.0, 4}},
        {"the one that came first at the same rate", {false, 2.0, 4}, {false, 2.0, 9}},
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(ClosedBefore(row.first, row.then)) << row.what;
        EXPECT_FALSE(ClosedBefore(row.then, row.first)) << row.what;
    }
    const GuestStanding same{false, 2.0, 4};
    EXPECT_FALSE(ClosedBefore(same, same));
}

}  // namespace
}  // namespace http
}  // namespace devcloud
