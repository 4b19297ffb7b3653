#pragma once
// ByteRanges: what a file answer sends for a Range header. A request may name at most
// kMaxRanges ranges; more than that get the whole file once (200). Ranges that overlap or
// touch are merged, ranges that start beyond the end are dropped; none left: 416. A header
// that is not a byte-range header is refused with 416.
// Pure functions; threads: any.
#include <cstddef>
#include <string>
#include <vector>

namespace devcloud {
namespace http {

constexpr size_t kMaxRanges = 8;

struct ByteRange {
    size_t offset = 0;
    size_t length = 0;
};

struct RangePlan {
    int status = 200;               // 200: the whole file; 206: the ranges; 416: none satisfiable
    std::vector<ByteRange> ranges;  // for 206: ascending, neither overlapping nor touching
};

// header: the Range header's value ("" when there was none); size: the file's size.
RangePlan PlanRanges(const std::string& header, size_t size);

// "bytes first-last/size" for one range.
std::string ContentRange(const ByteRange& range, size_t size);

// A random multipart boundary ("devcloud-" and 24 hexadecimal digits).
std::string NewBoundary();

// The multipart/byteranges body of a 206 answer with several ranges of a file, laid out so
// that it can be sent piece by piece: the texts around the ranges are kept (a few hundred
// bytes), the ranges themselves are named, to be read from the file when their turn comes.
class MultipartLayout {
public:
    MultipartLayout(const std::vector<ByteRange>& ranges, size_t fileSize, const std::string& type,
                    const std::string& boundary);

    // The body's length in bytes.
    size_t Size() const { return m_size; }

    // What the body holds from offset on, at most maxBytes of it and never across a piece:
    // text of the layout, or a stretch of the file.
    struct Piece {
        std::string text;
        bool fromFile = false;
        ByteRange file;  // when fromFile
    };
    Piece At(size_t offset, size_t maxBytes) const;

private:
    struct Segment {
        size_t start = 0;  // offset in the body
        size_t length = 0;
        std::string text;  // when not from the file
        bool fromFile = false;
        size_t fileOffset = 0;
    };
    std::vector<Segment> m_segments;
    size_t m_size = 0;
};

// The same body built whole from data (the file's bytes), for data that is small.
std::string MultipartRanges(const std::string& data, const std::vector<ByteRange>& ranges,
                            const std::string& type, const std::string& boundary);

}  // namespace http
}  // namespace devcloud
