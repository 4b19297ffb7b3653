/*
 * Reads and writes JSON through jsoncpp, keeping its readers, writers and output stream per thread
 * so that they need no lock and are not rebuilt on each call. The read options are turned into a
 * normalized key, which picks or makes the matching reader; the stream and string forms of reading
 * end in the one that takes a pointer and a size. Problems come back as a false result with a
 * one-line message. Checking that decoded strings are valid UTF-8 is a separate step, to be called
 * with the same text the value was read from.
 */
#include "vtl/JsonText.h"

#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "vtl/Utf8.h"

namespace vtl {

namespace {

// Readers kept per thread: making one costs more than reading a small text. Callers use a
// handful of fixed option sets; the bound only guards against a caller that varies them.
constexpr size_t kMaxReadersPerThread = 16;

struct ReaderKey {
    bool comments;
    bool textAfterValue;
    bool duplicateKeys;
    bool strict;
    int depthLimit;

    bool operator==(const ReaderKey& o) const {
        return comments == o.comments && textAfterValue == o.textAfterValue &&
               duplicateKeys == o.duplicateKeys && strict == o.strict && depthLimit == o.depthLimit;
    }
};

// Brings options that mean the same to the same key, so that they share a reader. A depth limit
// below 1 becomes 1, and strict clears the three permissions, since strict mode decides them
// itself.
ReaderKey KeyOf(const JsonReadOptions& options) {
    ReaderKey key{options.comments, options.textAfterValue, options.duplicateKeys, options.strict,
                  options.depthLimit < 1 ? 1 : options.depthLimit};
    if (key.strict) {
        key.comments = false;
        key.textAfterValue = false;
        key.duplicateKeys = false;
    }
    return key;
}

std::unique_ptr<Json::CharReader> MakeReader(const ReaderKey& key) {
    Json::CharReaderBuilder builder;
    if (key.strict) {
        // This fills in the library's own strict settings, a stack limit among them, so the two
        // settings below must come after it to take effect.
        Json::CharReaderBuilder::strictMode(&builder.settings_);
    } else {
        builder["allowComments"] = key.comments;
        builder["failIfExtra"] = !key.textAfterValue;
        builder["rejectDupKeys"] = !key.duplicateKeys;
    }
    builder["collectComments"] = false;
    builder["stackLimit"] = key.depthLimit;
    return std::unique_ptr<Json::CharReader>(builder.newCharReader());
}

// The reference is good until a later call on the same thread drops that reader, so it should be
// used at once and not stored.
Json::CharReader& ReaderFor(const JsonReadOptions& options) {
    thread_local std::vector<std::pair<ReaderKey, std::unique_ptr<Json::CharReader>>> readers;
    const ReaderKey key = KeyOf(options);
    for (auto& entry : readers) {
        if (entry.first == key) {
            return *entry.second;
        }
    }
    if (readers.size() >= kMaxReadersPerThread) {
        // The reader made first goes, however recently it was used: with 16 kept, a 17th key
        // pushes out entry 0.
        readers.erase(readers.begin());
    }
    readers.emplace_back(key, MakeReader(key));
    return *readers.back().second;
}

// One writer for each of the two escape settings, made on first use in the thread.
Json::StreamWriter& CompactWriter(bool escapeNonAscii) {
    thread_local std::unique_ptr<Json::StreamWriter> writers[2];
    std::unique_ptr<Json::StreamWriter>& writer = writers[escapeNonAscii ? 1 : 0];
    if (!writer) {
        Json::StreamWriterBuilder builder;
        // An empty indentation makes the library write everything on one line.
        builder["indentation"] = "";
        builder["emitUTF8"] = !escapeNonAscii;
        writer.reset(builder.newStreamWriter());
    }
    return *writer;
}

void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

// The library's message lists each problem as "* Line l, Column c\n  text\n"; one line reads
// better in a log.
std::string OneLine(const std::string& messages) {
    std::string out;
    bool space = false;
    for (char c : messages) {
        if (c == '\n' || c == '\r' || c == '\t' || c == ' ') {
            space = !out.empty();
            continue;
        }
        if (space) {
            out.push_back(' ');
            space = false;
        }
        out.push_back(c);
    }
    if (out.size() > 2 && out[0] == '*' && out[1] == ' ') {
        out.erase(0, 2);
    }
    return out.empty() ? std::string("not valid JSON") : out;
}

// True when the text holds a "\u" escape of D800-DFFF (either case). An escaped backslash is
// stepped over; in text outside strings a match only costs a walk that finds nothing.
bool HoldsSurrogateEscape(const char* text, size_t size) {
    const char* p = text;
    const char* const end = text + size;
    while (end - p >= 4) {
        // The last three bytes are left out of the search, so p[1] to p[3] can be read for
        // whatever is found.
        p = static_cast<const char*>(std::memchr(p, '\\', static_cast<size_t>(end - p - 3)));
        if (p == nullptr)
            return false;
        const char c = p[3];
        if (p[1] == 'u' && (p[2] == 'd' || p[2] == 'D') &&
            ((c >= '8' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return true;
        p += p[1] == '\\' ? 2 : 1;
    }
    return false;
}

bool IsUtf8(const char* begin, const char* end) {
    const size_t size = static_cast<size_t>(end - begin);
    return FindInvalidUtf8(begin, size) == size;
}

}  // namespace

JsonReadOptions JsonReadOptions::Standard(int depthLimit) {
    JsonReadOptions options;
    options.depthLimit = depthLimit;
    return options;
}

JsonReadOptions JsonReadOptions::Strict(int depthLimit) {
    JsonReadOptions options;
    options.strict = true;
    options.duplicateKeys = false;
    options.depthLimit = depthLimit;
    return options;
}

JsonReadOptions JsonReadOptions::Lenient(int depthLimit) {
    JsonReadOptions options;
    options.comments = true;
    options.textAfterValue = true;
    options.depthLimit = depthLimit;
    return options;
}

// On failure `out` keeps what it held, because parsing goes into a local value that is swapped in
// only at the end. `error` may be null and is left untouched on success.
bool JsonText::Read(const char* data, size_t size, Json::Value* out, const JsonReadOptions& options,
                    std::string* error) {
    if (out == nullptr) {
        SetError(error, "no place to put the value");
        return false;
    }
    if (data == nullptr) {
        if (size != 0) {
            SetError(error, "no text to read");
            return false;
        }
        data = "";
    }
    Json::Value value;
    std::string messages;
    try {
        if (!ReaderFor(options).parse(data, data + size, &value, &messages)) {
            SetError(error, OneLine(messages));
            return false;
        }
    } catch (const Json::RuntimeError&) {
        // The only error the reader throws for: nesting beyond its stack limit.
        SetError(error, "nested deeper than " + std::to_string(KeyOf(options).depthLimit) + " levels");
        return false;
    } catch (const std::exception& e) {
        SetError(error, std::string("cannot be read: ") + e.what());
        return false;
    }
    out->swap(value);
    return true;
}

bool JsonText::Read(const std::string& text, Json::Value* out, const JsonReadOptions& options,
                    std::string* error) {
    return Read(text.data(), text.size(), out, options, error);
}

bool JsonText::Read(std::istream& in, Json::Value* out, const JsonReadOptions& options, std::string* error) {
    std::string text;
    try {
        // Reading from the stream's buffer keeps white space, which formatted input would skip.
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception& e) {
        SetError(error, std::string("cannot be read: ") + e.what());
        return false;
    }
    if (in.bad()) {
        SetError(error, "the stream failed while reading");
        return false;
    }
    return Read(text, out, options, error);
}

// Raw bytes of the text are not judged here: without a surrogate escape the answer is true at
// once. Otherwise the whole value is walked, member names as well as strings, and the first one
// that is not UTF-8 ends it.
bool JsonText::DecodedAsUtf8(const char* text, size_t size, const Json::Value& value) {
    if (text == nullptr || !HoldsSurrogateEscape(text, size))
        return true;
    // Without recursion: the value may be nested as deep as its reader allowed.
    std::vector<const Json::Value*> pending{&value};
    while (!pending.empty()) {
        const Json::Value* v = pending.back();
        pending.pop_back();
        if (v->isString()) {
            const char* begin = nullptr;
            const char* end = nullptr;
            if (v->getString(&begin, &end) && !IsUtf8(begin, end))
                return false;
        } else if (v->isObject()) {
            for (auto it = v->begin(); it != v->end(); ++it) {
                const char* end = nullptr;
                const char* name = it.memberName(&end);
                if (name != nullptr && !IsUtf8(name, end))
                    return false;
                pending.push_back(&*it);
            }
        } else if (v->isArray()) {
            for (const Json::Value& element : *v)
                pending.push_back(&element);
        }
    }
    return true;
}

std::string JsonText::WriteCompact(const Json::Value& value, bool escapeNonAscii) {
    // The stream is kept per thread too (a request or an answer is written on every call);
    // one that grew for a large text is not kept.
    constexpr size_t kKeptBytes = 64 * 1024;
    thread_local std::ostringstream out;
    // Emptying the text does not reset the error flags, so clear() is needed too, or one failed
    // write would spoil the later ones.
    out.str(std::string());
    out.clear();
    CompactWriter(escapeNonAscii).write(value, &out);
    std::string text = out.str();
    // A text of exactly 65536 bytes keeps the stream; one byte more replaces it with a new, small
    // one.
    if (text.size() > kKeptBytes) {
        out = std::ostringstream();
    }
    return text;
}

}  // namespace vtl
