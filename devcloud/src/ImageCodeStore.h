#pragma once
// ImageCodeStore: the image codes handed out before a login. Each code is valid for one check
// within its lifetime; the picture is a small SVG showing the code, Base64-encoded. A code that
// has run out is still told apart from a wrong one for another lifetime (or until the capacity
// pushes it out); after that it is unknown, which reads as wrong.
// Threads: any (one internal lock).
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace devcloud {

struct ImageCode {
    std::string imageId;
    std::string code;       // four digits
    std::string imageData;  // Base64 of the SVG picture
    int expireSeconds = 0;
};

// The outcome of one check.
enum class ImageCodeVerdict {
    Passed,
    Wrong,    // unknown id, already checked, or another code
    Expired,  // a known id checked after the code's lifetime (whatever the code given)
};

class ImageCodeStore {
public:
    explicit ImageCodeStore(int lifetimeSeconds = 300, size_t capacity = 10000)
        : m_lifetimeMs(int64_t{lifetimeSeconds} * 1000), m_capacity(capacity) {}
    ImageCode Issue(int width, int height, int64_t nowMs);
    // Passed when the id is known, not expired and the code matches; a known id is used up
    // whatever the outcome.
    ImageCodeVerdict Check(const std::string& imageId, const std::string& code, int64_t nowMs);
    // The code issued last, used up or not (for tests through the control API); none before
    // the first.
    std::optional<ImageCode> Latest() const;

private:
    int64_t m_lifetimeMs;
    size_t m_capacity;
    mutable std::mutex m_lock;
    std::map<std::string, std::pair<std::string, int64_t>> m_codes;  // id -> (code, expiry)
    std::optional<ImageCode> m_latest;
};

// The SVG picture of a code (pure; width and height are clamped to sane sizes).
std::string ImageCodeSvg(const std::string& code, int width, int height);

}  // namespace devcloud
