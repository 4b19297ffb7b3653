#pragma once
// FileAnswer: a GET answered with a file from the disk, whole or the byte ranges its Range
// header asks for (see ByteRanges: one range, several as multipart/byteranges, 416). The file
// is read as the answer goes out, at most kFileChunkBytes at a time, whatever the ranges:
// nothing of it is copied into the answer beforehand, so many answers at once cost little
// memory.
// Threads: a handler's thread; the content provider it sets runs on that thread too.
#include <cstddef>
#include <string>

#include <httplib.h>

namespace devcloud {
namespace http {

constexpr size_t kFileChunkBytes = 64 * 1024;

// Sets res to answer with the file at path (of the given content type). False, with res left
// as it was, when the file cannot be opened.
bool AnswerWithFile(const httplib::Request& req, httplib::Response& res, const std::string& path,
                    const std::string& type);

}  // namespace http
}  // namespace devcloud
