/*
 * Replaces the values of secret-named JSON members in a text with kMaskedValue. MaskSecrets starts
 * Mask, which makes one pass over the characters and does not need the text to be valid JSON: a
 * quoted string followed by a colon counts as a name, judged by IsSecretName, and other strings
 * count as values. A string value may itself hold JSON, so MaskNestedString decodes it, runs Mask
 * on the content one level deeper and encodes the result again. No state is kept between calls.
 */
#include "tamrix/LogMask.h"

#include <cctype>

namespace tamrix {
namespace {

// Bounds the recursion between Mask and MaskNestedString, one level per string nested in a string.
constexpr int kMaxDepth = 8;

bool EndsWith(const std::string& text, const char* tail) {
    const std::string t(tail);
    // The size test comes first: without it the subtraction would wrap around for a text shorter
    // than the tail.
    return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

// Index just past the string token that starts with the quote at `start` (text.size()
// when it is not closed).
size_t StringEnd(const std::string& text, size_t start) {
    size_t i = start + 1;
    while (i < text.size()) {
        if (text[i] == '\\') {
            // Skips the escaped character too, so an escaped quote does not end the token. A
            // backslash as the last character takes i past the end, which the loop test and the
            // final return cover.
            i += 2;
        } else if (text[i] == '"') {
            return i + 1;
        } else {
            ++i;
        }
    }
    return text.size();
}

size_t SkipSpace(const std::string& text, size_t i) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) {
        ++i;
    }
    return i;
}

// Example: 0xE9 takes the second branch and gives 0xC3 0xA9.
void AppendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Reads four hex digits of either case; `value` is written only when all four are there.
bool Hex4(const std::string& text, size_t at, unsigned long* value) {
    if (at + 4 > text.size()) {
        return false;
    }
    unsigned long v = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const int c = static_cast<unsigned char>(text[i]);
        if (!std::isxdigit(c)) {
            return false;
        }
        v = v * 16 + static_cast<unsigned long>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    *value = v;
    return true;
}

// The content of a string token without its quotes; false on a malformed escape.
bool Unescape(const std::string& inner, std::string* out) {
    out->clear();
    for (size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] != '\\') {
            out->push_back(inner[i]);
            continue;
        }
        if (++i >= inner.size()) {
            return false;
        }
        switch (inner[i]) {
            case '"':
            case '\\':
            case '/':
                out->push_back(inner[i]);
                break;
            case 'b':
                out->push_back('\b');
                break;
            case 'f':
                out->push_back('\f');
                break;
            case 'n':
                out->push_back('\n');
                break;
            case 'r':
                out->push_back('\r');
                break;
            case 't':
                out->push_back('\t');
                break;
            case 'u': {
                unsigned long cp = 0;
                if (!Hex4(inner, i + 1, &cp)) {
                    return false;
                }
                i += 4;
                unsigned long low = 0;
                if (cp >= 0xD800 && cp < 0xDC00 && i + 6 < inner.size() && inner[i + 1] == '\\' &&
                    inner[i + 2] == 'u' && Hex4(inner, i + 3, &low) && low >= 0xDC00 && low < 0xE000) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    i += 6;
                }
                AppendUtf8(*out, cp);
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

std::string Escape(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    // Unsigned on purpose: with a signed char the bytes from 0x80 up would be negative, pass the
    // `< 0x20` test and index outside kHex. As it is, UTF-8 sequences are copied byte by byte.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0x0F]);
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    return out;
}

// Declared ahead because Mask and MaskNestedString call each other.
std::string Mask(const std::string& text, int depth);

// A string token that is a value: when its content is JSON holding secrets, the token
// with those masked, else the token unchanged.
std::string MaskNestedString(const std::string& token, int depth) {
    // An unclosed string is returned as it is, since the substr below counts on a quote at both
    // ends; for a lone quote its length would wrap around.
    if (depth >= kMaxDepth || token.size() < 2 || token.back() != '"') {
        return token;
    }
    std::string inner;
    if (!Unescape(token.substr(1, token.size() - 2), &inner)) {
        return token;
    }
    const size_t first = SkipSpace(inner, 0);
    // Only content that begins like an object or array is scanned; plain text keeps its token.
    if (first >= inner.size() || (inner[first] != '{' && inner[first] != '[')) {
        return token;
    }
    const std::string masked = Mask(inner, depth + 1);
    // Escape need not spell a character as the source did (an escaped slash comes back plain), so
    // the token is rebuilt only when something was masked.
    return masked == inner ? token : "\"" + Escape(masked) + "\"";
}

std::string Mask(const std::string& text, int depth) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '"') {
            out.push_back(text[i++]);
            continue;
        }
        const size_t end = StringEnd(text, i);
        const std::string token = text.substr(i, end - i);
        const size_t colon = SkipSpace(text, end);
        // A string with no colon after it is a value or an array element, and is searched for
        // nested JSON instead of being judged as a name.
        const bool isKey = colon < text.size() && text[colon] == ':';
        if (!isKey) {
            out += MaskNestedString(token, depth);
            i = end;
            continue;
        }
        out += token;
        std::string name;
        const bool secret =
            token.size() >= 2 && Unescape(token.substr(1, token.size() - 2), &name) && IsSecretName(name);
        const size_t valueStart = SkipSpace(text, colon + 1);
        out.append(text, end, valueStart - end);  // spaces, the colon, spaces
        i = valueStart;
        // The value has not been consumed here: the next turns of the loop copy it, and a string
        // among it goes through MaskNestedString.
        if (!secret || i >= text.size()) {
            continue;
        }
        if (text[i] == '"') {
            i = StringEnd(text, i);
            out += "\"";
            out += kMaskedValue;
            out += "\"";
        } else if (text[i] != '{' && text[i] != '[') {
            // A number, true, false or null runs up to a comma, a closing bracket or white space.
            // In {"token": 123, "n": 1} j stops at the comma and 123 gives way to the quoted mask;
            // when nothing stands there, no mask is written.
            size_t j = i;
            while (j < text.size() && text[j] != ',' && text[j] != '}' && text[j] != ']' && text[j] != ' ' &&
                   text[j] != '\n' && text[j] != '\r' && text[j] != '\t') {
                ++j;
            }
            if (j > i) {
                out += "\"";
                out += kMaskedValue;
                out += "\"";
            }
            i = j;
        }
    }
    return out;
}

}  // namespace

// Compares without case, '_' and '-', so "X-Api-Key" becomes "xapikey" and matches by its ending,
// and "access_token" matches by the part "token". The short words "sign" and "auth" must be the
// whole name, or "design" and "author" would match as well.
bool IsSecretName(const std::string& name) {
    std::string n;
    for (unsigned char c : name) {
        if (c != '_' && c != '-') {
            n.push_back(static_cast<char>(std::tolower(c)));
        }
    }
    for (const char* part : {"password", "passwd", "secret", "token", "signature", "session"}) {
        if (n.find(part) != std::string::npos) {
            return true;
        }
    }
    return EndsWith(n, "pwd") || EndsWith(n, "key") || n == "sign" || n == "auth" || n == "authorization";
}

std::string MaskSecrets(const std::string& text) {
    return Mask(text, 0);
}

}  // namespace tamrix
