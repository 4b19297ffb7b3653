#pragma once
// CraftedContent: bytes that tests have devcloud serve on a GET path in place of its web root
// (hostile pictures with a huge declared size, say), through the control API:
//   POST /_control/content        {"path": "/static/...", "contentType": "image/png", "base64": "..."}
//   POST /_control/content/clear  every path serves its web-root file again
// At most kMaxBytes in all (the oldest path goes first). Threads: any (one internal lock).
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <vtl/Json.h>

namespace devcloud {

class CraftedContent {
public:
    static constexpr size_t kMaxBytes = size_t{64} << 20;

    struct Body {
        std::string contentType;
        std::string bytes;
    };

    // Takes one path's content from the control call's JSON; false with *error when it is not one.
    bool Set(const vtl::Json::Value& v, std::string* error);
    void Clear();
    // What to serve on this path, when a test crafted something for it.
    std::optional<Body> Find(const std::string& path) const;

private:
    mutable std::mutex m_lock;
    std::map<std::string, Body> m_bodies;
    std::map<unsigned long long, std::string> m_order;  // age -> path, oldest first
    unsigned long long m_next = 0;
    size_t m_bytes = 0;
};

}  // namespace devcloud
