/*
 * Keeps bodies that tests upload, keyed by web path, within one byte budget. Set checks and
 * decodes the call's JSON without the lock, then puts the body in under it; Find hands out a copy,
 * so an answer in progress survives a later Set or Clear. m_bodies, m_order and m_bytes describe
 * the same entries and must change together.
 */
#include "CraftedContent.h"

#include <vector>

#include "ZRSecurity.h"

namespace devcloud {

bool CraftedContent::Set(const vtl::Json::Value& v, std::string* error) {
    if (!v.isObject() || !v["path"].isString() || !v["contentType"].isString() || !v["base64"].isString()) {
        *error = "\"path\", \"contentType\" and \"base64\" are required texts";
        return false;
    }
    const std::string path = v["path"].asString();
    if (path.empty() || path[0] != '/' || path.compare(0, 10, "/_control/") == 0 || path.compare(0, 5, "/api/") == 0) {
        *error = "\"path\" must be a web path (not /api/ or /_control/)";
        return false;
    }
    const std::string text = v["base64"].asString();
    // Four Base64 characters carry three bytes, so this bounds the decoded size before the buffer
    // is allocated, and keeps the int cast below in range.
    if (text.size() / 4 * 3 > kMaxBytes) {
        *error = "the content is too large";
        return false;
    }
    std::vector<unsigned char> bytes(text.size() / 4 * 3 + 4);
    int length = 0;
    if (ZRSecurity::Base64Decode(text.data(), static_cast<int>(text.size()), bytes.data(), &length) !=
        ZRSecurity::kOk) {
        *error = "\"base64\" is not Base64";
        return false;
    }
    Body body{v["contentType"].asString(), std::string(bytes.begin(), bytes.begin() + length)};
    std::lock_guard<std::mutex> l(m_lock);
    // A path set again first gives back its old bytes and age, so it counts once and becomes the
    // newest.
    auto old = m_bodies.find(path);
    if (old != m_bodies.end()) {
        m_bytes -= old->second.bytes.size();
        for (auto it = m_order.begin(); it != m_order.end(); ++it) {
            if (it->second == path) {
                m_order.erase(it);
                break;
            }
        }
        m_bodies.erase(old);
    }
    // Drops the oldest paths until the new body fits: with 60 MiB held, a 10 MiB body needs at
    // least 6 MiB freed.
    while (!m_order.empty() && m_bytes + body.bytes.size() > kMaxBytes) {
        auto oldest = m_bodies.find(m_order.begin()->second);
        m_bytes -= oldest->second.bytes.size();
        m_bodies.erase(oldest);
        m_order.erase(m_order.begin());
    }
    m_bytes += body.bytes.size();
    // m_next keeps growing, even across Clear, so the smallest key is the oldest path.
    m_order[m_next++] = path;
    m_bodies[path] = std::move(body);
    return true;
}

void CraftedContent::Clear() {
    std::lock_guard<std::mutex> l(m_lock);
    m_bodies.clear();
    m_order.clear();
    m_bytes = 0;
}

std::optional<CraftedContent::Body> CraftedContent::Find(const std::string& path) const {
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_bodies.find(path);
    if (it == m_bodies.end()) {
        return std::nullopt;
    }
    return it->second;
}

}  // namespace devcloud
