// The HTTP server under devcloud's REST API and media server, in-process on a free loopback
// port: byte ranges, bodies refused before they are read, read time-outs, the connection limit
// and TLS.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <LoopbackSocket.h>
#include <RawHttpConnection.h>
#include <openssl/ssl.h>

#include <atomic>

#include "ByteRanges.h"
#include "RawTlsConnection.h"
#include "FileAnswer.h"
#include "GuardedHttpServer.h"
#include "GuardedTestServer.h"
#include "WorkerPool.h"

namespace devcloud {
namespace http {
namespace {

using rawhttp::RawHttpConnection;

struct RangeCase {
    const char* name;
    std::string header;
    size_t size;
    int status;
    std::vector<std::pair<size_t, size_t>> ranges;  // offset, length
};

TEST(ByteRangesTest, PlansWholeFilesMergedRangesAndRefusals) {
    std::string many = "bytes=";
    for (int i = 0; i < 200; ++i)
        many += (i ? "," : "") + std::to_string(i * 10) + "-" + std::to_string(i * 10 + 4);
    const RangeCase cases[] = {
        {"no header", "", 100, 200, {}},
        {"one range", "bytes=0-9", 100, 206, {{0, 10}}},
        {"open end", "bytes=90-", 100, 206, {{90, 10}}},
        {"suffix", "bytes=-10", 100, 206, {{90, 10}}},
        {"suffix longer than the file", "bytes=-500", 100, 206, {{0, 100}}},
        {"end beyond the file", "bytes=50-999999", 100, 206, {{50, 50}}},
        {"overlapping ranges merge", "bytes=0-59,50-79", 100, 206, {{0, 80}}},
        {"touching ranges merge", "bytes=0-9,10-19", 100, 206, {{0, 20}}},
        {"the same range twice", "bytes=5-9, 5-9", 100, 206, {{5, 5}}},
        {"disjoint ranges, sorted", "bytes=40-49, 0-9,20-29", 100, 206, {{0, 10}, {20, 10}, {40, 10}}},
        {"eight ranges", "bytes=0-0,2-2,4-4,6-6,8-8,10-10,12-12,14-14", 100, 206,
         {{0, 1}, {2, 1}, {4, 1}, {6, 1}, {8, 1}, {10, 1}, {12, 1}, {14, 1}}},
        {"nine ranges: the whole file", "bytes=0-0,2-2,4-4,6-6,8-8,10-10,12-12,14-14,16-16", 100, 200, {}},
        {"two hundred ranges: the whole file", many, 5000, 200, {}},
        {"start beyond the end", "bytes=100-", 100, 416, {}},
        {"empty suffix", "bytes=-0", 100, 416, {}},
        {"one satisfiable of two", "bytes=200-300,10-19", 100, 206, {{10, 10}}},
        {"last before first", "bytes=5-2", 100, 416, {}},
        {"another unit", "items=0-1", 100, 416, {}},
        {"not numbers", "bytes=a-b", 100, 416, {}},
        {"no dash", "bytes=5", 100, 416, {}},
        {"empty file", "bytes=0-1", 0, 416, {}},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RangePlan plan = PlanRanges(c.header, c.size);
        EXPECT_EQ(plan.status, c.status);
        std::vector<std::pair<size_t, size_t>> ranges;
        for (const ByteRange& r : plan.ranges)
            ranges.emplace_back(r.offset, r.length);
        EXPECT_EQ(ranges, c.ranges);
    }
}

TEST(ByteRangesTest, MultipartBodyHoldsEachRangeOnce) {
    const std::string data = "0123456789abcdefghij";
    const std::string body = MultipartRanges(data, {{2, 3}, {10, 4}}, "text/plain", "B");
    EXPECT_EQ(body,
              "--B\r\nContent-Type: text/plain\r\nContent-Range: bytes 2-4/20\r\n\r\n234\r\n"
              "--B\r\nContent-Type: text/plain\r\nContent-Range: bytes 10-13/20\r\n\r\nabcd\r\n"
              "--B--\r\n");
    EXPECT_NE(NewBoundary(), NewBoundary());
}

// Drives a response's content provider as the server would: the pieces it writes, in order.
std::vector<std::string> ProvidedPieces(const httplib::Response& res) {
    std::vector<std::string> pieces;
    httplib::DataSink sink;
    sink.write = [&](const char* data, size_t length) {
        pieces.emplace_back(data, length);
        return true;
    };
    sink.is_writable = [] { return true; };
    size_t offset = 0;
    while (res.content_provider_ && offset < res.content_length_) {
        const size_t before = pieces.size();
        if (!res.content_provider_(offset, res.content_length_ - offset, sink) || pieces.size() == before)
            break;
        for (size_t i = before; i < pieces.size(); ++i)
            offset += pieces[i].size();
    }
    return pieces;
}

// A file answer reads the file as the answer goes out: no answer holds the file, or its ranges,
// in memory; each piece is at most one chunk, also for several ranges that together cover all
// but one byte of the file. The pieces make the body a whole answer would have.
TEST(FileAnswerTest, RangesAreReadFromTheFileAsTheyAreSent) {
    const std::string path = ::testing::TempDir() + "/file-answer-" + std::to_string(::getpid()) + ".bin";
    std::string data(1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    struct Case {
        const char* range;
        int status;
        std::vector<ByteRange> ranges;  // for 206
    };
    const size_t size = data.size();
    const Case cases[] = {
        {"", 200, {}},
        {"bytes=1000-300000", 206, {{1000, 299001}}},
        {"bytes=0-0,2-", 206, {{0, 1}, {2, size - 2}}},
        {"bytes=0-99,5000-5099,-100", 206, {{0, 100}, {5000, 100}, {size - 100, 100}}},
        {"bytes=99999999-", 416, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        httplib::Request req;
        if (*c.range)
            req.set_header("Range", c.range);
        httplib::Response res;
        ASSERT_TRUE(AnswerWithFile(req, res, path, "video/mp4"));
        EXPECT_EQ(res.status, c.status);
        EXPECT_TRUE(res.body.empty());
        const std::vector<std::string> pieces = ProvidedPieces(res);
        std::string body;
        for (const std::string& piece : pieces) {
            EXPECT_LE(piece.size(), kFileChunkBytes);
            body += piece;
        }
        if (c.status == 200) {
            EXPECT_EQ(body, data);
        } else if (c.ranges.size() == 1) {
            EXPECT_EQ(body, data.substr(c.ranges[0].offset, c.ranges[0].length));
        } else if (c.status == 206) {
            const std::string type = res.get_header_value("Content-Type");
            const std::string prefix = "multipart/byteranges; boundary=";
            ASSERT_EQ(type.rfind(prefix, 0), 0u);
            EXPECT_EQ(body, MultipartRanges(data, c.ranges, "video/mp4", type.substr(prefix.size())));
            EXPECT_EQ(body.size(), res.content_length_);
        } else {
            EXPECT_EQ(res.content_length_, 0u);
        }
    }
    httplib::Response missing;
    EXPECT_FALSE(AnswerWithFile(httplib::Request(), missing, path + ".none", "video/mp4"));
    std::remove(path.c_str());
}

// Every task queued runs, at most as many at once as the pool has threads; Shutdown may come
// twice.
TEST(WorkerPoolTest, RunsEveryTaskOnItsThreads) {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int most = 0;
    int done = 0;
    bool release = false;
    WorkerPool pool(3);
    for (int i = 0; i < 10; ++i) {
        pool.Post([&] {
            std::unique_lock<std::mutex> lock(mutex);
            most = std::max(most, ++running);
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
            --running;
            ++done;
        });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return running == 3; }));
        release = true;
        changed.notify_all();
    }
    pool.Shutdown();
    pool.Shutdown();
    EXPECT_EQ(most, 3);
    EXPECT_EQ(done, 10);
}

// Bodies the route does not take are refused before they are read: a missing key (401), a
// declared length over the route's limit (413), a body without a length on a route that reads
// whole bodies (411). The server reads the head and at most what it drains before closing,
// not the 384 MiB the client would send.
TEST(GuardedHttpServerTest, RefusesBodiesBeforeReadingThem) {
    GuardedServer server(Settings(16, 10000, 10000));
    struct Case {
        const char* name;
        std::string head;
        int status;
    };
    const size_t kUpload = size_t{384} * 1024 * 1024;
    const Case cases[] = {
        {"no key", PostHead("/secret", std::to_string(kUpload)), 401},
        {"wrong key", PostHead("/secret", std::to_string(kUpload), "X-Key: nope\r\n"), 401},
        {"declared length over the limit", PostHead("/echo", std::to_string(kUpload)), 413},
        {"keyed, over the limit", PostHead("/secret", std::to_string(kUpload), "X-Key: k\r\n"), 413},
        {"no length", PostHead("/echo", "", "Transfer-Encoding: chunked\r\n"), 411},
        {"length not a number", PostHead("/echo", "12x"), 400},
        {"a body where none is taken", "GET /hello HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(kUpload) +
                                           "\r\n\r\n",
         413},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long long before = server.Server().BytesRead();
        const rawhttp::Refusal refusal = rawhttp::UploadOnce(server.Port(), c.head, kUpload);
        EXPECT_EQ(refusal.status, c.status);
        EXPECT_TRUE(refusal.closedByServer);
        EXPECT_LT(refusal.sent, kUpload);
        // The head, what came with it in one read, and what was drained before closing.
        ASSERT_TRUE(server.WaitUntilNoConnection());
        EXPECT_LE(server.Server().BytesRead() - before,
                  static_cast<long long>(c.head.size() + 16 * 1024 + 256 * 1024));
    }
    // What the routes take goes through.
    httplib::Client client("127.0.0.1", server.Port());
    httplib::Result echo = client.Post("/secret", {{"X-Key", "k"}}, std::string(1000, 'e'), "text/plain");
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->status, 200);
    EXPECT_EQ(echo->body.size(), 1000u);
}

// A streamed body is read as it comes, up to the route's own limit; beyond it the route answers
// 413 and the rest is never read.
TEST(GuardedHttpServerTest, StreamedBodyStopsAtItsLimit) {
    GuardedServer server(Settings(16, 10000, 10000));
    httplib::Client client("127.0.0.1", server.Port());
    httplib::Result within = client.Post(
        "/stream",
        [](size_t, httplib::DataSink& sink) {
            const std::string piece(1000, 's');
            for (int i = 0; i < 4; ++i)
                sink.write(piece.data(), piece.size());
            sink.done();
            return true;
        },
        "application/octet-stream");
    ASSERT_TRUE(within);
    EXPECT_EQ(within->status, 200);
    EXPECT_EQ(within->body, "4000");

    const long long before = server.Server().BytesRead();
    const size_t kUpload = size_t{64} * 1024 * 1024;
    const std::string head = PostHead("/stream", "", "Transfer-Encoding: chunked\r\n") + "4000000\r\n";
    RawHttpConnection connection(server.Port());
    size_t sent = 0;
    EXPECT_EQ(connection.Upload(head, kUpload, &sent), 413);
    EXPECT_LT(sent, kUpload);
    EXPECT_TRUE(connection.ClosedByServer());
    ASSERT_TRUE(server.WaitUntilNoConnection());
    EXPECT_LE(server.Server().BytesRead() - before,
              static_cast<long long>(head.size() + GuardedServer::kStreamLimit + 16 * 1024 + 256 * 1024));
}

// Clients that send their request head too slowly, or stop in the middle of a body, are closed
// by the server; so is a connection that never sends anything.
TEST(GuardedHttpServerTest, SlowHeadsAndStalledBodiesAreClosed) {
    GuardedServer server(Settings(16, 300, 300));
    {
        RawHttpConnection silent(server.Port());
        EXPECT_TRUE(silent.ClosedByServer());
    }
    {
        RawHttpConnection trickle(server.Port());
        const std::string head = "GET /hello HTTP/1.1\r\nHost: x\r\nX-Filler: " + std::string(400, 'f') + "\r\n\r\n";
        size_t at = 0;
        while (at < head.size() && trickle.Send(head.substr(at, 1))) {
            ++at;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_LT(at, head.size()) << "the whole head went out: the server never closed";
        EXPECT_TRUE(trickle.ClosedByServer());
        EXPECT_EQ(trickle.Received().find("hi"), std::string::npos);
    }
    {
        RawHttpConnection stalled(server.Port());
        ASSERT_TRUE(stalled.Send(PostHead("/echo", "1000") + std::string(10, 'b')));
        EXPECT_TRUE(stalled.ClosedByServer());
        EXPECT_EQ(stalled.Received().find("HTTP/1.1 200"), std::string::npos);
    }
    EXPECT_TRUE(server.Hello());
}

// Slow clients never keep a prompt one out: a connection whose head has not come whole holds
// no place, however many there are, so prompt requests are served beside them while they wait.
// Only when every place reads a body or answers is a newcomer refused (503), once it has
// waited its grace (here 0.1 s) from its accept.
TEST(GuardedHttpServerTest, SlowClientsNeverKeepAPromptOneOut) {
    GuardSettings settings = Settings(4, 60000, 60000);
    settings.headGraceMs = 100;
    GuardedServer server(settings);
    std::vector<std::unique_ptr<RawHttpConnection>> slow;
    for (int i = 0; i < 12; ++i) {
        slow.push_back(std::make_unique<RawHttpConnection>(server.Port()));
        ASSERT_TRUE(slow.back()->Send("GET /hello HTTP/1.1\r\nHo"));
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(server.Hello()) << i;
    // They wait, without a place, none pushed out or refused.
    ASSERT_TRUE(Eventually([&] { return server.Server().WaitingConnections() >= 12; }));
    EXPECT_EQ(server.Server().PushedOutConnections() + server.Server().RefusedConnections(), 0u);
    EXPECT_LE(server.Server().OpenConnections(), 4u);
    slow.clear();
    // The next round starts once the server has noticed every close (on a loaded machine that
    // can take a while); until then a closed slow head may still hold a place.
    ASSERT_TRUE(server.WaitUntilNoConnection());

    // Bodies may hold three of the four places; a handler at work holds the fourth.
    std::vector<std::unique_ptr<RawHttpConnection>> busy;
    for (unsigned i = 0; i < 3; ++i) {
        busy.push_back(std::make_unique<RawHttpConnection>(server.Port()));
        ASSERT_TRUE(busy.back()->Send(PostHead("/echo", "1000") + "partial"));
        size_t busyNow = 0;
        ASSERT_TRUE(Eventually([&] { return (busyNow = server.Server().BusyConnections()) == i + 1; })) << busyNow;
    }
    RawHttpConnection working(server.Port());
    ASSERT_TRUE(working.Send("GET /held HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_TRUE(server.WaitUntilHolding(1));
    // Bodies and the handler hold every place; a newcomer waits for nothing and gets 503.
    RawHttpConnection newcomer(server.Port());
    ASSERT_TRUE(newcomer.Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(newcomer.ReadStatus(), 503);
    EXPECT_GE(server.Server().RefusedConnections(), 1u);
    // A body that completes frees its place.
    ASSERT_TRUE(busy[0]->Send(std::string(1000 - 7, 'b')));
    EXPECT_EQ(busy[0]->ReadStatus(), 200);
}

// Settings in which only the body's total deadline can end a slow body (the progress rule
// asks for one byte a minute).
GuardSettings PacedBodies(size_t maxConnections, int graceMs, size_t minBytesPerSecond) {
    GuardSettings s = Settings(maxConnections, 10000, 60000);
    s.timeouts.bodyBytes = 1;
    s.timeouts.bodyGraceMs = graceMs;
    s.timeouts.bodyMinBytesPerSecond = minBytesPerSecond;
    return s;
}

// A body that keeps the progress rule but comes too slowly for its size is cut at its total
// deadline (here 0.2 s + 1000 bytes at 1000 bytes/s): the client, sending 10 bytes every
// 50 ms, never gets its 1000 bytes through, nor an answer.
TEST(GuardedHttpServerTest, SlowBodyIsCutAtItsTotalDeadline) {
    GuardedServer server(PacedBodies(16, 200, 1000));
    RawHttpConnection trickle(server.Port());
    ASSERT_TRUE(trickle.Send(PostHead("/echo", "1000")));
    size_t sent = 0;
    while (sent < 1000 && trickle.Send(std::string(10, 'b'))) {
        sent += 10;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_LT(sent, 1000u) << "the whole body went out: the server never cut it";
    EXPECT_TRUE(trickle.ClosedByServer());
    EXPECT_EQ(trickle.Received().find("HTTP/1.1 200"), std::string::npos);
    // A body that comes at once is read as before.
    httplib::Client client("127.0.0.1", server.Port());
    httplib::Result echo = client.Post("/echo", std::string(1000, 'e'), "text/plain");
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->status, 200);
}

// With every place taken, a newcomer takes the place of a body behind its pace (7 bytes after
// 0.1 s + 0.07 s at 100 bytes/s), not of a handler at work nor of a body at pace (500 bytes:
// behind only after 5.1 s, and even then faster than the other); when every place runs a
// handler, a newcomer gets 503.
TEST(GuardedHttpServerTest, SlowestBodyGivesWayWhenEveryPlaceIsTaken) {
    GuardedServer server(PacedBodies(3, 100, 100));
    RawHttpConnection working(server.Port());
    ASSERT_TRUE(working.Send("GET /held HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_TRUE(server.WaitUntilHolding(1));
    RawHttpConnection half(server.Port());
    ASSERT_TRUE(half.Send(PostHead("/echo", "1000") + std::string(500, 'h')));
    ASSERT_TRUE(Eventually([&] { return server.Server().BusyConnections() >= 2; }));
    RawHttpConnection barely(server.Port());
    ASSERT_TRUE(barely.Send(PostHead("/echo", "1000") + "partial"));
    size_t busyNow = 0;
    ASSERT_TRUE(Eventually([&] { return (busyNow = server.Server().BusyConnections()) == 3; })) << busyNow;

    // Within its first 170 ms the slow body is not behind yet: a newcomer may be refused until
    // then, not for long after.
    bool answered = false;
    for (int attempt = 0; attempt < 300 && !answered; ++attempt) {
        answered = server.Hello();
        if (!answered)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(answered);
    EXPECT_TRUE(barely.ClosedByServer());
    EXPECT_EQ(barely.Received().find("HTTP/1.1 200"), std::string::npos);
    ASSERT_TRUE(half.Send(std::string(500, 'h')));
    EXPECT_EQ(half.ReadStatus(), 200);
    server.Release();
    EXPECT_EQ(working.ReadStatus(), 200);
}

TEST(GuardedHttpServerTest, EveryPlaceAtWorkRefusesANewcomer) {
    GuardedServer server(PacedBodies(3, 100, 100));
    std::vector<std::unique_ptr<RawHttpConnection>> working;
    for (int i = 0; i < 3; ++i) {
        working.push_back(std::make_unique<RawHttpConnection>(server.Port()));
        ASSERT_TRUE(working.back()->Send("GET /held HTTP/1.1\r\nHost: x\r\n\r\n"));
        ASSERT_TRUE(server.WaitUntilHolding(i + 1));
    }
    RawHttpConnection newcomer(server.Port());
    ASSERT_TRUE(newcomer.Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(newcomer.ReadStatus(), 503);
    server.Release();
    for (auto& w : working)
        EXPECT_EQ(w->ReadStatus(), 200);
}

// Framing two readers could take differently is refused with 400 and the connection closed;
// a body on a method that takes none is refused (413) rather than read as the next request;
// a request with both a length and chunked coding is read as chunked and the connection
// closed after its answer. Each connection gets exactly one answer.
TEST(GuardedHttpServerTest, AmbiguousFramingIsRefused) {
    GuardedServer server(Settings(16, 10000, 10000));
    struct Case {
        const char* name;
        std::string request;
        int status;
        bool closes;
    };
    const std::string post = "POST /echo HTTP/1.1\r\nHost: x\r\n";
    const std::string chunkedBody = "5\r\nhello\r\n0\r\n\r\n";
    const Case cases[] = {
        {"two lengths", post + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", 400, true},
        {"a list of two lengths", post + "Content-Length: 5, 6\r\n\r\nhello!", 400, true},
        {"space before the colon of a length", post + "Content-Length : 5\r\n\r\nhello", 400, true},
        {"space before the colon of a coding", post + "Transfer-Encoding : chunked\r\n\r\n" + chunkedBody,
         400, true},
        {"coding identity", post + "Transfer-Encoding: identity\r\nContent-Length: 5\r\n\r\nhello", 400,
         true},
        {"coding xchunked", post + "Transfer-Encoding: xchunked\r\n\r\n" + chunkedBody, 400, true},
        {"two codings in a list", post + "Transfer-Encoding: chunked, identity\r\n\r\n" + chunkedBody, 400,
         true},
        {"two coding headers",
         post + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n" + chunkedBody, 400, true},
        {"a body on GET",
         "GET /hello HTTP/1.1\r\nHost: x\r\nContent-Length: 32\r\n\r\nGET /hello HTTP/1.1\r\nHost: x\r\n\r\n",
         413, true},
        {"a chunked body on GET",
         "GET /hello HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + chunkedBody, 413, true},
        {"length and coding",
         "POST /stream HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n" +
             chunkedBody,
         200, true},
        {"the same length twice", post + "Content-Length: 5\r\nContent-Length: 5\r\n\r\nhello", 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpConnection connection(server.Port());
        ASSERT_TRUE(connection.Send(c.request));
        EXPECT_EQ(connection.ReadStatus(), c.status);
        EXPECT_EQ(connection.Received().find("Connection: close") != std::string::npos, c.closes);
        EXPECT_TRUE(connection.ClosedByServer());  // at once, or after the idle time-out
        const std::string& all = connection.Received();
        size_t answers = 0;
        for (size_t at = all.find("HTTP/1.1 "); at != std::string::npos; at = all.find("HTTP/1.1 ", at + 1))
            ++answers;
        EXPECT_EQ(answers, 1u);
    }
}

// A request head that is not understood (400) or too long (414) gets one answer and the
// connection closes: the lines after it are never served as requests of their own.
TEST(GuardedHttpServerTest, BadRequestHeadClosesTheConnection) {
    GuardedServer server(Settings(16, 10000, 10000));
    struct Case {
        const char* name;
        std::string request;
        int status;
    };
    const std::string next = "GET /hello HTTP/1.1\r\nHost: x\r\n\r\n";
    const Case cases[] = {
        {"unknown method, header lines after it", "GETX / HTTP/1.1\r\nX-A: 1\r\n" + next, 400},
        {"no version", "GET /hello\r\n\r\n" + next, 400},
        {"request line too long", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n" + next, 414},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpConnection connection(server.Port());
        ASSERT_TRUE(connection.Send(c.request));
        EXPECT_EQ(connection.ReadStatus(), c.status);
        EXPECT_TRUE(connection.ClosedByServer());
        const std::string& all = connection.Received();
        size_t answers = 0;
        for (size_t at = all.find("HTTP/1.1 "); at != std::string::npos; at = all.find("HTTP/1.1 ", at + 1))
            ++answers;
        EXPECT_EQ(answers, 1u) << all;
        EXPECT_EQ(all.find("hi"), std::string::npos) << all;
    }
    EXPECT_TRUE(server.Hello());
}

// Bodies hold only part of the places (here two of six): a third body that would have to wait
// for its bytes is answered 503 before it is read and closed, while a body that came whole
// with its head, and requests without one, are still served. A finished body frees its place.
TEST(GuardedHttpServerTest, BodiesHoldOnlyPartOfThePlaces) {
    GuardSettings settings = Settings(6, 60000, 60000);
    settings.maxBodies = 2;
    GuardedServer server(settings);
    auto waitForBodies = [&](size_t n) { return Eventually([&] { return server.Server().ReadingBodies() == n; }); };
    std::vector<std::unique_ptr<RawHttpConnection>> bodies;
    for (size_t i = 0; i < 2; ++i) {
        bodies.push_back(std::make_unique<RawHttpConnection>(server.Port()));
        ASSERT_TRUE(bodies.back()->Send(PostHead("/echo", "1000") + "partial"));
        ASSERT_TRUE(waitForBodies(i + 1));
    }
    RawHttpConnection third(server.Port());
    ASSERT_TRUE(third.Send(PostHead("/echo", "1000") + "partial"));
    EXPECT_EQ(third.ReadStatus(), 503);
    EXPECT_TRUE(third.ClosedByServer());
    EXPECT_EQ(server.Server().ReadingBodies(), 2u);

    RawHttpConnection whole(server.Port());
    ASSERT_TRUE(whole.Send(PostHead("/echo", "5") + "hello"));
    EXPECT_EQ(whole.ReadStatus(), 200);
    EXPECT_TRUE(server.Hello());

    ASSERT_TRUE(bodies[0]->Send(std::string(1000 - 7, 'b')));
    EXPECT_EQ(bodies[0]->ReadStatus(), 200);
    ASSERT_TRUE(waitForBodies(1));
    RawHttpConnection next(server.Port());
    ASSERT_TRUE(next.Send(PostHead("/echo", "1000") + "partial"));
    ASSERT_TRUE(waitForBodies(2));
    ASSERT_TRUE(next.Send(std::string(1000 - 7, 'n')));
    EXPECT_EQ(next.ReadStatus(), 200);
}

// TLS: served like plain HTTP; a client that never completes the handshake is closed.
TEST(GuardedHttpServerTest, ServesTlsAndClosesAStalledHandshake) {
    std::string error;
    SSL_CTX* tls = GuardedHttpServer::NewTlsContext(std::string(DEVCLOUD_CERT_DIR) + "/server.pem",
                                                    std::string(DEVCLOUD_CERT_DIR) + "/server.key", &error);
    ASSERT_NE(tls, nullptr) << error;
    // The head time-out bounds the handshake too: long enough for a real handshake on a loaded
    // machine, short enough that the stalled one is closed well within the read limit.
    GuardedServer server(Settings(16, 5000, 5000), tls);
    httplib::SSLClient client("127.0.0.1", server.Port());
    client.set_ca_cert_path((std::string(DEVCLOUD_CERT_DIR) + "/ca.pem").c_str());
    client.enable_server_certificate_verification(true);
    httplib::Result hello = client.Get("/hello");
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->body, "hi");
    RawHttpConnection stalled(server.Port());
    ASSERT_TRUE(stalled.Send("\x16\x03\x01"));
    EXPECT_TRUE(stalled.ClosedByServer());
    EXPECT_EQ(GuardedHttpServer::NewTlsContext("/nonexistent.pem", "/nonexistent.key", &error), nullptr);
    EXPECT_NE(error, "");
}

// Untrusted bodies hold only part of the body places (here two of four): a third untrusted body
// that would have to wait for its bytes is answered 503, while other bodies still take the
// places left.
TEST(GuardedHttpServerTest, UntrustedBodiesLeavePlacesForTheOthers) {
    GuardSettings settings = Settings(8, 60000, 60000);
    settings.maxBodies = 4;
    settings.maxUntrustedBodies = 2;
    GuardedServer server(settings);
    auto waitForBodies = [&](size_t n) { return Eventually([&] { return server.Server().ReadingBodies() == n; }); };
    std::vector<std::unique_ptr<RawHttpConnection>> open;
    for (size_t i = 0; i < 2; ++i) {
        open.push_back(std::make_unique<RawHttpConnection>(server.Port()));
        ASSERT_TRUE(open.back()->Send(PostHead("/open", "1000") + "partial"));
        ASSERT_TRUE(waitForBodies(i + 1));
    }
    RawHttpConnection thirdOpen(server.Port());
    ASSERT_TRUE(thirdOpen.Send(PostHead("/open", "1000") + "partial"));
    EXPECT_EQ(thirdOpen.ReadStatus(), 503);
    EXPECT_TRUE(thirdOpen.ClosedByServer());
    // A small body sent right after its head, with no place left for it, waits in the
    // connection's buffer for its bytes and is served: an ordinary client's second write.
    {
        RawHttpConnection split(server.Port());
        ASSERT_TRUE(split.Send(PostHead("/open", "5")));
        ASSERT_TRUE(split.Send("hello"));
        EXPECT_EQ(split.ReadStatus(), 200);
        EXPECT_NE(split.Received().find("hello"), std::string::npos);
    }
    EXPECT_GE(server.Server().BusyBodies(), 1u);

    std::vector<std::unique_ptr<RawHttpConnection>> trusted;
    for (size_t i = 0; i < 2; ++i) {
        trusted.push_back(std::make_unique<RawHttpConnection>(server.Port()));
        ASSERT_TRUE(trusted.back()->Send(PostHead("/echo", "1000") + "partial"));
        ASSERT_TRUE(waitForBodies(3 + i));
    }
    for (auto& t : trusted) {
        ASSERT_TRUE(t->Send(std::string(1000 - 7, 't')));
        EXPECT_EQ(t->ReadStatus(), 200);
    }
    // A finished untrusted body frees its place for the next.
    ASSERT_TRUE(open[0]->Send(std::string(1000 - 7, 'o')));
    EXPECT_EQ(open[0]->ReadStatus(), 200);
    ASSERT_TRUE(waitForBodies(1));
    RawHttpConnection nextOpen(server.Port());
    ASSERT_TRUE(nextOpen.Send(PostHead("/open", "1000") + "partial"));
    ASSERT_TRUE(waitForBodies(2));
    ASSERT_TRUE(nextOpen.Send(std::string(1000 - 7, 'n')));
    EXPECT_EQ(nextOpen.ReadStatus(), 200);
}

// The suite a TLS 1.2 handshake offering only `suite` settles on with the server on port; ""
// when the server refuses it. The client accepts any certificate: only the suite is looked at.
std::string Tls12Suite(int port, const std::string& suite) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (ctx == nullptr)
        return "(no client context)";
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    // Level 0: the client itself would offer the old suites, so that the server decides.
    if (SSL_CTX_set_cipher_list(ctx, (suite + ":@SECLEVEL=0").c_str()) != 1) {
        SSL_CTX_free(ctx);
        return "(the client knows no " + suite + ")";
    }
    rawhttp::LoopbackSocket socket(port);
    SSL* ssl = SSL_new(ctx);
    std::string settled;
    if (ssl != nullptr && socket.Connected() && SSL_set_fd(ssl, socket.Fd()) == 1 && SSL_connect(ssl) == 1)
        settled = SSL_get_cipher_name(ssl);
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    return settled;
}

// TLS 1.2 only with forward-secret AEAD suites: no RSA key exchange, no CBC, no SHA-1 MAC.
TEST(GuardedHttpServerTest, Tls12TakesOnlyForwardSecretAeadSuites) {
    std::string error;
    SSL_CTX* tls = GuardedHttpServer::NewTlsContext(std::string(DEVCLOUD_CERT_DIR) + "/server.pem",
                                                    std::string(DEVCLOUD_CERT_DIR) + "/server.key", &error);
    ASSERT_NE(tls, nullptr) << error;
    GuardedServer server(Settings(16, 10000, 10000), tls);
    struct Case {
        const char* suite;
        bool taken;
    };
    const Case cases[] = {
        {"AES128-SHA", false},
        {"AES256-SHA256", false},
        {"AES128-GCM-SHA256", false},  // AEAD, but RSA key exchange: no forward secrecy
        {"ECDHE-RSA-AES128-SHA", false},
        {"ECDHE-RSA-AES256-SHA384", false},
        {"DHE-RSA-AES128-GCM-SHA256", false},
        {"ECDHE-RSA-AES128-GCM-SHA256", true},
        {"ECDHE-RSA-AES256-GCM-SHA384", true},
        {"ECDHE-RSA-CHACHA20-POLY1305", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tls12Suite(server.Port(), c.suite), c.taken ? c.suite : "") << c.suite;
    }
}


}  // namespace
}  // namespace http
}  // namespace devcloud
