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

// The multipart/byteranges body of a 206 answer with several ranges of data.
std::string MultipartRanges(const std::string& data, const std::vector<ByteRange>& ranges,
                            const std::string& type, const std::string& boundary);

}  // namespace http
}  // namespace devcloud
