/*
 * Holds uploaded pictures in memory under random ids and drops the oldest ones when a new picture
 * would exceed the file or byte limit. Add checks the bytes and builds the entry before taking the
 * lock, then updates the map, the order queue and the byte total under it, so that the three
 * agree. Find returns shared ownership, so a picture evicted meanwhile stays readable for a caller
 * that holds it.
 */
#include "UploadStore.h"

#include "Random.h"

namespace devcloud {

bool UploadStore::IsFileId(const std::string& text) {
    if (text.size() != kIdLength) {
        return false;
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::string UploadStore::PictureType(const std::string& bytes) {
    static const std::string kJpeg("\xFF\xD8\xFF", 3);
    static const std::string kPng("\x89PNG\r\n\x1A\n", 8);
    if (bytes.compare(0, kJpeg.size(), kJpeg) == 0) {
        return "image/jpeg";
    }
    if (bytes.compare(0, kPng.size(), kPng) == 0) {
        return "image/png";
    }
    return std::string();
}

std::string UploadStore::Add(const std::string& owner, std::string bytes) {
    const std::string type = PictureType(bytes);
    if (type.empty() || bytes.size() > m_maxTotalBytes || m_maxFiles == 0) {
        return std::string();
    }
    auto file = std::make_shared<UploadedFile>();
    file->id = RandomHex(kIdLength / 2);
    file->owner = owner;
    file->contentType = type;
    file->bytes = std::move(bytes);
    std::lock_guard<std::mutex> l(m_lock);
    // Evicts from the front until both limits hold. With a 10-byte limit, files of 5 and 3 held
    // and 4 arriving, dropping the 5 leaves 3 + 4 = 7. The size check above ensures that the file
    // fits an emptied store.
    while (!m_order.empty() &&
           (m_files.size() >= m_maxFiles || m_totalBytes + file->bytes.size() > m_maxTotalBytes)) {
        auto it = m_files.find(m_order.front());
        if (it != m_files.end()) {
            m_totalBytes -= it->second->bytes.size();
            m_files.erase(it);
        }
        m_order.pop_front();
    }
    m_totalBytes += file->bytes.size();
    m_order.push_back(file->id);
    m_files[file->id] = file;
    return file->id;
}

std::shared_ptr<const UploadedFile> UploadStore::Find(const std::string& id) const {
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_files.find(id);
    return it == m_files.end() ? nullptr : it->second;
}

size_t UploadStore::Count() const {
    std::lock_guard<std::mutex> l(m_lock);
    return m_files.size();
}

size_t UploadStore::TotalBytes() const {
    std::lock_guard<std::mutex> l(m_lock);
    return m_totalBytes;
}

}  // namespace devcloud
