/*
 * Turns a Range header into the stretches of a file to send, and lays out the multipart body that
 * carries several of them. PlanRanges parses the ranges first and only then fits them to the
 * file's size, sorts and merges them. MultipartLayout turns such a list into adjoining segments,
 * text and file in turn, in which At looks up a body offset. MultipartRanges walks the same
 * layout, so a body built in memory has the same bytes as one sent piece by piece.
 */
#include "ByteRanges.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cctype>

namespace devcloud {
namespace http {

namespace {

std::string Trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    // The cast matters: isspace is undefined for a negative char.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// Decimal digits only, at most 18 of them; false for anything else.
bool ReadNumber(const std::string& text, size_t* out) {
    // 18 digits stay below 10^18, which a 64-bit size_t holds, so the sum cannot overflow.
    if (text.empty() || text.size() > 18)
        return false;
    size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<size_t>(c - '0');
    }
    *out = value;
    return true;
}

struct Spec {
    bool suffix = false;  // "-n": the last n bytes
    bool open = false;    // "a-": from a to the end
    size_t first = 0;
    // In a suffix range this is the count n, not a position.
    size_t last = 0;
};

bool ParseSpec(const std::string& text, Spec* spec) {
    const size_t dash = text.find('-');
    if (dash == std::string::npos)
        return false;
    const std::string first = Trim(text.substr(0, dash));
    const std::string last = Trim(text.substr(dash + 1));
    // "-500" has nothing before the dash and asks for the last 500 bytes. A lone "-" fails, as
    // ReadNumber refuses the empty text.
    if (first.empty()) {
        spec->suffix = true;
        return ReadNumber(last, &spec->last);
    }
    if (!ReadNumber(first, &spec->first))
        return false;
    if (last.empty()) {
        spec->open = true;
        return true;
    }
    // Both ends are inclusive, so "5-5" is one byte; "9-5" is refused.
    return ReadNumber(last, &spec->last) && spec->last >= spec->first;
}

}  // namespace

RangePlan PlanRanges(const std::string& header, size_t size) {
    RangePlan plan;
    if (header.empty())
        return plan;
    const std::string value = Trim(header);
    static const std::string kUnit = "bytes=";
    if (value.compare(0, kUnit.size(), kUnit) != 0) {
        plan.status = 416;
        return plan;
    }
    std::vector<Spec> specs;
    size_t start = kUnit.size();
    for (;;) {
        const size_t comma = value.find(',', start);
        const std::string part = Trim(value.substr(start, comma == std::string::npos ? std::string::npos
                                                                                      : comma - start));
        Spec spec;
        // One unreadable part refuses the whole header, the ranges already read included.
        if (!ParseSpec(part, &spec)) {
            plan.status = 416;
            return plan;
        }
        specs.push_back(spec);
        // Counts the ranges as named, before merging. The ninth ends the parsing with the plan
        // still at its default of 200, so later parts are not looked at.
        if (specs.size() > kMaxRanges)
            return plan;  // too many to serve one by one: the whole file, once
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    std::vector<ByteRange> ranges;
    for (const Spec& s : specs) {
        if (s.suffix) {
            // "-0" names no byte and is dropped, as is any suffix of an empty file.
            if (s.last > 0 && size > 0) {
                // "-500" of a file of 200 bytes becomes offset 0, length 200.
                const size_t length = std::min(s.last, size);
                ranges.push_back({size - length, length});
            }
        } else if (s.first < size) {
            // s.first < size means size is at least 1, so size - 1 cannot wrap. With size 100,
            // "90-200" ends at 99 and has length 10.
            const size_t last = s.open ? size - 1 : std::min(s.last, size - 1);
            ranges.push_back({s.first, last - s.first + 1});
        }
    }
    if (ranges.empty()) {
        plan.status = 416;
        return plan;
    }
    // Once sorted by offset, a range can only meet the last one kept, so a single comparison is
    // enough below.
    std::sort(ranges.begin(), ranges.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
    for (const ByteRange& r : ranges) {
        if (!plan.ranges.empty()) {
            ByteRange& back = plan.ranges.back();
            // "<=" also joins ranges that touch: 0-4 and 5-9 give 5 <= 0 + 5 and become offset 0,
            // length 10. The max keeps the longer end when one range lies inside the other.
            if (r.offset <= back.offset + back.length) {
                back.length = std::max(back.offset + back.length, r.offset + r.length) - back.offset;
                continue;
            }
        }
        plan.ranges.push_back(r);
    }
    plan.status = 206;
    return plan;
}

std::string ContentRange(const ByteRange& range, size_t size) {
    // The last position is inclusive: offset 0, length 5 of 10 bytes gives "bytes 0-4/10". The
    // length must be at least 1, or the subtraction goes wrong; PlanRanges yields no empty range.
    return "bytes " + std::to_string(range.offset) + "-" + std::to_string(range.offset + range.length - 1) + "/" +
           std::to_string(size);
}

std::string NewBoundary() {
    unsigned char bytes[12] = {0};
    RAND_bytes(bytes, sizeof bytes);
    static const char kHex[] = "0123456789abcdef";
    std::string boundary = "devcloud-";
    for (unsigned char b : bytes) {
        boundary.push_back(kHex[b >> 4]);
        boundary.push_back(kHex[b & 0x0f]);
    }
    return boundary;
}

MultipartLayout::MultipartLayout(const std::vector<ByteRange>& ranges, size_t fileSize,
                                 const std::string& type, const std::string& boundary) {
    // Start is taken before m_size grows, which keeps the segments adjoining and in ascending
    // order, as the search in At requires.
    auto addText = [this](std::string text) {
        Segment segment;
        segment.start = m_size;
        segment.length = text.size();
        segment.text = std::move(text);
        m_size += segment.length;
        m_segments.push_back(std::move(segment));
    };
    // The line break before a delimiter belongs to the delimiter and not to the file's bytes. The
    // first delimiter opens the body and has none.
    std::string between;
    for (const ByteRange& r : ranges) {
        addText(between + "--" + boundary + "\r\nContent-Type: " + type +
                "\r\nContent-Range: " + ContentRange(r, fileSize) + "\r\n\r\n");
        Segment part;
        part.start = m_size;
        part.length = r.length;
        part.fromFile = true;
        part.fileOffset = r.offset;
        m_size += r.length;
        m_segments.push_back(part);
        between = "\r\n";
    }
    addText(between + "--" + boundary + "--\r\n");
}

MultipartLayout::Piece MultipartLayout::At(size_t offset, size_t maxBytes) const {
    Piece piece;
    // Finds the first segment that starts after offset; the one before it holds the byte. With
    // starts 0, 80 and 90, offset 85 finds 90, steps back to 80 and lies 5 within it.
    auto it = std::upper_bound(m_segments.begin(), m_segments.end(), offset,
                               [](size_t at, const Segment& s) { return at < s.start; });
    if (it == m_segments.begin() || offset >= m_size)
        return piece;
    const Segment& s = *--it;
    const size_t within = offset - s.start;
    // Cut at the segment's end, so a caller goes on with offset raised by the length it got, until
    // Size().
    const size_t length = std::min(maxBytes, s.length - within);
    if (s.fromFile) {
        piece.fromFile = true;
        piece.file = {s.fileOffset + within, length};
    } else {
        piece.text = s.text.substr(within, length);
    }
    return piece;
}

std::string MultipartRanges(const std::string& data, const std::vector<ByteRange>& ranges,
                            const std::string& type, const std::string& boundary) {
    // The ranges must have been planned for this same data: its size goes into the Content-Range
    // lines, and the offsets index it.
    const MultipartLayout layout(ranges, data.size(), type, boundary);
    std::string body;
    while (body.size() < layout.Size()) {
        const MultipartLayout::Piece piece = layout.At(body.size(), layout.Size());
        if (piece.fromFile)
            body.append(data, piece.file.offset, piece.file.length);
        else
            body += piece.text;
    }
    return body;
}

}  // namespace http
}  // namespace devcloud
