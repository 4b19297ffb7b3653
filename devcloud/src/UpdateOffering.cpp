/*
 * Describes an update package, serves its bytes and lets a control call change what is offered.
 * The constructor reads the package and key into memory and hashes the package once; Answer builds
 * the description with a fresh signature, and Download returns the bytes. Control can switch on a
 * damaged download or a mismatched signature, so that a client's checks can be tried out. One lock
 * guards the state these methods share.
 */
#include "UpdateOffering.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "JsonBody.h"
#include "vtl/JsonText.h"

namespace devcloud {

namespace {

// A file that can't be opened gives the same result as an empty one; Answer and Download then
// treat the package or key as absent.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::string();
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// For "/srv/files/app.bin" this gives "app.bin", the one name Download accepts.
std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

HttpAnswer Reply(int status, const vtl::Json::Value& v) {
    HttpAnswer a;
    a.status = status;
    a.body = vtl::JsonText::WriteCompact(v);
    return a;
}

HttpAnswer Error(int status, const std::string& text) {
    vtl::Json::Value v(vtl::Json::objectValue);
    v["ok"] = false;
    v["error"] = text;
    return Reply(status, v);
}

}  // namespace

UpdateOffering::UpdateOffering(FixtureVersion fixture, const std::string& packageFile, const std::string& keyFile)
    : m_version(std::move(fixture)),
      m_package(ReadFile(packageFile)),
      m_packageName(BaseName(packageFile)),
      m_keyPem(ReadFile(keyFile)) {
    if (!m_package.empty()) {
        m_packageSha256 = Sha256Hex(m_package);
    }
}

UpdateOffering::~UpdateOffering() = default;

// Host and port change under one lock, so Answer can't combine an old host with a new port.
void UpdateOffering::SetOwnAddress(const std::string& host, int httpsPort) {
    std::lock_guard<std::mutex> l(m_lock);
    m_host = host;
    m_httpsPort = httpsPort;
}

vtl::Json::Value UpdateOffering::Answer() const {
    std::lock_guard<std::mutex> l(m_lock);
    vtl::Json::Value r(vtl::Json::objectValue);
    std::string url = m_version.url;
    if (url.size() >= 2 && url[0] == '/' && url[1] != '/' && m_httpsPort > 0) {
        url = "https://" + m_host + ":" + std::to_string(m_httpsPort) + url;
    }
    r["detail"] = m_version.detail;
    r["url"] = url;
    r["force"] = m_version.force ? 1 : 0;
    r["version"] = m_version.version;
    // Without both package and key, digest and signature are sent empty. If signing itself fails,
    // the signature alone is empty.
    const bool signable = !m_packageSha256.empty() && !m_keyPem.empty();
    r["sha256"] = signable ? m_packageSha256 : std::string();
    // A client must rebuild exactly this text to verify: version, newline, lowercase hex digest.
    // Signing the version too means a signature can't be moved to another version.
    const std::string signedText = m_version.version + "\n" + m_packageSha256;
    // The "not " prefix yields a well-formed signature, made with the real key, over a different
    // text.
    r["signature"] = signable ? Sign(m_keyPem, m_badSignature ? "not " + signedText : signedText) : std::string();
    return r;
}

std::optional<std::string> UpdateOffering::Download(const std::string& name) const {
    std::lock_guard<std::mutex> l(m_lock);
    if (m_package.empty() || name != m_packageName) {
        return std::nullopt;
    }
    std::string body = m_package;
    if (m_tampered) {
        // Changes one byte in the middle of the copy, so the length stays the same but the digest
        // from Answer no longer fits. The package is not empty here, so the index is valid even
        // for a single byte, where it is 0.
        body[body.size() / 2] = static_cast<char>(body[body.size() / 2] ^ 0x5a);
    }
    return body;
}

HttpAnswer UpdateOffering::Control(const std::string& body) {
    vtl::Json::Value v;
    if (ReadJsonBody(body, 100, &v) != JsonBodyFault::kNone) {
        return Error(400, "the body must be a JSON object");
    }
    // All types are checked before anything is changed, so a refused body leaves the offer as it
    // was. Keys left out keep their values, and unknown keys are ignored.
    for (const char* text : {"version", "url", "detail"}) {
        if (v.isMember(text) && !v[text].isString()) {
            return Error(400, std::string("\"") + text + "\" must be a text");
        }
    }
    for (const char* flag : {"force", "tampered", "badSignature"}) {
        if (v.isMember(flag) && !v[flag].isBool()) {
            return Error(400, std::string("\"") + flag + "\" must be true or false");
        }
    }
    std::lock_guard<std::mutex> l(m_lock);
    if (v.isMember("version")) {
        m_version.version = v["version"].asString();
    }
    if (v.isMember("url")) {
        m_version.url = v["url"].asString();
    }
    if (v.isMember("detail")) {
        m_version.detail = v["detail"].asString();
    }
    if (v.isMember("force")) {
        m_version.force = v["force"].asBool();
    }
    if (v.isMember("tampered")) {
        m_tampered = v["tampered"].asBool();
    }
    if (v.isMember("badSignature")) {
        m_badSignature = v["badSignature"].asBool();
    }
    vtl::Json::Value ok(vtl::Json::objectValue);
    ok["ok"] = true;
    return Reply(200, ok);
}

std::string UpdateOffering::Sign(const std::string& privateKeyPem, const std::string& message) {
    // The BIO reads straight from the string's memory without copying it, so the string must
    // outlive the BIO.
    BIO* bio = BIO_new_mem_buf(privateKeyPem.data(), static_cast<int>(privateKeyPem.size()));
    if (bio == nullptr) {
        return std::string();
    }
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (key == nullptr) {
        return std::string();
    }
    std::string result;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char signature[64];
    size_t length = sizeof(signature);
    // Ed25519 hashes internally, so no digest is named and the message is signed in one call.
    // Other key types end with an empty result.
    if (ctx != nullptr && EVP_PKEY_id(key) == EVP_PKEY_ED25519 &&
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
        EVP_DigestSign(ctx, signature, &length, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) == 1) {
        // EVP_EncodeBlock also writes a terminating zero, hence the extra byte: 64 signature bytes
        // need 4 * 22 + 1 = 89. Its return value, 88, leaves the zero out.
        std::vector<unsigned char> encoded(4 * ((length + 2) / 3) + 1);
        const int n = EVP_EncodeBlock(encoded.data(), signature, static_cast<int>(length));
        result.assign(reinterpret_cast<const char*>(encoded.data()), static_cast<size_t>(n));
    }
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return result;
}

// Gives 64 lowercase hex digits, or an empty string on failure, which Answer takes as nothing to
// sign.
std::string UpdateOffering::Sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        return std::string();
    }
    static const char* const kHex = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xaf becomes "af".
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0xf]);
    }
    return hex;
}

}  // namespace devcloud
