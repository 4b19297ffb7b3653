#pragma once
// ImageCodeStore: the image codes handed out before a login. Each code is valid for one check
// within its lifetime; the picture is a small SVG showing the code, Base64-encoded.
// Threads: any (one internal lock).
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace devcloud {

struct ImageCode {
    std::string imageId;
    std::string code;       // four digits
    std::string imageData;  // Base64 of the SVG picture
    int expireSeconds = 0;
};

class ImageCodeStore {
public:
    explicit ImageCodeStore(int lifetimeSeconds = 300, size_t capacity = 10000)
        : m_lifetimeMs(int64_t{lifetimeSeconds} * 1000), m_capacity(capacity) {}
    ImageCode Issue(int width, int height, int64_t nowMs);
    // True when the id is known, not expired and the code matches; the id is used up either way.
    bool Check(const std::string& imageId, const std::string& code, int64_t nowMs);

private:
    int64_t m_lifetimeMs;
    size_t m_capacity;
    std::mutex m_lock;
    std::map<std::string, std::pair<std::string, int64_t>> m_codes;  // id -> (code, expiry)
};

// The SVG picture of a code (pure; width and height are clamped to sane sizes).
std::string ImageCodeSvg(const std::string& code, int width, int height);

}  // namespace devcloud
