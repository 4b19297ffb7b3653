/*
 * Drives the C request calls end to end against a local HTTP server that records what arrives and
 * answers as told. The fixture opens one client on the server's port; tests that need a certain
 * answer set it first, then send and check the return value, the response header and fields, and
 * often the recorded request. The return value tells how the exchange went: an answer that arrives
 * but cannot be read still gives TAMRIX_OK, with code -1 and an error text, while bytes that are
 * not UTF-8 give an error result and leave no content.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <RestTestServer.h>
#include <tamrix/Signature.h>
#include <tamrix/tamrix.h>

namespace {

using tamrixtest::AnswerText;
using tamrixtest::RestTestServer;

// Deleter that lets unique_ptr hold any request or response, so the objects are released even when
// an ASSERT leaves the test early.
template <typename T>
struct Released {
    void operator()(T* object) const { tamrix_object_release(object); }
};
template <typename T>
using Owned = std::unique_ptr<T, Released<T>>;

using ImageRequest = Owned<tamrix_smbAccount_GetImageCodeRequest>;
using ImageResponse = Owned<tamrix_smbAccount_GetImageCodeResponse>;

// The sizes are not zero, so a test that reads the sent body can tell that the fields were really
// written.
ImageRequest NewImageRequest() {
    ImageRequest request(tamrix_api_init_smbAccount_GetImageCodeRequest());
    request->height = 40;
    request->width = 120;
    return request;
}
ImageResponse NewImageResponse() {
    return ImageResponse(tamrix_api_init_smbAccount_GetImageCodeResponse());
}

// Sends without asking for the costs. The empty text is needed: a non-empty one in that place is
// refused as a bad argument, as TransportErrors checks.
int Send(tamrix_client_handle client, void* request, void* response, int timeout = tamrixtest::kRequestSeconds) {
    return tamrix_client_request_with_cost(client, request, response, timeout, nullptr, nullptr, "", false);
}

// Gives each test its own server and client. The server is a member, so it starts before SetUp and
// is still running when TearDown destroys the client.
class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(m_server.Port(), 0);
        m_client = tamrix_client_create("127.0.0.1", m_server.Port(), false);
        // Zero is the handle value that means failure, which is also why the member starts at 0.
        ASSERT_NE(m_client, 0u);
    }
    // Also runs after a test that has already destroyed the client; this relies on a second
    // destroy of the same handle doing nothing.
    void TearDown() override { tamrix_client_destroy(m_client); }

    RestTestServer m_server;
    tamrix_client_handle m_client = 0;
};

TEST_F(ClientTest, SignedRequestCarriesIdentityAndAnswerFields) {
    // These setters take no client handle: the texts are library-wide and stay in force for later
    // tests in the same process. Identity and session belong to one client and are set through its
    // handle.
    tamrix_client_set_client("web", "aa:bb:cc");
    tamrix_client_set_client_version("1.2.3");
    tamrix_client_set_project("Base");
    tamrix_client_set_client_ua_info("pc", "1.2.3", "Debian 12", "Linux", "Debian 12", "aa:bb:cc", "zrbasepc",
                                     "Base", "zh_CN", "V6.0.0", "0");
    tamrix_client_set_client_pushid("push-1");
    const std::string key = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    ASSERT_EQ(tamrix_client_set_auth(m_client, "account\\bob", key.c_str()), 0);
    ASSERT_EQ(tamrix_client_set_sessionid(m_client, "session-9"), 0);
    vtl::Json::Value data(vtl::Json::objectValue);
    data["imageId"] = "img-1";
    data["imageData"] = "iVBORw0KGgo=";
    data["expireSeconds"] = 60;
    m_server.Reply(200, AnswerText(10000, "ok", data));

    ImageRequest request = NewImageRequest();
    ImageResponse response = NewImageResponse();
    // Both costs start at -1, a value the checks below refuse, so passing them proves that the
    // call wrote them.
    int cost = -1;
    int connect = -1;
    ASSERT_EQ(tamrix_client_request_with_cost(m_client, request.get(), response.get(), tamrixtest::kRequestSeconds,
                                              &cost, &connect, "", false),
              TAMRIX_OK);
    EXPECT_GE(cost, 0);
    EXPECT_GE(connect, 0);
    EXPECT_EQ(response->header.http_status, 200);
    EXPECT_EQ(response->header.code, 10000);
    EXPECT_STREQ(response->header.message, "ok");
    EXPECT_EQ(response->header.error, nullptr);
    EXPECT_STREQ(response->imageId, "img-1");
    EXPECT_STREQ(response->imageData, "iVBORw0KGgo=");
    EXPECT_EQ(response->expireSeconds, 60);

    const std::vector<tamrixtest::RecordedRequest> seen = m_server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    const tamrixtest::RecordedRequest& r = seen[0];
    EXPECT_EQ(r.path, "/api/smbAccount/GetImageCode");
    EXPECT_STREQ(
        request->header.uri,
        ("http://127.0.0.1:" + std::to_string(m_server.Port()) + "/api/smbAccount/GetImageCode").c_str());
    // The request object keeps the exact body that was sent, so a caller can compare or log it
    // after the call.
    EXPECT_EQ(r.body, request->header.body);
    vtl::Json::Value body;
    ASSERT_TRUE(vtl::Json::Reader().parse(r.body, body));
    EXPECT_EQ(body["height"].asInt(), 40);
    EXPECT_EQ(body["width"].asInt(), 120);

    std::string identity;
    // The identity travels percent-encoded, so it is decoded before being compared with the text
    // that was set, backslash included.
    ASSERT_TRUE(tamrix::PercentDecode(r.Header(tamrix::kHeaderIdentity), &identity));
    EXPECT_EQ(identity, "account\\bob");
    EXPECT_EQ(r.Header(tamrix::kHeaderSessionId), "session-9");
    EXPECT_EQ(r.Header(tamrix::kHeaderClientType), "web");
    EXPECT_EQ(r.Header(tamrix::kHeaderPushId), "push-1");
    std::string clientId;
    ASSERT_TRUE(tamrix::PercentDecode(r.Header(tamrix::kHeaderClientId), &clientId));
    EXPECT_EQ(clientId, "aa:bb:cc");
    const std::string ua = r.Header(tamrix::kHeaderClientUa);
    // Eleven texts were set and are joined by commas, which makes ten. A raw comma inside a value
    // would raise the count.
    EXPECT_EQ(std::count(ua.begin(), ua.end(), ','), 10);
    EXPECT_EQ(r.Header(tamrix::kHeaderNonce).size(), 32u);
    // Without an Expect header the client does not wait for a "100 Continue" before it sends the
    // body.
    EXPECT_EQ(r.headers.count("Expect"), 0u);
    // The signature is worked out again from what the server received, not from what the client
    // meant to send. A path, timestamp, nonce or body altered after signing would therefore show
    // up as a mismatch.
    const std::string expected = tamrix::SignRequest(key, "POST", r.path, r.Header(tamrix::kHeaderTimestamp),
                                                     r.Header(tamrix::kHeaderNonce), r.body);
    EXPECT_EQ(r.Header(tamrix::kHeaderSignature), expected);
    EXPECT_STREQ(request->header.signature, expected.c_str());
    // The key is for signing only and must not travel: neither a header value nor the body may
    // contain it.
    for (const auto& header : r.headers) {
        EXPECT_EQ(header.second.find(key), std::string::npos) << header.first;
    }
    EXPECT_EQ(r.body.find(key), std::string::npos);
}

TEST_F(ClientTest, TransportErrors) {
    ImageRequest request = NewImageRequest();
    ImageResponse response = NewImageResponse();
    // Even a handle that never named a client leaves an error text in the response, so callers can
    // report the failure from the object.
    EXPECT_EQ(Send(0, request.get(), response.get()), TAMRIX_ERR_HANDLE);
    EXPECT_NE(response->header.error, nullptr);

    const tamrix_client_handle gone = tamrix_client_create("127.0.0.1", m_server.Port(), false);
    ASSERT_NE(gone, 0u);
    tamrix_client_destroy(gone);
    tamrix_client_destroy(gone);  // twice is harmless
    // A destroyed handle is recognised as stale: a request gets the handle error and the setters
    // return -1, the same as for a handle that never existed.
    EXPECT_EQ(Send(gone, request.get(), response.get()), TAMRIX_ERR_HANDLE);
    EXPECT_EQ(tamrix_client_set_auth(gone, "a", "b"), -1);
    EXPECT_EQ(tamrix_client_set_sessionid(gone, "s"), -1);
    EXPECT_EQ(tamrix_client_set_ca_file(gone, "/x"), -1);

    int closedPort = 0;
    {
        // The server lives only inside this block. Once it is gone its port number is known but
        // nothing listens there, so the connection is refused.
        RestTestServer closed;
        closedPort = closed.Port();
    }
    const tamrix_client_handle refused = tamrix_client_create("127.0.0.1", closedPort, false);
    EXPECT_EQ(Send(refused, request.get(), response.get()), TAMRIX_ERR_CONNECT);
    // No answer arrived, so the status stays 0.
    EXPECT_EQ(response->header.http_status, 0);
    tamrix_client_destroy(refused);

    // objects that do not belong together, and null objects
    Owned<tamrix_smbAccount_LogoutResponse> other(tamrix_api_init_smbAccount_LogoutResponse());
    // The response must be of the same API as the request: a Logout response does not fit a
    // GetImageCode request. Swapping the two objects, as done below, is refused in the same way.
    EXPECT_EQ(Send(m_client, request.get(), other.get()), TAMRIX_ERR_ARGUMENT);
    EXPECT_EQ(Send(m_client, request.get(), nullptr), TAMRIX_ERR_ARGUMENT);
    EXPECT_EQ(Send(m_client, nullptr, response.get()), TAMRIX_ERR_ARGUMENT);
    EXPECT_EQ(Send(m_client, response.get(), request.get()), TAMRIX_ERR_ARGUMENT);
    EXPECT_EQ(tamrix_client_request_with_cost(m_client, request.get(), response.get(), tamrixtest::kRequestSeconds,
                                              nullptr, nullptr, "x", false),
              TAMRIX_ERR_ARGUMENT);
    // None of the failures above reached the fixture's server, so the arguments and the handle are
    // checked before anything is sent.
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(ClientTest, CreateRefusesBadAddresses) {
    // The host must be a bare name or address. An empty text, a scheme, a path, a user part, a
    // space and a query are each refused at creation, before a URI is built from them.
    for (const char* host : {"", "http://x", "a/b", "user@host", "a b", "x?y"}) {
        EXPECT_EQ(tamrix_client_create(host, 80, false), 0u) << host;
    }
    EXPECT_EQ(tamrix_client_create(nullptr, 80, false), 0u);
    // Ports 0 and 65536 lie just outside the valid range of 1 to 65535.
    EXPECT_EQ(tamrix_client_create("localhost", 0, false), 0u);
    EXPECT_EQ(tamrix_client_create("localhost", 65536, true), 0u);
}

TEST_F(ClientTest, HttpErrorStatusStillReadsCode) {
    m_server.Reply(500, AnswerText(10000, "", vtl::Json::Value(vtl::Json::objectValue)));
    ImageRequest request = NewImageRequest();
    ImageResponse response = NewImageResponse();
    // An HTTP error status is no transport failure: the call succeeds, the body's code is still
    // read, and the status is reported in the error text. Callers must look at the status or the
    // error as well as the code.
    ASSERT_EQ(Send(m_client, request.get(), response.get()), TAMRIX_OK);
    EXPECT_EQ(response->header.http_status, 500);
    EXPECT_EQ(response->header.code, 10000);
    EXPECT_STREQ(response->header.error, "HTTP status 500");
}

TEST_F(ClientTest, LateAnswerAndHangTimeOut) {
    ImageRequest request = NewImageRequest();
    ImageResponse response = NewImageResponse();
    m_server.Delay(600000);  // the answer comes long after the time-out, whatever the machine's speed
    EXPECT_EQ(Send(m_client, request.get(), response.get(), 1), TAMRIX_ERR_TIMEOUT);
    EXPECT_NE(response->header.error, nullptr);
    // Here the server takes the request and holds it without answering. The same response object
    // is used again, and its status must be 0 because no answer came.
    m_server.Hang();
    EXPECT_EQ(Send(m_client, request.get(), response.get(), 1), TAMRIX_ERR_TIMEOUT);
    EXPECT_EQ(response->header.http_status, 0);
}

// Abort check in the form the C interface expects: a nonzero result asks for the request to end.
// The flag is atomic because the test sets it while the request runs on another thread.
int AbortWhenSet(void* flag) {
    return static_cast<std::atomic<int>*>(flag)->load();
}

// The flag is handed over as a plain pointer, so it must stay alive until the call returns.
int SendAbortable(tamrix_client_handle client, void* request, void* response, std::atomic<int>* flag,
                  int timeout = tamrixtest::kRequestSeconds) {
    return tamrix_client_request_abortable(client, request, response, timeout, nullptr, nullptr, &AbortWhenSet,
                                           flag);
}

// An abort check that never asks leaves the request as it is; one that asks before the request
// sends nothing; one that asks while the server holds the answer ends the request while the
// server still holds it (its time-out is an hour away), with nothing of an answer kept.
TEST_F(ClientTest, AbortableRequests) {
    ImageRequest request = NewImageRequest();
    ImageResponse response = NewImageResponse();
    std::atomic<int> never{0};
    m_server.Reply(200, AnswerText(10000, "", vtl::Json::Value(vtl::Json::objectValue)));
    ASSERT_EQ(SendAbortable(m_client, request.get(), response.get(), &never), TAMRIX_OK);
    EXPECT_EQ(response->header.code, 10000);
    // A null check is allowed and makes the call behave like a request that cannot be aborted.
    EXPECT_EQ(tamrix_client_request_abortable(m_client, request.get(), response.get(), tamrixtest::kRequestSeconds,
                                              nullptr, nullptr, nullptr, nullptr),
              TAMRIX_OK);
    // Two requests have arrived so far; the counts 2 and 3 expected below build on this.
    ASSERT_EQ(m_server.Requests().size(), 2u);

    std::atomic<int> before{1};
    EXPECT_EQ(SendAbortable(m_client, request.get(), response.get(), &before), TAMRIX_ERR_ABORTED);
    EXPECT_STREQ(response->header.error, "request aborted");
    // The count is still 2: a check that already asks for the end stops the request before it is
    // sent.
    EXPECT_EQ(m_server.Requests().size(), 2u);

    m_server.Hang();
    std::atomic<int> later{0};
    std::atomic<int> result{1};
    std::promise<void> ended;
    std::future<void> endedSeen = ended.get_future();
    // The thread uses the test's locals by reference, so it has to be joined before they go out of
    // scope.
    std::thread caller([&] {
        result = SendAbortable(m_client, request.get(), response.get(), &later, 3600);
        ended.set_value();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits until the server has recorded the third request. Setting the flag earlier could abort
    // the request before it was sent, which is the case already covered above.
    while (m_server.Requests().size() < 3u && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    // EXPECT rather than ASSERT from here to the join: leaving the test early would destroy a
    // running std::thread, and that ends the whole process.
    EXPECT_EQ(m_server.Requests().size(), 3u);
    later = 1;
    // The server holds the request until it is released: a request that ends before that ended
    // by its abort (the deadline only bounds the wait of a test that fails).
    const bool endedWhileHeld = endedSeen.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // Released before the join, so that a request which ignored its abort can still finish instead
    // of holding the test for up to an hour.
    m_server.Release();
    // The join also orders the thread's writes before the reads of the response below.
    caller.join();
    EXPECT_TRUE(endedWhileHeld);
    EXPECT_EQ(result.load(), TAMRIX_ERR_ABORTED);
    EXPECT_STREQ(response->header.error, "request aborted");
    EXPECT_EQ(response->header.http_status, 0);
    EXPECT_EQ(response->header.content, nullptr);
}

TEST_F(ClientTest, UnreadableAnswersGiveCodeMinusOne) {
    struct Case {
        const char* body;
        const char* error;
    };
    // Each body fails one step later than the one before: not JSON, no code, data of the wrong
    // type, then a bad field. The last number, 4294967296, is 2 to the power 32 and does not fit a
    // 32-bit integer.
    const Case cases[] = {
        {"<html>oops</html>", "unreadable answer: not a JSON object"},
        {R"({"message":"no code"})", "unreadable answer: no integer code"},
        {R"({"code":10000,"data":[1]})", "unreadable answer: data is not an object"},
        {R"({"code":10000,"data":{"imageId":5,"imageData":"x"}})",
         "unreadable answer: data.imageId: expected a string"},
        {R"({"code":10000,"data":{"expireSeconds":4294967296}})",
         "unreadable answer: data.expireSeconds: expected a 32-bit integer"},
    };
    ImageRequest request = NewImageRequest();
    ImageResponse response = NewImageResponse();
    for (const Case& c : cases) {
        m_server.Reply(200, c.body);
        ASSERT_EQ(Send(m_client, request.get(), response.get()), TAMRIX_OK) << c.body;
        EXPECT_EQ(response->header.http_status, 200);
        // The answer's own code is dropped in favour of -1, even where the body says 10000, so a
        // caller cannot take a half-read answer for a success.
        EXPECT_EQ(response->header.code, -1) << c.body;
        EXPECT_STREQ(response->header.error, c.error);
        // The raw body is kept here for diagnosis, unlike in answers that are not UTF-8.
        EXPECT_STREQ(response->header.content, c.body);
        EXPECT_EQ(response->imageId, nullptr);
        // In the fourth case imageData is a valid text but stays null because imageId is bad: the
        // fields are filled from a whole valid data object or not at all.
        EXPECT_EQ(response->imageData, nullptr);
    }
}

// Answers that are not UTF-8 are malformed whatever else they are: nothing of them reaches
// the response (no field, no message, no content), and the error names the first bad byte.
TEST_F(ClientTest, AnswersThatAreNotUtf8AreRefusedWithNothingKept) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each entry breaks the encoding in its own way. The cut sequence is completed by the body
    // text added after it, whose first character is a quote where a continuation byte is due.
    const Case cases[] = {
        {"overlong slash", "\xc0\xaf"},
        {"overlong, three bytes", "\xe0\x80\xaf"},
        {"overlong, four bytes", "\xf0\x80\x80\xaf"},
        {"high surrogate", "\xed\xa0\x80"},
        {"low surrogate", "\xed\xbf\xbf"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80"},
        {"F5 lead byte", "\xf5\x80\x80\x80"},
        {"FE", "\xfe"},
        {"FF", "\xff"},
        {"lone continuation byte", "\x80"},
        {"sequence cut by a quote", "\xe2\x82"},
        {"two-byte lead before ASCII", "\xc3("},
    };
    ImageRequest request = NewImageRequest();
    ImageResponse response = NewImageResponse();
    // Ends exactly where the bad bytes begin, so its length is the position expected in the error.
    // The text is 51 bytes long and positions count from 0, which gives "not UTF-8 at byte 51".
    const std::string head = R"({"code":10000,"message":"ok","data":{"imageId":"id-)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.Reply(200, head + c.bytes + R"(","imageData":"x","expireSeconds":60}})");
        ASSERT_EQ(Send(m_client, request.get(), response.get()), TAMRIX_ERR_MALFORMED);
        // The status is known from the HTTP layer and is kept, although nothing of the body is.
        EXPECT_EQ(response->header.http_status, 200);
        EXPECT_EQ(response->header.code, -1);
        EXPECT_STREQ(response->header.error,
                     ("malformed answer: not UTF-8 at byte " + std::to_string(head.size())).c_str());
        EXPECT_EQ(response->header.content, nullptr);
        EXPECT_EQ(response->header.message, nullptr);
        EXPECT_EQ(response->imageId, nullptr);
        EXPECT_EQ(response->imageData, nullptr);
        EXPECT_EQ(response->expireSeconds, 0);
    }
    // A sequence cut off by the end of the answer, and bad bytes in an error answer.
    m_server.Reply(200, R"({"code":10000,"message":"ok"})" + std::string("\xf0\x9f\x98"));
    EXPECT_EQ(Send(m_client, request.get(), response.get()), TAMRIX_ERR_MALFORMED);
    EXPECT_EQ(response->header.content, nullptr);
    m_server.Reply(500, "\xff\xfe internal error");
    EXPECT_EQ(Send(m_client, request.get(), response.get()), TAMRIX_ERR_MALFORMED);
    // The encoding error takes the place of the usual "HTTP status 500" text, while the status
    // itself stays readable in the header.
    EXPECT_EQ(response->header.http_status, 500);
    EXPECT_STREQ(response->header.error, "malformed answer: not UTF-8 at byte 0");
    EXPECT_EQ(response->header.content, nullptr);

    // A lone surrogate written as an escape decodes to bytes that are not UTF-8: as malformed,
    // in a text or in a member name, and nothing of the answer is kept.
    for (const std::string& escaped :
         {std::string(R"("imageId":"id-\udc00")"), std::string(R"("\uDFFF":"x")"),
          std::string(R"("imageId":"\\\udfff")")}) {
        SCOPED_TRACE(escaped);
        m_server.Reply(200, R"({"code":10000,"message":"ok","data":{)" + escaped + R"(,"imageData":"x"}})");
        ASSERT_EQ(Send(m_client, request.get(), response.get()), TAMRIX_ERR_MALFORMED);
        EXPECT_EQ(response->header.code, -1);
        EXPECT_STREQ(response->header.error, "malformed answer: not UTF-8 in an escaped text");
        EXPECT_EQ(response->header.content, nullptr);
        EXPECT_EQ(response->header.message, nullptr);
        EXPECT_EQ(response->imageId, nullptr);
    }

    // Well-formed text beyond ASCII is an answer like any other.
    m_server.Reply(200, R"({"code":10000,"message":"ok","data":{"imageId":"été €😀"}})");
    ASSERT_EQ(Send(m_client, request.get(), response.get()), TAMRIX_OK);
    EXPECT_STREQ(response->imageId, "été €😀");
    m_server.Reply(200, R"({"code":10000,"message":"ok","data":{"imageId":"\ud83d\ude00 \\udc00"}})");
    ASSERT_EQ(Send(m_client, request.get(), response.get()), TAMRIX_OK);
    EXPECT_STREQ(response->imageId, "😀 \\udc00");
}

// An answer header larger than the client takes is reported as a too-large answer, whether
// one line is too long for libcurl or the lines add up beyond the client's cap.
TEST_F(ClientTest, TooLargeAnswerHeaderIsATooLargeAnswer) {
    struct Case {
        const char* name;
        size_t lines;
        size_t lineBytes;
    };
    // Both cases pass the cap of 65536 bytes: one line of 204800, and 100 lines of 1024 that make
    // 102400 together though each is short.
    const Case cases[] = {
        {"one line of 200 KiB", 1, 200 * 1024},
        {"many lines, 100 KiB in all", 100, 1024},
    };
    ImageRequest request = NewImageRequest();
    ImageResponse response = NewImageResponse();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case is captured by value because the handler stays with the server and runs on its
        // side, apart from this loop.
        m_server.SetHandler([c](const httplib::Request&, httplib::Response& res) {
            for (size_t i = 0; i < c.lines; ++i) {
                // The index makes each header name distinct, so the lines stay separate.
                res.set_header("X-Filler-" + std::to_string(i), std::string(c.lineBytes, 'h'));
            }
            res.set_content(AnswerText(10000, "", vtl::Json::Value(vtl::Json::objectValue)),
                            "application/json");
        });
        EXPECT_EQ(Send(m_client, request.get(), response.get()), TAMRIX_ERR_TRANSPORT);
        EXPECT_STREQ(response->header.error, "answer too large: header over 65536 bytes");
        // The request ends while the header is being read, so no content is kept.
        EXPECT_EQ(response->header.content, nullptr);
    }
    // A header just under the cap is taken.
    m_server.SetHandler([](const httplib::Request&, httplib::Response& res) {
        // 60 KiB is 61440 bytes, which leaves 4096 below the cap for the status line and the other
        // headers.
        res.set_header("X-Filler", std::string(60 * 1024, 'h'));
        res.set_content(AnswerText(10000, "", vtl::Json::Value(vtl::Json::objectValue)), "application/json");
    });
    EXPECT_EQ(Send(m_client, request.get(), response.get()), TAMRIX_OK);
    EXPECT_EQ(response->header.code, 10000);
}

// An answer nested deeper than the JSON reader allows (it throws then) is an unreadable
// answer like any other, not an exception out of the request call.
TEST_F(ClientTest, AnswerNestedTooDeeplyIsUnreadable) {
    // The brackets are balanced, so depth is the fault the reader meets. The second body is an
    // object with a code and hides the nesting in a field, so its code must not be reported
    // either.
    const std::string bodies[] = {
        std::string(5000, '[') + std::string(5000, ']'),
        "{\"code\":10000,\"data\":{\"imageId\":" + std::string(2000, '[') + std::string(2000, ']') + "}}",
    };
    ImageRequest request = NewImageRequest();
    ImageResponse response = NewImageResponse();
    for (const std::string& body : bodies) {
        m_server.Reply(200, body);
        // An exception leaving a C function could not be handled by a C caller, so the failure has
        // to come back as an ordinary result with code -1.
        ASSERT_EQ(Send(m_client, request.get(), response.get()), TAMRIX_OK);
        EXPECT_EQ(response->header.http_status, 200);
        EXPECT_EQ(response->header.code, -1);
        EXPECT_STREQ(response->header.error, "unreadable answer: not a JSON object");
        EXPECT_EQ(response->imageId, nullptr);
    }
}

// A page answer is read no further than the count asked, whatever the cloud sent: the list
// holds the first entries asked, the header tells how many the answer held, the content is the
// whole answer; an answer within the count is read whole, and one whose entries past the count
// are not JSON is unreadable.
TEST_F(ClientTest, PageAnswersAreReadOnlyAsFarAsTheCountAsked) {
    using AlarmRequest = Owned<tamrix_smbMessage_AlarmMessageListRequest>;
    using AlarmResponse = Owned<tamrix_smbMessage_AlarmMessageListResponse>;
    // Builds a page whose entry number k, counted from 1, has the id k and a picture named after
    // k. A wrong cut or a shifted entry is then visible from the values.
    const auto answer = [](int entries) {
        vtl::Json::Value alarms(vtl::Json::arrayValue);
        for (int i = 0; i < entries; ++i) {
            vtl::Json::Value alarm(vtl::Json::objectValue);
            alarm["alarmId"] = std::to_string(i + 1);
            alarm["time"] = "2026-01-15 09:00:00";
            alarm["picUrls"].append("http://pictures/" + std::to_string(i + 1) + ".jpg");
            alarms.append(alarm);
        }
        vtl::Json::Value data(vtl::Json::objectValue);
        data["total"] = entries;
        data["alarms"] = alarms;
        return AnswerText(10000, "ok", data);
    };
    struct Case {
        int asked;
        int entries;
        int listed;
    };
    // Asked 100 of 5000, the list holds 100 and the header says 5000; asked 100 of 7, it holds 7.
    // A count of 0 sets no limit, so all 300 are read.
    for (const Case& c : {Case{100, 5000, 100}, Case{100, 100, 100}, Case{100, 7, 7}, Case{0, 300, 300}}) {
        AlarmRequest request(tamrix_api_init_smbMessage_AlarmMessageListRequest());
        AlarmResponse response(tamrix_api_init_smbMessage_AlarmMessageListResponse());
        request->count = c.asked;
        const std::string body = answer(c.entries);
        m_server.Reply(200, body);
        ASSERT_EQ(Send(m_client, request.get(), response.get()), TAMRIX_OK) << c.entries;
        EXPECT_EQ(response->header.code, 10000) << c.entries;
        EXPECT_EQ(response->header.error, nullptr) << c.entries;
        // The number of entries offered is filled in only when a count was asked; with a count of
        // 0 it stays 0 although 300 entries came.
        EXPECT_EQ(response->header.page_offered, c.asked > 0 ? c.entries : 0) << c.entries;
        // The total is the answer's own field and is not reduced to the number of entries listed.
        EXPECT_EQ(response->total, c.entries);
        ASSERT_EQ(response->alarms.count, c.listed) << c.entries;
        // The list is an untyped buffer, so the reader must cast it to the entry type of this API.
        // The entries belong to the response and are gone once it is released.
        const auto* listed = static_cast<const tamrix_smbMessage_AlarmEntry*>(response->alarms.data);
        EXPECT_STREQ(listed[0].alarmId, "1");
        EXPECT_STREQ(listed[c.listed - 1].alarmId, std::to_string(c.listed).c_str());
        // Looks inside the last entry listed, the one next to the cut, to make sure it was read
        // completely with its nested list.
        const auto* pictures = static_cast<char* const*>(listed[c.listed - 1].picUrls.data);
        ASSERT_EQ(listed[c.listed - 1].picUrls.count, 1);
        EXPECT_STREQ(pictures[0], ("http://pictures/" + std::to_string(c.listed) + ".jpg").c_str());
        EXPECT_STREQ(response->header.content, body.c_str());
    }

    // The count asked as a text of digits (cloud records).
    Owned<tamrix_smbCloud_CloudRecordListDecreaseRequest> records(
        tamrix_api_init_smbCloud_CloudRecordListDecreaseRequest());
    Owned<tamrix_smbCloud_CloudRecordListDecreaseResponse> recordPage(
        tamrix_api_init_smbCloud_CloudRecordListDecreaseResponse());
    // The request takes over this copy and frees it on release. The text "2" limits the page to
    // two: three records are offered, a and b are listed.
    records->pageSize = const_string_new("2");
    m_server.Reply(200, R"({"code":10000,"data":{"records":[{"recordId":"a"},{"recordId":"b"},{"recordId":"c"}]}})");
    ASSERT_EQ(Send(m_client, records.get(), recordPage.get()), TAMRIX_OK);
    EXPECT_EQ(recordPage->header.page_offered, 3);
    ASSERT_EQ(recordPage->records.count, 2);
    EXPECT_STREQ(static_cast<const tamrix_smbCloud_RecordEntry*>(recordPage->records.data)[1].recordId, "b");

    // Entries past the count that are not JSON: no page is read from such an answer.
    AlarmRequest request(tamrix_api_init_smbMessage_AlarmMessageListRequest());
    AlarmResponse response(tamrix_api_init_smbMessage_AlarmMessageListResponse());
    request->count = 1;
    // The second entry lacks its colon and lies past the count of 1. It is not listed in any case,
    // but it must still be checked as JSON, so the good first entry is dropped too.
    m_server.Reply(200, R"({"code":10000,"data":{"alarms":[{"alarmId":"1"},{"alarmId" "2"}]}})");
    ASSERT_EQ(Send(m_client, request.get(), response.get()), TAMRIX_OK);
    EXPECT_EQ(response->header.code, -1);
    EXPECT_STREQ(response->header.error, "unreadable answer: not a JSON object");
    EXPECT_EQ(response->alarms.count, 0);
}

// The answer bodies kept from fuzzing (bench/fuzz/regressions; the first byte of each file
// chose the API there and is dropped here) are read into a result, never a fault.
TEST_F(ClientTest, KeptFuzzAnswersAreReadSafely) {
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    // With the error code given, a missing folder yields an empty range instead of an exception,
    // and the check after the loop turns that into a failure rather than a test that passes
    // without input.
    for (const auto& entry : std::filesystem::directory_iterator(
             std::string(VESK_FUZZ_REGRESSIONS) + "/rest_answer_decode", ec)) {
        paths.push_back(entry.path());
    }
    ASSERT_FALSE(paths.empty());
    ImageRequest request = NewImageRequest();
    ImageResponse response = NewImageResponse();
    for (const auto& path : paths) {
        // Binary mode keeps each byte as stored, without line-end conversion on platforms that do
        // it.
        std::ifstream in(path, std::ios::binary);
        const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An empty file is passed on as it is, because substr(1) on an empty string throws.
        const std::string body = input.empty() ? input : input.substr(1);
        m_server.Reply(200, body);
        // TAMRIX_OK is demanded for each file, and bodies that are not UTF-8 give another result.
        // A file added to the folder must therefore be well-formed UTF-8 after its first byte.
        ASSERT_EQ(Send(m_client, request.get(), response.get()), TAMRIX_OK) << path;
        EXPECT_EQ(response->header.http_status, 200) << path;
        EXPECT_STREQ(response->header.content, body.c_str()) << path;
    }
}

// What changes between two requests reaches the second one: the library-wide texts, the
// session and the identity with its key.
TEST_F(ClientTest, ChangedSettingsReachTheNextRequest) {
    // Set once and used for all three rounds: the answer stays in force until another is set.
    m_server.Reply(200, AnswerText(10000, "ok", vtl::Json::Value(vtl::Json::objectValue)));
    struct Round {
        const char* clientId;
        const char* ua1;
        const char* pushId;
        const char* session;
        const char* identity;
        const char* key;
    };
    // Besides new values, the rounds contain empty ones: the second clears the push id and the
    // third the session. An empty text must replace the earlier value, not leave it standing.
    const Round rounds[] = {
        {"id-a", "pc a", "push-a", "session-a", "uuid\\a", "key-a"},
        {"id-b", "pc b", "", "session-b", "uuid\\b", "key-b"},
        {"id-b", "pc b", "push-c", "", "account\\c", "key-c"},
    };
    for (const Round& round : rounds) {
        tamrix_client_set_client("web", round.clientId);
        tamrix_client_set_client_ua_info(round.ua1, "2", "3", "4", "5", "6", "7", "8", "9", "10", "11");
        tamrix_client_set_client_pushid(round.pushId);
        ASSERT_EQ(tamrix_client_set_sessionid(m_client, round.session), 0);
        ASSERT_EQ(tamrix_client_set_auth(m_client, round.identity, round.key), 0);
        ImageRequest request = NewImageRequest();
        ImageResponse response = NewImageResponse();
        ASSERT_EQ(Send(m_client, request.get(), response.get()), TAMRIX_OK);
    }
    const std::vector<tamrixtest::RecordedRequest> seen = m_server.Requests();
    ASSERT_EQ(seen.size(), 3u);
    // The requests were sent one after another, so the recorded order matches the rounds and the
    // same index serves both.
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        const tamrixtest::RecordedRequest& r = seen[i];
        const Round& round = rounds[i];
        std::string text;
        ASSERT_TRUE(tamrix::PercentDecode(r.Header(tamrix::kHeaderClientId), &text));
        EXPECT_EQ(text, round.clientId);
        const std::string ua = r.Header(tamrix::kHeaderClientUa);
        // The first of the comma-joined texts ends at the first comma. It is encoded on its own,
        // so it is cut out first and decoded afterwards.
        ASSERT_TRUE(tamrix::PercentDecode(ua.substr(0, ua.find(',')), &text));
        EXPECT_EQ(text, round.ua1);
        EXPECT_EQ(r.Header(tamrix::kHeaderPushId), round.pushId);
        EXPECT_EQ(r.Header(tamrix::kHeaderSessionId), round.session);
        ASSERT_TRUE(tamrix::PercentDecode(r.Header(tamrix::kHeaderIdentity), &text));
        EXPECT_EQ(text, round.identity);
        // Checked with the key of this round: a client that changed the identity but went on
        // signing with the previous key would fail here.
        EXPECT_EQ(r.Header(tamrix::kHeaderSignature),
                  tamrix::SignRequest(round.key, "POST", r.path, r.Header(tamrix::kHeaderTimestamp),
                                      r.Header(tamrix::kHeaderNonce), r.body));
    }
}

TEST_F(ClientTest, ReusedObjectsAndConnection) {
    vtl::Json::Value data(vtl::Json::objectValue);
    data["imageId"] = "again";
    // 10005 is not the success code used elsewhere here, yet the data fields are still filled, so
    // callers must look at the code before they use them.
    m_server.Reply(200, AnswerText(10005, "ended", data));
    ImageRequest request = NewImageRequest();
    ImageResponse response = NewImageResponse();
    // The same two objects serve five requests in a row, so each call has to replace the earlier
    // results instead of adding to them.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(Send(m_client, request.get(), response.get()), TAMRIX_OK);
        EXPECT_EQ(response->header.code, 10005);
        EXPECT_STREQ(response->imageId, "again");
    }
    const std::vector<tamrixtest::RecordedRequest> seen = m_server.Requests();
    ASSERT_EQ(seen.size(), 5u);
    for (const auto& r : seen) {
        // The remote port is the client's end of the connection. A new connection would normally
        // get another port, so equal ports show that one connection was kept open and used again.
        EXPECT_EQ(r.remotePort, seen[0].remotePort) << "a new connection was opened";
    }
}

// Requests on several threads while settings change and the client is destroyed.
TEST_F(ClientTest, ConcurrentRequestsAndDestroy) {
    constexpr int kThreads = 6;
    constexpr int kRequests = 15;
    std::atomic<int> answered{0};
    std::atomic<int> refused{0};
    std::atomic<int> other{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing it; the
        // counters are shared by reference and are atomic for that reason.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRequests; ++i) {
                ImageRequest request = NewImageRequest();
                ImageResponse response = NewImageResponse();
                // Thread 0 destroys the client in its round 7, as 15 / 2 is 7. Its own rounds 7 to
                // 14 then use a dead handle, so at least eight requests are refused, whatever the
                // other threads do.
                if (t == 0 && i == kRequests / 2) {
                    tamrix_client_destroy(m_client);
                }
                // The result is ignored on purpose, since the setter returns -1 once the client is
                // destroyed.
                tamrix_client_set_sessionid(m_client, ("s" + std::to_string(i)).c_str());
                const int result = Send(m_client, request.get(), response.get());
                // No answer is set in this test, so the count relies on the server's default
                // answer having code 10000.
                if (result == TAMRIX_OK && response->header.code == 10000) {
                    ++answered;
                } else if (result == TAMRIX_ERR_HANDLE) {
                    ++refused;
                } else {
                    ++other;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // All 90 requests, 6 threads with 15 each, end in one of two ways. A request already running
    // when the client is destroyed must still finish normally; a third kind of result is counted
    // in other and fails the test.
    EXPECT_EQ(answered + refused, kThreads * kRequests);
    EXPECT_EQ(other, 0);
    EXPECT_GT(refused, 0);
    // The server saw exactly the answered requests: a refused one sent nothing, and none was sent
    // twice.
    EXPECT_EQ(static_cast<int>(m_server.Requests().size()), answered.load());
}

}  // namespace
