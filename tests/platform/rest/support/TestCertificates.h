#pragma once
// TestCertificates: a throw-away CA and a server certificate it signed (for 127.0.0.1
// only), written as PEM files into a fresh temporary folder that the destructor removes.
// Threads: construct and destroy on one thread; the paths may be read from any.
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tamrixtest {

class TestCertificates {
public:
    TestCertificates() {
        // A writable array, because mkdtemp puts the final name in place of the X characters.
        char folder[] = "/tmp/tamrix-certs-XXXXXX";
        if (!mkdtemp(folder)) {
            return;
        }
        // Set before any other step, so the destructor clears the folder even if a later step
        // fails.
        m_folder = folder;
        EVP_PKEY* caKey = EVP_EC_gen("P-256");
        EVP_PKEY* serverKey = EVP_EC_gen("P-256");
        // No issuer and its own key as issuer key: the CA signs itself. A null key simply yields a
        // null certificate.
        X509* ca = MakeCertificate(caKey, caKey, nullptr, "tamrix test CA", true);
        X509* server = MakeCertificate(serverKey, caKey, ca, "127.0.0.1", false);
        // The chain stops at the first failure, so a null key or certificate never reaches the PEM
        // writers.
        m_ok = caKey && serverKey && ca && server && WriteCertificate(CaFile(), ca) &&
               WriteCertificate(ServerCertFile(), server) && WriteKey(ServerKeyFile(), serverKey);
        X509_free(server);
        X509_free(ca);
        EVP_PKEY_free(serverKey);
        EVP_PKEY_free(caKey);
    }
    ~TestCertificates() {
        // With no folder, CaFile() would be "/ca.pem". The files go first because rmdir only
        // removes an empty folder.
        if (!m_folder.empty()) {
            std::remove(CaFile().c_str());
            std::remove(ServerCertFile().c_str());
            std::remove(ServerKeyFile().c_str());
            rmdir(m_folder.c_str());
        }
    }
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    bool Ok() const { return m_ok; }
    std::string CaFile() const { return m_folder + "/ca.pem"; }
    std::string ServerCertFile() const { return m_folder + "/server.pem"; }
    std::string ServerKeyFile() const { return m_folder + "/server.key"; }

private:
    static X509* MakeCertificate(EVP_PKEY* key, EVP_PKEY* issuerKey, X509* issuer, const char* name,
                                 bool isCa) {
        if (!key || !issuerKey) {
            return nullptr;
        }
        X509* cert = X509_new();
        // X.509 counts versions from zero: 2 means v3, which extensions require.
        X509_set_version(cert, 2);
        // Shared by all instances, so one CA name never repeats a serial number within the
        // process.
        static long serial = 1;
        ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
        X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : X509_get_subject_name(cert));
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        // The "hash" key identifier is computed from this subject's public key, so the key must
        // already be set.
        X509V3_set_ctx(&ctx, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
        // A null name marks an entry the CA does not get: it has three extensions, the server
        // five.
        const char* const extensions[][2] = {
            {"basicConstraints", isCa ? "critical,CA:TRUE" : "CA:FALSE"},
            {"keyUsage", isCa ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature"},
            {"subjectKeyIdentifier", "hash"},
            {isCa ? nullptr : "subjectAltName", "IP:127.0.0.1"},
            {isCa ? nullptr : "extendedKeyUsage", "serverAuth"},
        };
        for (const auto& extension : extensions) {
            if (!extension[0]) {
                continue;
            }
            X509_EXTENSION* made = X509V3_EXT_conf(nullptr, &ctx, extension[0], extension[1]);
            if (made) {
                X509_add_ext(cert, made, -1);
                X509_EXTENSION_free(made);
            }
        }
        // Signing comes last because the signature covers everything set above.
        if (X509_sign(cert, issuerKey, EVP_sha256()) <= 0) {
            X509_free(cert);
            return nullptr;
        }
        return cert;
    }
    static bool WriteCertificate(const std::string& path, X509* cert) {
        FILE* file = std::fopen(path.c_str(), "w");
        const bool ok = file && PEM_write_X509(file, cert) == 1;
        if (file) {
            std::fclose(file);
        }
        return ok;
    }
    static bool WriteKey(const std::string& path, EVP_PKEY* key) {
        FILE* file = std::fopen(path.c_str(), "w");
        // No cipher and no password: the key can be loaded without a prompt.
        const bool ok = file && PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        if (file) {
            std::fclose(file);
        }
        return ok;
    }

    std::string m_folder;
    bool m_ok = false;
};

}  // namespace tamrixtest
