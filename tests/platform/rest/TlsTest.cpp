// TLS: certificates are verified against the configured CA file, host names included, and
// TLS connections are reused.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <string>

#include <RestTestServer.h>
#include <TestCertificates.h>
#include <tamrix/tamrix.h>

namespace {

using tamrixtest::RestTestServer;
using tamrixtest::TestCertificates;

// Sends one logout request and folds the result into one number: TAMRIX_OK only for HTTP 200 with
// code 10000, which is the server's answer when no handler is set. -100 means the request went
// through but the answer was a different one; any other value is the client's own error.
int Call(tamrix_client_handle client) {
    auto* request = tamrix_api_init_smbAccount_LogoutRequest();
    auto* response = tamrix_api_init_smbAccount_LogoutResponse();
    const int result = tamrix_client_request_with_cost(client, request, response, tamrixtest::kRequestSeconds,
                                                       nullptr, nullptr, "", false);
    // Worked out before the releases below, because it reads the response object.
    const bool answered =
        result == TAMRIX_OK && response->header.http_status == 200 && response->header.code == 10000;
    tamrix_object_release(request);
    tamrix_object_release(response);
    return answered ? TAMRIX_OK : (result == TAMRIX_OK ? -100 : result);
}

// Gives each test its own certificates and its own HTTPS server, so the recorded requests start
// out empty.
class TlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_certs.Ok());
        m_server = std::make_unique<RestTestServer>(m_certs.ServerCertFile(), m_certs.ServerKeyFile());
        // The port stays at -1 if the server could not be set up, for example from unusable
        // certificate files.
        ASSERT_GT(m_server->Port(), 0);
    }
    // Creates a client for the test's server with its own CA file; the caller destroys it. EXPECT
    // is used because ASSERT cannot be used in a function that returns a value.
    tamrix_client_handle Client(const char* host, const std::string& caFile) {
        const tamrix_client_handle client = tamrix_client_create(host, m_server->Port(), true);
        EXPECT_NE(client, 0u);
        EXPECT_EQ(tamrix_client_set_ca_file(client, caFile.c_str()), 0);
        return client;
    }

    // Declared before the server so that it is destroyed after it.
    TestCertificates m_certs;
    std::unique_ptr<RestTestServer> m_server;
};

TEST_F(TlsTest, TheRightCaIsTrustedAndConnectionsAreReused) {
    const tamrix_client_handle client = Client("127.0.0.1", m_certs.CaFile());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Call(client), TAMRIX_OK);
    }
    const auto seen = m_server->Requests();
    ASSERT_EQ(seen.size(), 3u);
    // The remote port is the client's end of the connection, so the same port on the first and
    // third request means the same connection. The server drops a connection after one idle
    // second, so the calls must follow each other closely.
    EXPECT_EQ(seen[2].remotePort, seen[0].remotePort);
    // a verified connection in the cache is not lent to a client that trusts another CA
    const tamrix_client_handle other = Client("127.0.0.1", "/etc/ssl/certs/ca-certificates.crt");
    // Same host and port as the first client, whose verified connection may still be open; only a
    // fresh check against the other CA gives this error.
    EXPECT_EQ(Call(other), TAMRIX_ERR_TLS);
    EXPECT_EQ(Call(client), TAMRIX_OK);
    tamrix_client_destroy(other);
    tamrix_client_destroy(client);
}

TEST_F(TlsTest, UntrustedOrMismatchedCertificatesAreRefused) {
    struct Case {
        const char* host;
        std::string caFile;
    };
    // Client() expects setting the file to succeed in each row, so a missing or unusable file is
    // reported by the request and not by the setter. The localhost row uses the right CA, which
    // leaves the host name as the only reason to refuse.
    const Case cases[] = {
        {"127.0.0.1", ""},                                    // the system's CA store
        {"127.0.0.1", "/etc/ssl/certs/ca-certificates.crt"},  // another CA file
        {"127.0.0.1", "/nonexistent/ca.pem"},                 // no such file
        {"localhost", m_certs.CaFile()},                      // name not in the certificate
        {"127.0.0.1", m_certs.ServerKeyFile()},               // not a certificate
    };
    for (const Case& c : cases) {
        const tamrix_client_handle client = Client(c.host, c.caFile);
        EXPECT_EQ(Call(client), TAMRIX_ERR_TLS) << c.host << " " << c.caFile;
        tamrix_client_destroy(client);
    }
    // The server records a request when its handler runs, so an empty list shows that no refused
    // client got as far as delivering one.
    EXPECT_TRUE(m_server->Requests().empty());
}

TEST_F(TlsTest, DefaultCaFileAppliesToLaterClients) {
    // Handle 0 addresses the default for clients created afterwards, not an existing client.
    ASSERT_EQ(tamrix_client_set_ca_file(0, m_certs.CaFile().c_str()), 0);
    const tamrix_client_handle client = tamrix_client_create("127.0.0.1", m_server->Port(), true);
    // Clearing the default also keeps it from reaching the tests that run later in this process.
    ASSERT_EQ(tamrix_client_set_ca_file(0, nullptr), 0);
    const tamrix_client_handle later = tamrix_client_create("127.0.0.1", m_server->Port(), true);
    // Both calls come after the default was cleared, so this success shows that a client keeps the
    // file that was the default when it was created.
    EXPECT_EQ(Call(client), TAMRIX_OK);
    EXPECT_EQ(Call(later), TAMRIX_ERR_TLS);
    tamrix_client_destroy(later);
    tamrix_client_destroy(client);
}

TEST_F(TlsTest, EnvironmentNamesTheDefaultCaFileUnlessOneIsSet) {
    const int port = m_server->Port();
    // The last argument, 1, replaces a value the variable may already have.
    ASSERT_EQ(setenv("VESK_REST_CA_FILE", m_certs.CaFile().c_str(), 1), 0);
    const tamrix_client_handle fromEnvironment = tamrix_client_create("127.0.0.1", port, true);
    // The variable is still set here, so the TLS error expected from setByCall shows that a
    // default set by call wins over it.
    ASSERT_EQ(tamrix_client_set_ca_file(0, "/etc/ssl/certs/ca-certificates.crt"), 0);
    const tamrix_client_handle setByCall = tamrix_client_create("127.0.0.1", port, true);
    ASSERT_EQ(tamrix_client_set_ca_file(0, ""), 0);  // back to the environment's file
    const tamrix_client_handle again = tamrix_client_create("127.0.0.1", port, true);
    ASSERT_EQ(unsetenv("VESK_REST_CA_FILE"), 0);
    const tamrix_client_handle systemStore = tamrix_client_create("127.0.0.1", port, true);

    // The requests run only now, with the variable gone and the default cleared, so each result
    // depends on what held when that client was created.
    EXPECT_EQ(Call(fromEnvironment), TAMRIX_OK);
    EXPECT_EQ(Call(setByCall), TAMRIX_ERR_TLS);
    EXPECT_EQ(Call(again), TAMRIX_OK);
    EXPECT_EQ(Call(systemStore), TAMRIX_ERR_TLS);
    for (tamrix_client_handle h : {fromEnvironment, setByCall, again, systemStore}) {
        tamrix_client_destroy(h);
    }
}

}  // namespace
