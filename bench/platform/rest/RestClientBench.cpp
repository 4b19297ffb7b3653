// Signed requests per second from the REST client to a loopback server that verifies each
// signature, reusing connections through the client's shared connection cache.
// Usage: tamrix_bench [seconds per run, default 3]
// Prints "requests_per_second_<threads>_threads <n>" for 1, 4 and 8 client threads.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <RestTestServer.h>
#include <tamrix/Signature.h>
#include <tamrix/tamrix.h>

namespace {

const char kKey[] = "bench-key-0123456789abcdef012345";

double Run(tamrix_client_handle client, int threads, double seconds, std::atomic<long>* failures) {
    std::atomic<bool> stop{false};
    std::atomic<long> done{0};
    std::vector<std::thread> workers;
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                auto* request = tamrix_api_init_smbMessage_AlarmMessageBitmapRequest();
                auto* response = tamrix_api_init_smbMessage_AlarmMessageBitmapResponse();
                request->year = 2026;
                request->month = 12;
                request->channelNo = const_string_new("1");
                request->corpId = const_string_new("corp-1");
                request->deviceId = const_string_new("SN0001");
                const int result = tamrix_client_request_with_cost(client, request, response, 10, nullptr,
                                                                   nullptr, "", false);
                if (result != TAMRIX_OK || response->header.code != 10000 || !response->bitmap) {
                    failures->fetch_add(1);
                }
                tamrix_object_release(request);
                tamrix_object_release(response);
                done.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (std::thread& worker : workers) {
        worker.join();
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(done.load()) / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    tamrixtest::RestTestServer server;
    if (server.Port() <= 0) {
        std::fprintf(stderr, "no loopback port\n");
        return 1;
    }
    const std::string answer = tamrixtest::AnswerText(10000, "", [] {
        vtl::Json::Value data(vtl::Json::objectValue);
        data["bitmap"] = "0010101000000000000000000000000";
        return data;
    }());
    std::atomic<long> badSignatures{0};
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
    Run(client, 1, 0.3, &failures);  // warm-up: connections and caches
    for (int threads : {1, 4, 8}) {
        const double rate = Run(client, threads, seconds, &failures);
        std::printf("requests_per_second_%d_threads %.0f\n", threads, rate);
        std::fflush(stdout);
    }
    std::printf("failed_requests %ld\n", failures.load());
    std::printf("bad_signatures %ld\n", badSignatures.load());
    tamrix_client_destroy(client);
    return failures.load() == 0 && badSignatures.load() == 0 ? 0 : 1;
}
