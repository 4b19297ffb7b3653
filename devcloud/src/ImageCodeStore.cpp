/*
 * Hands out short digit codes as pictures and judges each at most once. Issue makes an id and a
 * code, draws the code through ImageCodeSvg and keeps it with its expiry under the id; Check looks
 * the id up and removes it whatever the answer. Both take the time in milliseconds from the
 * caller, so both must be given the same clock.
 */
#include "ImageCodeStore.h"

#include <tamrix/Signature.h>

#include <algorithm>

#include "Random.h"

namespace devcloud {

// Absolute text coordinates: SVG Tiny renderers (the program's among them) take no percentages
// there and would put the digits outside the picture.
std::string ImageCodeSvg(const std::string& code, int width, int height) {
    // Integer arithmetic places the text: 100 by 40 gives x 50, baseline 28 and font size 26.
    const int w = std::clamp(width, 40, 1000);
    const int h = std::clamp(height, 16, 500);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) +
           "\"><rect width=\"100%\" height=\"100%\" fill=\"#eef\"/><text x=\"" + std::to_string(w / 2) +
           "\" y=\"" + std::to_string(h * 7 / 10) + "\" " +
           "font-size=\"" + std::to_string(h * 2 / 3) +
           "\" text-anchor=\"middle\" font-family=\"monospace\">" + code + "</text></svg>";
}

ImageCode ImageCodeStore::Issue(int width, int height, int64_t nowMs) {
    ImageCode ic;
    ic.imageId = RandomHex(12);
    ic.code = RandomDigits(4);
    ic.imageData = tamrix::Base64Encode(ImageCodeSvg(ic.code, width, height));
    ic.expireSeconds = static_cast<int>(m_lifetimeMs / 1000);
    std::lock_guard<std::mutex> l(m_lock);
    // Run-out codes stay one more lifetime, so that a late check hears "expired".
    for (auto it = m_codes.begin(); it != m_codes.end();) {
        // With a lifetime of 300000 ms, a code issued at 0 expires at 300000 and is removed by the
        // first Issue after 600000.
        it = it->second.second + m_lifetimeMs < nowMs ? m_codes.erase(it) : std::next(it);
    }
    if (m_codes.size() >= m_capacity) {
        m_codes.erase(m_codes.begin());
    }
    m_codes[ic.imageId] = {ic.code, nowMs + m_lifetimeMs};
    m_latest = ic;
    return ic;
}

ImageCodeVerdict ImageCodeStore::Check(const std::string& imageId, const std::string& code, int64_t nowMs) {
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_codes.find(imageId);
    if (it == m_codes.end()) {
        return ImageCodeVerdict::Wrong;
    }
    // The exact expiry millisecond still counts as in time. Both results are taken before the
    // erase, which invalidates the iterator.
    const bool expired = it->second.second < nowMs;
    const bool right = it->second.first == code;
    m_codes.erase(it);
    if (expired) {
        return ImageCodeVerdict::Expired;
    }
    return right ? ImageCodeVerdict::Passed : ImageCodeVerdict::Wrong;
}

std::optional<ImageCode> ImageCodeStore::Latest() const {
    std::lock_guard<std::mutex> l(m_lock);
    return m_latest;
}

}  // namespace devcloud
