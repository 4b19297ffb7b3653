#pragma once
// WebRoot: the static web pages devcloud serves on GET (the embedded pages of the client and
// the pictures below static/). A request path names a regular file below the root folder: the
// path as the HTTP library decoded it, made of plain segments (no "..", no empty or NUL byte
// name), that stays below the root once links are resolved; a folder stands for its
// index.html. Anything else is not found.
// Threads: any (the object is read-only after construction).
#include <string>

namespace devcloud {

class WebRoot {
public:
    // An empty folder serves nothing.
    explicit WebRoot(std::string folder);

    // The file a decoded request path names, or "" when it names none.
    std::string FileFor(const std::string& requestPath) const;
    // The MIME type of a file by its extension (application/octet-stream when unknown).
    static std::string MimeTypeOf(const std::string& file);

    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;     // as given
    std::string m_canonical;  // resolved, "" when missing
};

}  // namespace devcloud
