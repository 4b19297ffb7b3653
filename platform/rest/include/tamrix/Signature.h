#pragma once
// Request signing, shared by the client (signs) and the cloud side (verifies).
//
// Headers of every request (all text values percent-encoded UTF-8: the RFC 3986
// unreserved characters A-Z a-z 0-9 - . _ ~ stay, every other byte becomes %XX):
//   X-Client-Type     client type ("web")            library-wide
//   X-Client-Id       client id                      library-wide
//   X-Client-Version  client version                 library-wide
//   X-Project         project                        library-wide
//   X-Client-Ua       the eleven UA texts, each percent-encoded, joined by ","
//   X-Push-Id         client push id ("" until known)
//   X-Session-Id      session id of the client ("" before a login)
//   X-Identity        authentication identity ("account\name", "uuid\...", "default\...")
//   X-Timestamp       Unix time in whole seconds, decimal
//   X-Nonce           32 lower-case hex digits, fresh for every request
//   X-Signature       SignRequest(key, "POST", path, timestamp, nonce, body)
// The key itself never travels; the verifier looks it up by X-Identity. A verifier should
// refuse a timestamp more than kMaxClockSkewSeconds away from its clock.
//
// Threads: any.
#include <string>

namespace tamrix {

constexpr const char* kHeaderClientType = "X-Client-Type";
constexpr const char* kHeaderClientId = "X-Client-Id";
constexpr const char* kHeaderClientVersion = "X-Client-Version";
constexpr const char* kHeaderProject = "X-Project";
constexpr const char* kHeaderClientUa = "X-Client-Ua";
constexpr const char* kHeaderPushId = "X-Push-Id";
constexpr const char* kHeaderSessionId = "X-Session-Id";
constexpr const char* kHeaderIdentity = "X-Identity";
constexpr const char* kHeaderTimestamp = "X-Timestamp";
constexpr const char* kHeaderNonce = "X-Nonce";
constexpr const char* kHeaderSignature = "X-Signature";
constexpr int kMaxClockSkewSeconds = 300;

// Base64(HMAC-SHA256(key, method "\n" path "\n" timestamp "\n" nonce "\n"
// hex(SHA-256(body)))), standard Base64 alphabet with padding.
std::string SignRequest(const std::string& key, const std::string& method, const std::string& path,
                        const std::string& timestamp, const std::string& nonce, const std::string& body);

// Lower-case hex of SHA-256 of the bytes.
std::string Sha256Hex(const std::string& data);

// Comparison whose time does not depend on where the texts differ (for signatures).
bool ConstantTimeEquals(const std::string& a, const std::string& b);

// Percent-encoding of header texts (see above) and its inverse; PercentDecode returns
// false on a malformed escape.
std::string PercentEncode(const std::string& text);
bool PercentDecode(const std::string& text, std::string* out);

// Standard Base64 with padding; Base64Decode returns false on malformed input
// (whitespace is not allowed).
std::string Base64Encode(const std::string& bytes);
bool Base64Decode(const std::string& text, std::string* out);

}  // namespace tamrix
