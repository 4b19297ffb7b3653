#pragma once
// UploadStore: the files accounts uploaded (their pictures), kept in memory and served below
// /files/<id>. An id is 32 lowercase hexadecimal digits, made at random; nothing else names a
// file, so no request path can reach anything but an uploaded file. Bounded by count and by
// total bytes: the oldest files go first.
// Threads: any (one internal lock).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace devcloud {

struct UploadedFile {
    std::string id;
    std::string owner;        // account that uploaded it
    std::string contentType;  // "image/jpeg" or "image/png"
    std::string bytes;
};

class UploadStore {
public:
    static constexpr size_t kIdLength = 32;

    explicit UploadStore(size_t maxFiles = 1000, size_t maxTotalBytes = 64 * 1024 * 1024)
        : m_maxFiles(maxFiles), m_maxTotalBytes(maxTotalBytes) {}

    // True when text has the form of a file id (it may still name no file).
    static bool IsFileId(const std::string& text);
    // The content type of a picture by its first bytes: "image/jpeg", "image/png", or "" for
    // anything else.
    static std::string PictureType(const std::string& bytes);

    // Keeps a file under a new id and returns the id; "" when the file alone is larger than the
    // store may hold or is not a picture.
    std::string Add(const std::string& owner, std::string bytes);
    // The file of an id, or null.
    std::shared_ptr<const UploadedFile> Find(const std::string& id) const;
    size_t Count() const;
    size_t TotalBytes() const;

private:
    const size_t m_maxFiles;
    const size_t m_maxTotalBytes;
    mutable std::mutex m_lock;
    std::map<std::string, std::shared_ptr<const UploadedFile>> m_files;
    std::deque<std::string> m_order;  // ids, oldest first
    size_t m_totalBytes = 0;
};

}  // namespace devcloud
