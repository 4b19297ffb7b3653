#pragma once
// What an update package is checked against before any of it is used: the SHA-256 of its bytes
// and an Ed25519 signature (Base64) over "<version>\n<sha256 hex>", made with the project's
// signing key whose public half ships with the program (resources/update-signing.pub). The
// program checks a downloaded package with these, and the update helper checks it again itself
// before it touches the program folder. Plain C++ on OpenSSL, no Qt; any thread.
#include <string>

namespace updater {

// What the offer said of the package.
struct UpdateClaim {
    std::string version;
    std::string sha256Hex;        // 64 hexadecimal digits, either case
    std::string signatureBase64;  // canonical padded Base64 of the 64 signature bytes
};

// A public key file is a few lines of PEM; anything larger is not one.
constexpr long kMaxPublicKeyBytes = 4096;

// The SHA-256 of everything readable from `fd`, read from its start, as 64 lower-case
// hexadecimal digits; empty when it cannot be read. Leaves the file offset at the end.
std::string Sha256Hex(int fd);
// What the signature covers: "<version>\n<sha256 hex>".
std::string SignedMessage(const std::string& version, const std::string& sha256Hex);
// Whether `signatureBase64` is a valid Ed25519 signature of `message` under the PEM public key.
// False for a key that is not an Ed25519 public key and for a malformed signature.
bool VerifySignature(const std::string& publicKeyPem, const std::string& message, const std::string& signatureBase64);
// Whether `publicKeyPem` holds an Ed25519 public key (at most kMaxPublicKeyBytes of PEM).
bool IsPublicKey(const std::string& publicKeyPem);
// Reads a public key file (at most kMaxPublicKeyBytes); false with *error when it cannot.
bool ReadPublicKey(const std::string& path, std::string* pem, std::string* error);

// Empty when the bytes behind `fd` have the claimed SHA-256 and the claim's signature verifies
// with `publicKeyPem`; otherwise why not.
std::string CheckPackage(int fd, const UpdateClaim& claim, const std::string& publicKeyPem);

}  // namespace updater
