// The offered client update: the answer's hash and signature describe the package that is
// served, a root-relative address names devcloud's own HTTPS listener, the control call changes
// what is offered (and what is signed), a tampered package no longer matches its hash, and a bad
// signature no longer verifies.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "UpdateOffering.h"

namespace devcloud {
namespace {

// Each test writes a small package and a fresh Ed25519 private key to a temporary folder, builds
// an UpdateOffering on the two paths, and checks its answers with the same key pair. The signed
// text is the version, a newline and the package's SHA-256 in hex, so the tests rebuild that text
// from the answer and verify it. Control changes the state of the offering, and later calls to
// Answer and Download show the effect.
struct KeyPair {
    std::string privatePem;
    EVP_PKEY* key = nullptr;
    KeyPair() {
        key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
        BIO* bio = BIO_new(BIO_s_mem());
        // No cipher or passphrase is given, so the key is written as plain PEM that can be loaded
        // without a prompt.
        PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        // The data pointer belongs to the BIO, so the text has to be copied before BIO_free.
        privatePem.assign(data, static_cast<size_t>(size));
        BIO_free(bio);
    }
    ~KeyPair() { EVP_PKEY_free(key); }
    bool Verifies(const std::string& message, const std::string& base64) const {
        // Base64 text is longer than the bytes it stands for, so its own length is room enough for
        // the decoded signature.
        std::vector<unsigned char> sig(base64.size());
        const int n = EVP_DecodeBlock(sig.data(), reinterpret_cast<const unsigned char*>(base64.data()),
                                      static_cast<int>(base64.size()));
        // EVP_DecodeBlock counts padding as zero bytes: a 64-byte signature is 88 characters and
        // decodes to 66. The test is therefore for at least 64, and only the first 64 are verified
        // below. Malformed text gives -1 and ends here too.
        if (n < 64) {
            return false;
        }
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // Ed25519 does its own hashing, so the digest is null and the message is verified in one
        // call.
        const bool ok = EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
                        EVP_DigestVerify(ctx, sig.data(), 64, reinterpret_cast<const unsigned char*>(message.data()),
                                         message.size()) == 1;
        EVP_MD_CTX_free(ctx);
        return ok;
    }
};

class UpdateOfferingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/update-offering-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_dir = folder;
        m_package = m_dir + "/pkg.tar.gz";
        m_key = m_dir + "/signing.key";
        Write(m_package, std::string("package bytes \x01\x02\x03", 17));
        Write(m_key, m_pair.privatePem);
    }
    void TearDown() override {
        std::remove(m_package.c_str());
        std::remove(m_key.c_str());
        // The folder goes last, because it can be removed only once it is empty.
        std::remove(m_dir.c_str());
    }
    static void Write(const std::string& path, const std::string& bytes) {
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // before an UpdateOffering is built on it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static FixtureVersion Version(const std::string& url) {
        FixtureVersion v;
        v.version = "2.1.0";
        v.detail = "notes";
        v.url = url;
        return v;
    }

    KeyPair m_pair;
    std::string m_dir, m_package, m_key;
};

TEST_F(UpdateOfferingTest, AnswerDescribesTheServedPackage) {
    UpdateOffering offering(Version("/downloads/pkg.tar.gz"), m_package, m_key);
    // The address is set before Answer, which puts it in front of the root-relative url.
    offering.SetOwnAddress("127.0.0.1", 18443);
    const vtl::Json::Value a = offering.Answer();
    EXPECT_EQ(a["url"].asString(), "https://127.0.0.1:18443/downloads/pkg.tar.gz");
    EXPECT_EQ(a["version"].asString(), "2.1.0");
    // Answer gives force as the number 0 or 1, while Control takes it as a JSON boolean.
    EXPECT_EQ(a["force"].asInt(), 0);
    const std::optional<std::string> body = offering.Download("pkg.tar.gz");
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(a["sha256"].asString(), UpdateOffering::Sha256Hex(*body));
    EXPECT_EQ(a["sha256"].asString().size(), 64u);
    EXPECT_TRUE(m_pair.Verifies("2.1.0\n" + a["sha256"].asString(), a["signature"].asString()));
    // The same signature must fail for another version, which shows that the version is signed and
    // not just the hash.
    EXPECT_FALSE(m_pair.Verifies("2.1.1\n" + a["sha256"].asString(), a["signature"].asString()));
    // Only the package's own file name is served.
    EXPECT_FALSE(offering.Download("other.tar.gz").has_value());
}

TEST_F(UpdateOfferingTest, ControlChangesTheOfferAndWhatIsSigned) {
    UpdateOffering offering(Version("/downloads/pkg.tar.gz"), m_package, m_key);
    offering.SetOwnAddress("127.0.0.1", 443);
    EXPECT_EQ(offering.Control(R"({"version": "3.0", "force": true, "url": "https://x.example/p"})").status, 200);
    const vtl::Json::Value a = offering.Answer();
    EXPECT_EQ(a["version"].asString(), "3.0");
    EXPECT_EQ(a["force"].asInt(), 1);
    // A full address is passed on unchanged, although an own address has been set.
    EXPECT_EQ(a["url"].asString(), "https://x.example/p");
    EXPECT_TRUE(m_pair.Verifies("3.0\n" + a["sha256"].asString(), a["signature"].asString()));

    // A copy is taken before the tampering, to compare with afterwards.
    const std::string original = *offering.Download("pkg.tar.gz");
    EXPECT_EQ(offering.Control(R"({"tampered": true})").status, 200);
    const std::string tampered = *offering.Download("pkg.tar.gz");
    // The size stays the same, so only the hash reveals the change; the answer does not follow the
    // tampered bytes.
    EXPECT_EQ(tampered.size(), original.size());
    EXPECT_NE(tampered, original);
    EXPECT_NE(UpdateOffering::Sha256Hex(tampered), offering.Answer()["sha256"].asString());
}

TEST_F(UpdateOfferingTest, BadSignatureKeepsThePackageButSignsAnotherText) {
    UpdateOffering offering(Version("/downloads/pkg.tar.gz"), m_package, m_key);
    EXPECT_EQ(offering.Control(R"({"badSignature": true})").status, 200);
    const vtl::Json::Value bad = offering.Answer();
    EXPECT_EQ(bad["sha256"].asString(), UpdateOffering::Sha256Hex(*offering.Download("pkg.tar.gz")));
    // The signature must be present but wrong; an empty one would fail to verify for a different
    // reason.
    EXPECT_FALSE(bad["signature"].asString().empty());
    EXPECT_FALSE(m_pair.Verifies("2.1.0\n" + bad["sha256"].asString(), bad["signature"].asString()));
    // The flag can be taken back, and the next answer verifies again.
    EXPECT_EQ(offering.Control(R"({"badSignature": false})").status, 200);
    const vtl::Json::Value good = offering.Answer();
    EXPECT_TRUE(m_pair.Verifies("2.1.0\n" + good["sha256"].asString(), good["signature"].asString()));
}

TEST_F(UpdateOfferingTest, ControlRefusesMalformedBodies) {
    UpdateOffering offering(Version(""), m_package, m_key);
    // The bodies are empty, not an object, or carry a known field with the wrong type; numbers and
    // strings are not converted to booleans.
    for (const char* body : {"", "[1]", R"({"version": 3})", R"({"force": "yes"})", R"({"tampered": 1})",
                             R"({"badSignature": "no"})", R"({"url": null})"}) {
        EXPECT_EQ(offering.Control(body).status, 400) << body;
    }
    // The refused {"version": 3} has left the offered version as it was.
    EXPECT_EQ(offering.Answer()["version"].asString(), "2.1.0");
}

TEST_F(UpdateOfferingTest, WithoutPackageOrKeyNothingIsSignedOrServed) {
    UpdateOffering noPackage(Version("/downloads/pkg.tar.gz"), m_dir + "/missing.tar.gz", m_key);
    // Without package bytes there is nothing to hash, and so nothing to sign even though the key
    // is there.
    EXPECT_EQ(noPackage.Answer()["sha256"].asString(), "");
    EXPECT_EQ(noPackage.Answer()["signature"].asString(), "");
    EXPECT_FALSE(noPackage.Download("missing.tar.gz").has_value());
    UpdateOffering noKey(Version("/downloads/pkg.tar.gz"), m_package, m_dir + "/missing.key");
    EXPECT_EQ(noKey.Answer()["signature"].asString(), "");
    // A missing key costs only the signature; the package is still served.
    EXPECT_TRUE(noKey.Download("pkg.tar.gz").has_value());
}

}  // namespace
}  // namespace devcloud
