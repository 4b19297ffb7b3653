/*
 * Maps a decoded request path to a regular file below the root folder, and a file name to its MIME
 * type. FileFor first refuses paths with odd segments, then resolves links and checks that the
 * result still lies below the resolved root, since a link could lead out of it. Each refusal gives
 * an empty string.
 */
#include "WebRoot.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <memory>

namespace devcloud {

namespace {

// The resolved form of a path (links followed), "" when it does not exist.
std::string Canonical(const std::string& path) {
    // With a null buffer realpath allocates the result with malloc, so it must be released with
    // free.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

bool IsBelow(const std::string& path, const std::string& root) {
    // The slash test stops a sibling from matching by prefix: "/srv/web2/a" starts with "/srv/web"
    // but has '2' where the slash must be.
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

// Plain segments only: "/a/b.html", "/", "/a/" pass; "..", "//", "/./", NUL bytes do not.
bool IsPlainPath(const std::string& path) {
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) {
        return false;
    }
    size_t start = 1;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") {
            return false;
        }
        // Skips the slash. For "/a/" start becomes 3, the path's size, so the loop ends and one
        // trailing slash passes; "/a//b" yields an empty segment and fails.
        start = end + 1;
    }
    return true;
}

}  // namespace

WebRoot::WebRoot(std::string folder) : m_folder(std::move(folder)) {
    if (!m_folder.empty()) {
        // Resolved once: a folder missing now leaves this empty, and FileFor finds nothing for the
        // object's whole life.
        m_canonical = Canonical(m_folder);
    }
}

std::string WebRoot::FileFor(const std::string& requestPath) const {
    if (m_canonical.empty() || !IsPlainPath(requestPath)) {
        return std::string();
    }
    std::string file = Canonical(m_canonical + requestPath);
    if (file.empty() || (file != m_canonical && !IsBelow(file, m_canonical))) {
        return std::string();
    }
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) {
        return std::string();
    }
    if (S_ISDIR(st.st_mode)) {
        // Resolved and checked again, because index.html may itself be a link that leaves the
        // root. stat then refreshes st for the regular-file test below.
        file = Canonical(file + "/index.html");
        if (file.empty() || !IsBelow(file, m_canonical) || stat(file.c_str(), &st) != 0) {
            return std::string();
        }
    }
    return S_ISREG(st.st_mode) ? file : std::string();
}

std::string WebRoot::MimeTypeOf(const std::string& file) {
    static const std::map<std::string, std::string> kTypes = {
        {"html", "text/html; charset=utf-8"},
        {"htm", "text/html; charset=utf-8"},
        {"js", "application/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"json", "application/json"},
        {"txt", "text/plain; charset=utf-8"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"svg", "image/svg+xml"},
        {"ico", "image/x-icon"},
    };
    const size_t slash = file.rfind('/');
    const size_t dot = file.rfind('.');
    // A dot before the last slash belongs to a folder: "/v1.2/readme" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return "application/octet-stream";
    }
    std::string ext = file.substr(dot + 1);
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    auto it = kTypes.find(ext);
    return it == kTypes.end() ? "application/octet-stream" : it->second;
}

}  // namespace devcloud
