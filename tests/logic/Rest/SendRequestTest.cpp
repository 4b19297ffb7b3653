/*
 * Drives ZRLogic::SendRequest against an HTTP server running inside the test and checks two
 * things: the integer result and the lines written to the log. The fixture starts a server and a
 * client for each test; a test typically opens a LogCapture, sets the server's answer, runs Call
 * and then searches the captured lines. The log is one object shared by the whole process, so the
 * capture has to exist before the call it observes. An answer set with Reply stays in force for
 * later calls until another one replaces it.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <RestTestServer.h>
#include <vtl/DPrintLog.h>

#include "ZRLogicCommon.h"

namespace {

using tamrixtest::AnswerText;
using tamrixtest::RestTestServer;

struct Line {
    int level;
    std::string text;
};

// Captures the log lines of the test at a chosen level; restores the log afterwards.
class LogCapture {
public:
    // The old level is read in the initialiser, before SetLevel overwrites it, so the destructor
    // has the right value to put back.
    explicit LogCapture(int level) : m_oldLevel(vtl::DPrintLog::instance()->GetLevel()) {
        vtl::DPrintLog::instance()->SetLevel(level);
        // The sink keeps a pointer to this object and may run on several threads at once, hence
        // the lock around m_lines.
        vtl::DPrintLog::instance()->SetCaptureSink([this](int lineLevel, const std::string& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back({lineLevel, line});
        });
    }
    ~LogCapture() {
        // The sink is removed in the destructor body, while m_mutex and m_lines still exist; a
        // line logged later must not reach them.
        vtl::DPrintLog::instance()->SetCaptureSink(nullptr);
        vtl::DPrintLog::instance()->SetLevel(m_oldLevel);
    }
    // Hands out a copy made under the lock, so a caller can walk the lines while other threads go
    // on logging.
    std::vector<Line> Lines() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    // Filters the copy from Lines() and keeps log order. It takes no lock itself: std::mutex is
    // not recursive, so holding it while calling Lines() would deadlock.
    std::vector<Line> With(const std::string& part) const {
        std::vector<Line> found;
        for (const Line& line : Lines()) {
            if (line.text.find(part) != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }

private:
    int m_oldLevel;
    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
};

class SendRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here skips the test body, but gtest still runs TearDown, with
        // m_client at its initial 0.
        ASSERT_GT(m_server.Port(), 0);
        m_client = tamrix_client_create("127.0.0.1", m_server.Port(), false);
        ASSERT_NE(m_client, 0u);
    }
    void TearDown() override { tamrix_client_destroy(m_client); }

    // One DeviceOperating call (its answer carries a free text), released afterwards.
    int Call(tamrix_client_handle client, int timeout = 5, bool newCodes = true) {
        auto* request = tamrix_api_init_smbDevice_DeviceOperatingRequest();
        auto* response = tamrix_api_init_smbDevice_DeviceOperatingResponse();
        request->operation = const_string_new("MOVE_PTZ");
        request->params = const_string_new(R"({"direction":"up"})");
        // The result is held in a local so that both objects are released whatever SendRequest
        // returned.
        const int result = ZRLogic::SendRequest(client, request, response, timeout, newCodes, false);
        request->header.release(request);
        response->header.release(response);
        return result;
    }

    // An answer body of exactly `size` bytes (no line breaks).
    static std::string AnswerOfSize(size_t size) {
        const std::string head = R"({"code":10000,"message":"","data":{"content":")";
        const std::string tail = R"("}})";
        // The fixed parts take 49 bytes (46 and 3), so size 3896 gets 3847 fill characters. The
        // size must be at least 49: the subtraction is unsigned and would wrap to a huge count.
        return head + std::string(size - head.size() - tail.size(), 'x') + tail;
    }

    RestTestServer m_server;
    tamrix_client_handle m_client = 0;
};

TEST_F(SendRequestTest, EveryFailureGivesOne) {
    // At level 4 the level 2 request traces stay out, so the counts below see failures alone.
    LogCapture log(4);
    // transport error: nobody listens
    int closedPort = 0;
    {
        // The server lives just long enough to get a port number; leaving the block destroys it,
        // and the number then names a port with no listener.
        RestTestServer closed;
        closedPort = closed.Port();
    }
    const tamrix_client_handle refused = tamrix_client_create("127.0.0.1", closedPort, false);
    EXPECT_EQ(Call(refused), 1);
    tamrix_client_destroy(refused);
    // destroyed and null handles
    const tamrix_client_handle gone = tamrix_client_create("127.0.0.1", m_server.Port(), false);
    tamrix_client_destroy(gone);
    EXPECT_EQ(Call(gone), 1);
    EXPECT_EQ(Call(0), 1);
    // One error line for each call so far: the refused connection, the destroyed handle and handle
    // 0.
    EXPECT_EQ(log.With("[RestApi ERR]").size(), 3u);
    EXPECT_EQ(log.With("smbDevice.DeviceOperating failed.").size(), 3u);

    // HTTP 500 carrying the success code
    m_server.Reply(500, AnswerText(10000, "", vtl::Json::Value(vtl::Json::objectValue)));
    // The body's code 10000 would mean 0 on the new table, so a 1 shows that the HTTP status is
    // judged first.
    EXPECT_EQ(Call(m_client), 1);
    const auto http = log.With("failed, code = 500,HTTP status 500");
    ASSERT_EQ(http.size(), 1u);
    EXPECT_EQ(http[0].level, 6);

    // a late answer and no answer at all
    m_server.Delay(3000);
    // The timeout drops from the default 5 to 1, so the call gives up before the delayed answer
    // comes.
    EXPECT_EQ(Call(m_client, 1), 1);
    m_server.Hang();
    EXPECT_EQ(Call(m_client, 1), 1);
    // The full stop matters: three transport failures and two timeouts make 5, while the HTTP 500
    // line reads "failed, code" and is not counted.
    EXPECT_EQ(log.With("failed.").size(), 5u);
}

TEST_F(SendRequestTest, ServerCodesThroughBothTables) {
    LogCapture log(4);
    struct Case {
        int serverCode;
        bool newCodes;
        int result;
        bool errorLine;
    };
    // The two tables disagree on purpose: 1000 gives 1 on the new one and 0 on the old, 10000 the
    // reverse. An unlisted code such as 12345 gives 1 with an error line.
    const Case cases[] = {
        {10000, true, 0, false}, {10003, true, 8, true},  {51000, true, 11, true}, {20010, true, 11, true},
        {1000, true, 1, true},   {1000, false, 0, false}, {10000, false, 1, true}, {9025, false, 5, true},
        {1801, false, 19, true}, {12345, true, 1, true},
    };
    for (const Case& c : cases) {
        // The message repeats the code, so a line left from an earlier case cannot satisfy the
        // check.
        m_server.Reply(200, AnswerText(c.serverCode, "msg-" + std::to_string(c.serverCode),
                                       vtl::Json::Value(vtl::Json::objectValue)));
        // One capture spans all cases and keeps growing, so each case counts the difference: the
        // third starts with 1 line and must end with 2.
        const size_t before = log.Lines().size();
        EXPECT_EQ(Call(m_client, 5, c.newCodes), c.result) << c.serverCode;
        const auto lines = log.Lines();
        ASSERT_EQ(lines.size() - before, c.errorLine ? 1u : 0u) << c.serverCode;
        if (c.errorLine) {
            const std::string expected =
                "failed, error = " + std::to_string(c.serverCode) + ",msg-" + std::to_string(c.serverCode);
            EXPECT_NE(lines.back().text.find(expected), std::string::npos) << lines.back().text;
            EXPECT_EQ(lines.back().level, 6);
        }
    }
}

// Pieces written for a long answer, in order, as they stand in the log.
std::vector<std::string> Pieces(const LogCapture& log) {
    std::vector<std::string> pieces;
    // With keeps log order, so joining the pieces gives back the traced text.
    for (const Line& line : log.With("Too Long Doing[")) {
        // the log writes the piece's surrounding line breaks as "\n"
        const size_t start = line.text.find("Too Long Doing[\\n") + std::string("Too Long Doing[\\n").size();
        // Searching from the end finds the closing mark even if the piece itself holds the same
        // characters.
        const size_t end = line.text.rfind("\\n]");
        pieces.push_back(line.text.substr(start, end - start));
    }
    return pieces;
}

TEST_F(SendRequestTest, TraceOfLongAnswersComesInPieces) {
    struct Case {
        size_t size;
        std::vector<size_t> pieces;
    };
    // The limit is 3896 bytes a piece. 3896 itself is traced whole, 3897 leaves a piece of 1, and
    // 7792 divides evenly with no empty piece after it.
    const Case cases[] = {{3896, {}}, {3897, {3896, 1}}, {7792, {3896, 3896}}, {7793, {3896, 3896, 1}}};
    for (const Case& c : cases) {
        // A fresh capture for each case keeps the earlier pieces out; it is destroyed at the end
        // of the pass, before the next one is made.
        LogCapture log(2);
        const std::string body = AnswerOfSize(c.size);
        m_server.Reply(200, body);
        EXPECT_EQ(Call(m_client), 0);
        const auto info = log.With("[RestApi INFO]");
        const auto pieces = Pieces(log);
        ASSERT_EQ(pieces.size(), c.pieces.size()) << c.size;
        if (c.pieces.empty()) {
            ASSERT_EQ(info.size(), 1u);
            EXPECT_NE(info[0].text.find("res.content[" + body + "]"), std::string::npos);
            EXPECT_NE(info[0].text.find("req.uri[http://127.0.0.1:"), std::string::npos);
            EXPECT_NE(info[0].text.find(R"(req.body[{"appId":"",)"), std::string::npos);
            EXPECT_NE(info[0].text.find("req.sign[***]"), std::string::npos);
            continue;
        }
        // A split answer has one info line before its pieces and one after; the pieces do not
        // carry the info tag.
        ASSERT_EQ(info.size(), 2u);
        EXPECT_NE(info[0].text.find("res.content[Too Long! See next logs start]"), std::string::npos);
        EXPECT_NE(info[1].text.find("res[Too Long End]"), std::string::npos);
        std::string joined;
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].size(), c.pieces[i]) << c.size << " piece " << i;
            joined += pieces[i];
        }
        // Equality with the body shows that no byte is lost, repeated or moved at the cuts.
        EXPECT_EQ(joined, body);
        for (const Line& line : log.Lines()) {
            EXPECT_EQ(line.level, 2);
        }
    }
}

// The cloud chooses how long its answer is: at the verbose level the trace keeps an answer of
// up to 64 KiB whole, and of a longer one its first 64 KiB and its length, so a cloud answering
// megabytes leaves a bounded trace.
TEST_F(SendRequestTest, TraceOfAHugeAnswerKeepsItsStartAndLength) {
    struct Case {
        size_t size;
        bool whole;
    };
    // 65536 is the last size kept whole and 65537 the first one cut; the two large sizes show that
    // the trace stops growing.
    const Case cases[] = {{65536, true}, {65537, false}, {2 * 1024 * 1024, false}, {8 * 1024 * 1024, false}};
    for (const Case& c : cases) {
        LogCapture log(2);
        const std::string body = AnswerOfSize(c.size);
        m_server.Reply(200, body);
        EXPECT_EQ(Call(m_client), 0) << c.size;
        std::string joined;
        for (const std::string& piece : Pieces(log))
            joined += piece;
        // Counts the text of every captured line, including prefixes and marks, not just the
        // answer's bytes.
        size_t chars = 0;
        for (const Line& line : log.Lines())
            chars += line.text.size();
        const auto info = log.With("[RestApi INFO]");
        ASSERT_EQ(info.size(), 2u) << c.size;
        if (c.whole) {
            EXPECT_EQ(joined, body);
            EXPECT_NE(info[1].text.find("res[Too Long End]"), std::string::npos);
        } else {
            EXPECT_EQ(joined, body.substr(0, 65536)) << c.size;
            // The closing line gives the full length, so for 65537 it says 65537 bytes although
            // the pieces hold 65536.
            const std::string said = "res[Too Long End] (" + std::to_string(c.size) + " bytes, cut after 65536)";
            EXPECT_NE(info[1].text.find(said), std::string::npos) << info[1].text;
        }
        // 65536 bytes make 17 pieces (16 of 3896 and one of 3200). The bound of 81920 leaves 16384
        // characters for the prefixes and marks of all lines.
        EXPECT_LT(chars, 80u * 1024u) << c.size;
    }
}

TEST_F(SendRequestTest, LevelFourWritesOnlyFailures) {
    LogCapture log(4);
    // 5000 bytes would be traced in two pieces at level 2; here even that success must leave no
    // line.
    m_server.Reply(200, AnswerOfSize(5000));
    EXPECT_EQ(Call(m_client), 0);
    EXPECT_TRUE(log.Lines().empty());
    m_server.Reply(200, AnswerText(10002, "wrong password", vtl::Json::Value(vtl::Json::objectValue)));
    EXPECT_EQ(Call(m_client), 3);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 6);
    EXPECT_NE(lines[0].text.find("failed, error = 10002,wrong password"), std::string::npos);
    EXPECT_NE(lines[0].text.find("SendRequest"), std::string::npos);
}

TEST_F(SendRequestTest, NullFieldsAreLoggedEmpty) {
    LogCapture log(2);
    EXPECT_EQ(Call(0), 1);
    const auto info = log.With("[RestApi INFO]");
    ASSERT_EQ(info.size(), 1u);
    // Handle 0 still produces a trace line, with empty brackets. The sign is empty too, not the
    // "***" that stands for a signature.
    EXPECT_NE(info[0].text.find("req.uri[], req.body[], req.sign[], res.content[]"), std::string::npos);
}

TEST_F(SendRequestTest, TracesCarryNoSecrets) {
    LogCapture log(2);
    // The first three come back in the answer, the fourth goes out in a request body and the fifth
    // is the client's key.
    const std::vector<std::string> secrets = {"tok-SECRET-1", "sess-SECRET-2", "refresh-SECRET-3",
                                              "pw-SECRET-4", "KEY-SECRET-5"};
    vtl::Json::Value data(vtl::Json::objectValue);
    data["token"] = secrets[0];
    data["sessionId"] = secrets[1];
    data["refreshToken"] = secrets[2];
    data["userId"] = "u-1";
    m_server.Reply(200, AnswerText(10000, "", data));
    tamrix_client_set_auth(m_client, "account\\bob", secrets[4].c_str());

    auto* login = tamrix_api_init_smbAccount_LoginAccountRequest();
    auto* loginAnswer = tamrix_api_init_smbAccount_LoginAccountResponse();
    ASSERT_EQ(ZRLogic::SendRequest(m_client, login, loginAnswer, 5, true, false), 0);
    // The caller still receives the real token; hiding it concerns the log alone.
    EXPECT_STREQ(loginAnswer->token, secrets[0].c_str());
    // Copied before the release below, because the signature belongs to the request object.
    const std::string signature = login->header.signature;
    tamrix_object_release(login);
    tamrix_object_release(loginAnswer);

    auto* pass = tamrix_api_init_SaasTransparentRequest();
    auto* passAnswer = tamrix_api_init_SaasTransparentResponse();
    pass->protocol = const_string_new("POST");
    pass->apiName = const_string_new("account.check");
    // This password sits in JSON text that is itself a field of the request, so it is nested one
    // level deeper than the login's values.
    pass->request = const_string_new((R"({"account":"bob","password":")" + secrets[3] + R"("})").c_str());
    ASSERT_EQ(ZRLogic::SendRequest(m_client, pass, passAnswer, 5, true, false), 0);
    tamrix_object_release(pass);
    tamrix_object_release(passAnswer);

    const auto lines = log.Lines();
    // Both traces must exist, otherwise the search below would pass on an empty log.
    ASSERT_EQ(log.With("[RestApi INFO]").size(), 2u);
    for (const Line& line : lines) {
        for (const std::string& secret : secrets) {
            EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
        }
        // An empty signature would be found in any line, so this check also fails if the request
        // was never signed.
        EXPECT_EQ(line.text.find(signature), std::string::npos) << line.text;
    }
    EXPECT_FALSE(log.With(R"("userId":"u-1")").empty());  // the rest stays readable
}

// An answer that is not UTF-8 fails with 1 on both tables, and its bytes reach no log line.
TEST_F(SendRequestTest, AnswerThatIsNotUtf8GivesOneAndStaysOutOfTheLog) {
    LogCapture log(2);
    // UTF-8 allows neither the byte C0 nor ED followed by A0, so both groups are invalid.
    const std::string bad = "dept-\xc0\xaf-\xed\xa0\x80";
    // Code 10000 would give 0 on the new table if the body were accepted.
    const std::string answer = R"({"code":10000,"message":"ok","data":{"content":")" + bad + R"("}})";
    m_server.Reply(200, answer);
    EXPECT_EQ(Call(m_client, 5, true), 1);
    EXPECT_EQ(Call(m_client, 5, false), 1);
    EXPECT_EQ(log.With("[RestApi ERR]").size(), 2u);
    ASSERT_EQ(log.With("[RestApi INFO]").size(), 2u);
    for (const Line& line : log.Lines()) {
        // "dept-" is the valid start of the bad text, so its absence shows that not even the
        // readable part is logged.
        EXPECT_EQ(line.text.find("dept-"), std::string::npos) << line.text;
    }
}

TEST_F(SendRequestTest, TamrixClientLogWritesAtLevelTwo) {
    LogCapture log(2);
    ZRLogic::TamrixClientLog(3, "hello");
    // A null text still writes a line, which is why two are expected below.
    ZRLogic::TamrixClientLog(1, nullptr);
    const auto lines = log.With("TamrixClientLog level = ");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].text.find("TamrixClientLog level = 3, str = hello"), std::string::npos);
    EXPECT_EQ(lines[0].level, 2);
    // This capture is destroyed first and puts back level 2; the outer one then restores the level
    // from before the test.
    LogCapture quiet(4);
    ZRLogic::TamrixClientLog(3, "hidden");
    EXPECT_TRUE(quiet.Lines().empty());
}

TEST_F(SendRequestTest, SeveralThreadsAtOnce) {
    LogCapture log(2);
    std::vector<std::thread> threads;
    // Each thread adds to its own element, so no lock is needed.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([this, t, &failures] {
            for (int i = 0; i < 10; ++i) {
                failures[static_cast<size_t>(t)] += Call(m_client) != 0;
            }
        });
    }
    for (std::thread& thread : threads) {
        // Joining comes before the counts are read and before the capture goes out of scope.
        thread.join();
    }
    for (int failed : failures) {
        EXPECT_EQ(failed, 0);
    }
    // 4 threads with 10 calls each, one trace line per call.
    EXPECT_EQ(log.With("[RestApi INFO]").size(), 40u);
}

}  // namespace
