/*
 * Builds the media server's stream and record addresses and its key header, and turns FFmpeg open
 * errors into the result codes given to listeners. The address builders test the names they are
 * given with IsSafeName and return an empty string on a bad name, channel or port, so a caller has
 * to look for empty before opening. No state is kept between calls.
 */
#include "MediaPaths.h"

extern "C" {
#include <libavutil/error.h>
}

namespace zrsdk {

bool IsSafeName(const std::string& text) {
    // 64 characters pass, 65 do not. As slash, dot and percent fail the test below, a checked name
    // stays a single path segment.
    if (text.empty() || text.size() > 64)
        return false;
    for (char c : text) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-';
        if (!ok)
            return false;
    }
    return true;
}

std::string PercentEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The byte is taken as unsigned: as a negative char it would index `hex` below its start. 0xC3
    // gives 12 and 3, so "%C3".
    for (unsigned char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string LogUrl(const std::string& url) {
    size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    size_t hostStart = scheme + 3;
    size_t pathStart = url.find('/', hostStart);
    size_t at = url.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
    if (at == std::string::npos || at < hostStart)
        return url;
    return url.substr(0, hostStart) + url.substr(at + 1);
}

std::string LiveUrl(const std::string& host, int rtspPort, const std::string& serial, int channel,
                    int streamType, const std::string& key) {
    // A port that could not be learned comes in as -1 and ends here as an empty URL.
    if (!IsSafeName(serial) || channel < 0 || rtspPort <= 0)
        return "";
    std::string url = "rtsp://";
    // Encoded, because a ':', '/' or '@' in the key would otherwise change where the userinfo and
    // the host end.
    if (!key.empty())
        url += "key:" + PercentEncode(key) + "@";
    url += host + ":" + std::to_string(rtspPort) + "/live/" + serial + "/" + std::to_string(channel) +
           (streamType == 0 ? "/main" : "/sub");
    return url;
}

std::string CloudUrl(const std::string& host, int httpPort, const std::string& serial, int channel,
                     const std::string& recordId, const std::string& item) {
    if (!IsSafeName(serial) || !IsSafeName(recordId) || channel < 0 || httpPort <= 0)
        return "";
    return "http://" + host + ":" + std::to_string(httpPort) + "/media/cloud/" + serial + "/" +
           std::to_string(channel) + "/" + recordId + "/" + item;
}

std::string DeviceRecordUrl(const std::string& host, int httpPort, const std::string& serial,
                            const std::string& fileId) {
    if (!IsSafeName(serial) || !IsSafeName(fileId) || httpPort <= 0)
        return "";
    return "http://" + host + ":" + std::to_string(httpPort) + "/media/device/" + serial + "/" + fileId +
           ".mp4";
}

std::string TalkUrlPath(const std::string& serial) {
    if (!IsSafeName(serial))
        return "";
    return "/media/talk/" + serial;
}

std::string KeyHeaders(const std::string& key) {
    if (key.empty())
        return "";
    for (char c : key) {
        if (c == '\r' || c == '\n')
            return "";  // would split the header
    }
    return "X-Stream-Key: " + key + "\r\n";
}

// Errors that are not HTTP ones (a refused connection, a timeout, AVERROR_INVALIDDATA for a
// refused stream) take the default.
const char* LiveErrorCode(int averror) {
    switch (averror) {
        case AVERROR_HTTP_UNAUTHORIZED:
            return "7";
        case AVERROR_HTTP_FORBIDDEN:
            return "3";
        case AVERROR_HTTP_NOT_FOUND:
            return "5";
        case AVERROR_HTTP_SERVER_ERROR:
            return "8";
        default:
            return "1";
    }
}

const char* CloudErrorCode(int averror) {
    // 401 and 403 share one code here, and 404 has none of its own: it takes the default "4".
    switch (averror) {
        case AVERROR_HTTP_UNAUTHORIZED:
        case AVERROR_HTTP_FORBIDDEN:
            return "11";
        default:
            return "4";
    }
}

// The table for request types other than 0 and 1.
const char* DeviceRecordErrorCode(int averror) {
    switch (averror) {
        case AVERROR_HTTP_UNAUTHORIZED:
            return "1000005";
        case AVERROR_HTTP_FORBIDDEN:
            return "401000";
        case AVERROR_HTTP_NOT_FOUND:
            return "404000";
        case AVERROR_HTTP_SERVER_ERROR:
            return "503000";
        default:
            return "-1";
    }
}

}  // namespace zrsdk
