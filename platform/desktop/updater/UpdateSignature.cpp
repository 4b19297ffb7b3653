/*
 * Decides whether a package is the one a signed offer describes. CheckPackage runs the whole path:
 * Sha256Hex hashes the open descriptor, the digest is compared with the claim, SignedMessage
 * rebuilds the signed text, and VerifySignature tests the signature over it. VerifySignature and
 * IsPublicKey both get their key from ReadEd25519Key, so they accept the same keys. Failure shows
 * as false or an empty digest, but from CheckPackage an empty string means success.
 */
#include "UpdateSignature.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>
#include <vector>

#include "SmallFile.h"
#include "ZRSecurity.h"

namespace updater {
namespace {

constexpr size_t kEd25519SignatureBytes = 64;

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

// Changes A to Z only, whatever the locale, which is enough for hexadecimal: "AB09" becomes
// "ab09".
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// The Ed25519 public key in `publicKeyPem`; null when it holds none.
std::unique_ptr<EVP_PKEY, PkeyFree> ReadEd25519Key(const std::string& publicKeyPem) {
    if (publicKeyPem.empty() || publicKeyPem.size() > static_cast<size_t>(kMaxPublicKeyBytes)) {
        return nullptr;
    }
    // The BIO reads straight from the string's memory without copying it, so the string must
    // outlive it. The size check above keeps the cast to int lossless.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size())));
    if (!bio) {
        return nullptr;
    }
    std::unique_ptr<EVP_PKEY, PkeyFree> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // The PEM reader takes other key types too, RSA for one, so the type needs its own test.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        return nullptr;
    }
    return key;
}

}  // namespace

std::string Sha256Hex(int fd) {
    // The rewind makes the digest independent of earlier reads; a descriptor that cannot seek,
    // such as a pipe, ends here.
    if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) {
        return std::string();
    }
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        return std::string();
    }
    std::vector<unsigned char> buffer(256 * 1024);
    for (;;) {
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n == 0) {
            break;
        }
        if (n < 0) {
            // A signal came before any byte was read, so nothing is lost by trying again.
            if (errno == EINTR) {
                continue;
            }
            return std::string();
        }
        if (EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n)) != 1) {
            return std::string();
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) {
        return std::string();
    }
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        // High half first: the byte 0xa7 becomes "a7", so 32 bytes give 64 digits.
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0f];
    }
    return hex;
}

std::string SignedMessage(const std::string& version, const std::string& sha256Hex) {
    return version + "\n" + sha256Hex;
}

bool VerifySignature(const std::string& publicKeyPem, const std::string& message, const std::string& signatureBase64) {
    // 64 bytes are 88 Base64 characters; anything longer is no signature.
    if (signatureBase64.empty() || signatureBase64.size() > 128) {
        return false;
    }
    // 128 Base64 characters decode to at most 96 bytes, so any text accepted above fits.
    unsigned char signature[128];
    int length = static_cast<int>(sizeof(signature));
    if (ZRSecurity::Base64Decode(signatureBase64.data(), static_cast<int>(signatureBase64.size()), signature,
                                 &length) != ZRSecurity::kOk ||
        static_cast<size_t>(length) != kEd25519SignatureBytes) {
        return false;
    }
    const std::unique_ptr<EVP_PKEY, PkeyFree> key = ReadEd25519Key(publicKeyPem);
    if (!key) {
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // Ed25519 hashes the message itself: the digest argument has to be null, and the message goes
    // in with one call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    // OpenSSL may return a negative value for errors other than a mismatch, hence the comparison
    // with 1.
    return EVP_DigestVerify(ctx.get(), signature, kEd25519SignatureBytes,
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

bool IsPublicKey(const std::string& publicKeyPem) {
    return ReadEd25519Key(publicKeyPem) != nullptr;
}

bool ReadPublicKey(const std::string& path, std::string* pem, std::string* error) {
    std::string text;
    if (access(path.c_str(), F_OK) != 0) {
        *error = "no update signing key beside the program";
        return false;
    }
    // The text is not parsed here; one without an Ed25519 key fails later, in VerifySignature.
    if (!ReadSmallFile(path, static_cast<size_t>(kMaxPublicKeyBytes), &text) || text.empty()) {
        *error = "the update signing key is not a public key";
        return false;
    }
    *pem = text;
    return true;
}

std::string CheckPackage(int fd, const UpdateClaim& claim, const std::string& publicKeyPem) {
    const std::string actual = Sha256Hex(fd);
    if (actual.empty()) {
        return "the package cannot be read";
    }
    if (claim.sha256Hex.empty() || actual != Lower(claim.sha256Hex)) {
        return "the package's SHA-256 differs from the offered one";
    }
    // Uses the digest just computed, in lower case, so a claim written in upper case verifies too.
    if (!VerifySignature(publicKeyPem, SignedMessage(claim.version, actual), claim.signatureBase64)) {
        return "the package's signature does not verify";
    }
    return std::string();
}

}  // namespace updater
