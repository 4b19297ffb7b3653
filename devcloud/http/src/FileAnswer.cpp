#include "FileAnswer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "ByteRanges.h"

namespace devcloud {
namespace http {

namespace {

// Reads length bytes at offset of the file into the sink, one chunk at a time.
bool SendStretch(std::ifstream& file, size_t offset, size_t length, httplib::DataSink& sink) {
    char chunk[kFileChunkBytes];
    const size_t n = std::min(length, sizeof chunk);
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    if (!file.read(chunk, static_cast<std::streamsize>(n)))
        return false;
    return sink.write(chunk, n);
}

}  // namespace

bool AnswerWithFile(const httplib::Request& req, httplib::Response& res, const std::string& path,
                    const std::string& type) {
    std::error_code ec;
    const uintmax_t fileSize = std::filesystem::file_size(path, ec);
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    if (ec || !*file)
        return false;
    const size_t size = static_cast<size_t>(fileSize);
    res.set_header("Accept-Ranges", "bytes");
    const RangePlan plan = PlanRanges(req.get_header_value("Range"), size);
    if (plan.status == 416) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return true;
    }
    auto stretch = [file](size_t base, size_t length) {
        return [file, base, length](size_t offset, size_t wanted, httplib::DataSink& sink) {
            return SendStretch(*file, base + offset, std::min(wanted, length - offset), sink);
        };
    };
    if (plan.status == 200) {
        res.status = 200;
        res.set_content_provider(size, type, stretch(0, size));
        return true;
    }
    res.status = 206;
    if (plan.ranges.size() == 1) {
        const ByteRange& r = plan.ranges.front();
        res.set_header("Content-Range", ContentRange(r, size));
        res.set_content_provider(r.length, type, stretch(r.offset, r.length));
        return true;
    }
    const std::string boundary = NewBoundary();
    auto layout = std::make_shared<const MultipartLayout>(plan.ranges, size, type, boundary);
    res.set_content_provider(layout->Size(), "multipart/byteranges; boundary=" + boundary,
                             [file, layout](size_t offset, size_t, httplib::DataSink& sink) {
                                 const MultipartLayout::Piece piece = layout->At(offset, kFileChunkBytes);
                                 if (piece.fromFile)
                                     return SendStretch(*file, piece.file.offset, piece.file.length, sink);
                                 return !piece.text.empty() &&
                                        sink.write(piece.text.data(), piece.text.size());
                             });
    return true;
}

}  // namespace http
}  // namespace devcloud
