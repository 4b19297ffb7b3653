#pragma once
// MediaPaths: the addresses of the media server's streams and records, and the result codes
// the SDK reports for a failed open. Pure functions; threads: any.
//
// Secrets never go into a logged URL: the live URL carries the key only as userinfo (FFmpeg
// sends it as Basic credentials after the server's challenge; LogUrl() drops it) and HTTP
// requests carry it in the header "X-Stream-Key".
#include <string>

namespace zrsdk {

// 1-64 of [A-Za-z0-9_-].
bool IsSafeName(const std::string& text);
// Percent-encodes everything but [A-Za-z0-9-._~].
std::string PercentEncode(const std::string& text);
// The URL without its userinfo (what may be logged).
std::string LogUrl(const std::string& url);

// streamType 0: main stream, otherwise the sub stream. "" for unsafe names.
std::string LiveUrl(const std::string& host, int rtspPort, const std::string& serial, int channel,
                    int streamType, const std::string& key);
std::string CloudUrl(const std::string& host, int httpPort, const std::string& serial, int channel,
                     const std::string& recordId, const std::string& item);
// A device record file: fileId is "{channel}_{name}".
std::string DeviceRecordUrl(const std::string& host, int httpPort, const std::string& serial,
                            const std::string& fileId);
std::string TalkUrlPath(const std::string& serial);
// "X-Stream-Key: key\r\n", or "" for an empty key.
std::string KeyHeaders(const std::string& key);

// Result codes for a failed open, from an FFmpeg error (AVERROR_HTTP_* and the like).
const char* LiveErrorCode(int averror);
const char* CloudErrorCode(int averror);
const char* DeviceRecordErrorCode(int averror);

}  // namespace zrsdk
