// Signed requests per second from the REST client to a loopback server that verifies each
// signature, reusing connections through the client's shared connection cache.
// Usage: tamrix_bench [seconds per run, default 3]
// Prints "requests_per_second_<threads>_threads <n>" for 1, 4 and 8 client threads.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <RestTestServer.h>
#include <tamrix/Signature.h>
#include <tamrix/tamrix.h>

#include "RequestRate.h"

namespace {

// The client signs with this key and the server handler recomputes the signature with it, so the
// two uses must stay the same constant or the handler answers 401.
const char kKey[] = "bench-key-0123456789abcdef012345";

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    tamrixtest::RestTestServer server;
    if (server.Port() <= 0) {
        std::fprintf(stderr, "no loopback port\n");
        return 1;
    }
    // Built once before the server gets its handler, so building JSON is not part of the measured
    // work. The code 10000 and the "bitmap" member are what the send loop tests in the decoded
    // response.
    const std::string answer = tamrixtest::AnswerText(10000, "", [] {
        vtl::Json::Value data(vtl::Json::objectValue);
        data["bitmap"] = "0010101000000000000000000000000";
        return data;
    }());
    // Atomic because the handler can run for several connections at once.
    std::atomic<long> badSignatures{0};
    // Recomputes the signature from the request as it arrived (path, timestamp, nonce and body)
    // and compares it with the header. A mismatch is counted and answered with 401 and no body.
    server.SetHandler([&](const httplib::Request& request, httplib::Response& response) {
        const std::string expected = tamrix::SignRequest(
            kKey, "POST", request.path, request.get_header_value(tamrix::kHeaderTimestamp),
            request.get_header_value(tamrix::kHeaderNonce), request.body);
        if (!tamrix::ConstantTimeEquals(expected, request.get_header_value(tamrix::kHeaderSignature))) {
            badSignatures.fetch_add(1);
            response.status = 401;
            return;
        }
        response.set_content(answer, "application/json");
    });
    tamrix_client_handle client = tamrix_client_create("127.0.0.1", server.Port(), false);
    tamrix_client_set_auth(client, "account\\bench", kKey);
    std::atomic<long> failures{0};
    // Runs on up to 8 threads at once. Each call makes its own request and response objects, so
    // the threads share just the client and the atomic failure counter.
    const auto send = [&] {
        auto* request = tamrix_api_init_smbMessage_AlarmMessageBitmapRequest();
        auto* response = tamrix_api_init_smbMessage_AlarmMessageBitmapResponse();
        request->year = 2026;
        request->month = 12;
        request->channelNo = const_string_new("1");
        request->corpId = const_string_new("corp-1");
        request->deviceId = const_string_new("SN0001");
        const int result =
            tamrix_client_request_with_cost(client, request, response, 10, nullptr, nullptr, "", false);
        if (result != TAMRIX_OK || response->header.code != 10000 || !response->bitmap) {
            failures.fetch_add(1);
        }
        // A failed call reaches these releases too, since the check above only counts; an early
        // return there would leak both objects.
        tamrix_object_release(request);
        tamrix_object_release(response);
    };
    // Returns after the workers of each run are joined, so the counters below are final and no
    // thread still uses the client when it is destroyed. The counters include the warm-up run.
    restbench::PrintRates("requests_per_second", send, seconds);
    std::printf("failed_requests %ld\n", failures.load());
    std::printf("bad_signatures %ld\n", badSignatures.load());
    tamrix_client_destroy(client);
    // Failed calls also count towards the printed rate, so the exit code is 0 only when both
    // counters are zero.
    return failures.load() == 0 && badSignatures.load() == 0 ? 0 : 1;
}
