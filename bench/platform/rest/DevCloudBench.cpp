// Signed requests per second from the REST client to devcloud over loopback, signed in as
// the demo account, reusing connections through the client's shared connection cache.
// Usage: tamrix_devcloud_bench [seconds per run, default 3]
// Prints "devcloud_requests_per_second_<threads>_threads <n>" for 1, 4 and 8 threads.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <DevCloudFixture.h>
#include <ZRSecurity.h>
#include <tamrix/tamrix.h>

#include "RequestRate.h"

// Starts a private devcloud, logs in once, then lets PrintRates call one request function over and
// over and counts the calls that fail. Login comes in two steps: the account name with a digest of
// the password opens the session, and the uuid and token from the answer replace them for the
// requests measured. All calls share one client handle, which must therefore live until PrintRates
// has returned.
int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    devcloudtest::DevCloudFixture cloud;
    if (!cloud.Started()) {
        std::fprintf(stderr, "devcloud did not start: %s\n", cloud.StartError().c_str());
        return 1;
    }
    const tamrix_client_handle client = tamrix_client_create(cloud.Host().c_str(), cloud.HttpPort(), false);
    const std::string password = cloud.DemoPassword();
    // The login is keyed with the MD5 digest of the password, not the password itself.
    const std::string key = ZRSecurity::Md5Digest(password.data(), static_cast<int>(password.size()));
    tamrix_client_set_auth(client, ("account\\" + cloud.DemoAccount()).c_str(), key.c_str());
    auto* login = tamrix_api_init_smbAccount_LoginAccountRequest();
    auto* answer = tamrix_api_init_smbAccount_LoginAccountResponse();
    const int result =
        tamrix_client_request_with_cost(client, login, answer, 10, nullptr, nullptr, "", false);
    // TAMRIX_OK alone is not enough: the reply must also carry the code 10000 and the three
    // strings used next.
    if (result != TAMRIX_OK || answer->header.code != 10000 || !answer->sessionId || !answer->token ||
        !answer->uuid) {
        std::fprintf(stderr, "login failed\n");
        return 1;
    }
    tamrix_client_set_sessionid(client, answer->sessionId);
    tamrix_client_set_auth(client, (std::string("uuid\\") + answer->uuid).c_str(), answer->token);
    // Released only after the session id, uuid and token have been handed to the client.
    tamrix_object_release(login);
    tamrix_object_release(answer);

    // Atomic because send runs on several threads at once.
    std::atomic<long> failures{0};
    // Makes its own request and response on each call and releases both whatever the result, so
    // threads share nothing but the client and the counter.
    const auto send = [&] {
        auto* request = tamrix_api_init_smbClient_GetServerConfigRequest();
        auto* response = tamrix_api_init_smbClient_GetServerConfigResponse();
        request->configVersion = const_string_new("");
        const int result =
            tamrix_client_request_with_cost(client, request, response, 10, nullptr, nullptr, "", false);
        if (result != TAMRIX_OK || response->header.code != 10000) {
            failures.fetch_add(1);
        }
        tamrix_object_release(request);
        tamrix_object_release(response);
    };
    restbench::PrintRates("devcloud_requests_per_second", send, seconds);
    std::printf("failed_requests %ld\n", failures.load());
    tamrix_client_destroy(client);
    // A single failed request makes the exit code 1, although the rates have been printed.
    return failures.load() == 0 ? 0 : 1;
}
