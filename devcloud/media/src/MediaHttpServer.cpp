/*
 * Serves recorded media over HTTP and counts uploaded talk audio. Start creates the guarded
 * server, registers the routes, binds the port and runs the listen loop on its own thread; Stop
 * ends the loop, joins the thread and frees the server. The record routes share one access check
 * that also hands back the device and channel, whose secret then decides how HLS data is
 * encrypted. Talk access is settled by the body gate before the audio is read, so the talk handler
 * only counts bytes. The catalog and clip cache are plain pointers and must outlive the running
 * server.
 */
#include "MediaHttpServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

#include <vtl/DPrintLog.h>

#include "FileAnswer.h"
#include "MediaAccess.h"
#include "ZRSecurity.h"

namespace devcloud {
namespace media {

namespace {

// One lock covers both the look-up and the read, so parallel requests for a new path read the file
// once. The shared pointer keeps the bytes valid for the caller after the lock is released. A file
// that cannot be opened is not remembered, so the next request tries again, whereas a loaded one
// is served from memory from then on.
std::shared_ptr<const std::string> ReadFileCached(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const std::string>> cache;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(path);
    if (it != cache.end())
        return it->second;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    std::ostringstream out;
    out << in.rdbuf();
    auto data = std::make_shared<const std::string>(out.str());
    cache[path] = data;
    return data;
}

// Keeps a missing header apart from an empty one: the first gives nothing, the second an empty
// string that counts as presented.
std::optional<std::string> PresentedKey(const httplib::Request& req) {
    if (!req.has_header("X-Stream-Key"))
        return std::nullopt;
    return req.get_header_value("X-Stream-Key");
}

// The text goes into the JSON unescaped, so callers must pass plain words without quotes or
// backslashes.
void Refuse(httplib::Response& res, int status, const char* what) {
    res.status = status;
    res.set_content(std::string("{\"error\":\"") + what + "\"}", "application/json");
}

const char* AccessText(AccessResult result) {
    switch (result) {
        case AccessResult::kOk:
            return "ok";
        case AccessResult::kNeedCredentials:
            return "key needed";
        case AccessResult::kWrongKey:
            return "wrong stream key";
        case AccessResult::kWrongPassword:
            return "wrong device password";
        case AccessResult::kUnknown:
            return "unknown device or channel";
        case AccessResult::kOffline:
            return "device offline";
    }
    // The switch has no default, so a compiler can warn about a new enum value without a text;
    // this line covers values outside the enum.
    return "refused";
}

// A file answered from the disk as it is sent, whole or the ranges asked for.
void SendDiskFile(const httplib::Request& req, httplib::Response& res, const std::string& path,
                  const char* type) {
    if (!http::AnswerWithFile(req, res, path, type))
        Refuse(res, 500, "record missing");
}

// The device a talk upload goes to may be talked to with the presented key: the secret of
// one of its protected channels, if it has any. 200, or the refusal's status.
int TalkAccess(const std::optional<MediaDevice>& device, const std::optional<std::string>& presented) {
    if (!device)
        return 404;
    if (!device->bOnline)
        return 503;
    // A talk address names no channel, so the secret is tried against each protected channel until
    // one accepts it. With channel 1 open and channel 2 under a key, no header gives 401 and the
    // key of channel 2 gives 200. If all channels are open the flag stays false and the answer is
    // 200. The default form applies, so the stream key itself is expected, not the typed text.
    bool needsKey = false;
    for (const auto& entry : device->mapChannels) {
        if (entry.second.eAuth == ChannelAuth::kNone)
            continue;
        needsKey = true;
        if (presented && SecretAccepted(*device, entry.second, *presented))
            return 200;
    }
    return needsKey ? 401 : 200;
}

// Called only with the refusals of TalkAccess, so whatever is neither 404 nor 503 is 401.
const char* TalkRefusalText(int status) {
    return status == 404 ? "unknown device" : status == 503 ? "device offline" : "wrong stream key";
}

// The serial of a talk address "/media/talk/{serial}"; false for any other path.
bool TalkSerial(const std::string& path, std::string* serial) {
    static const std::string kPrefix = "/media/talk/";
    // compare() shortens the count to the length of the path, so a path shorter than the prefix
    // simply differs, and substr() runs only when the prefix is there.
    if (path.compare(0, kPrefix.size(), kPrefix) != 0)
        return false;
    *serial = path.substr(kPrefix.size());
    // The whole remainder must be one name: "/media/talk/a/b" leaves "a/b", which is refused. The
    // output is written even when the result is false.
    return MediaCatalog::IsSafeName(*serial);
}

}  // namespace

MediaHttpServer::MediaHttpServer(MediaCatalog* catalog, ClipCache* cache, ClipSet clips)
    : m_pCatalog(catalog), m_pCache(cache), m_clips(std::move(clips)) {}

MediaHttpServer::~MediaHttpServer() {
    Stop();
}

int MediaHttpServer::Start(const std::string& address, int port, int rtspPort,
                           const http::GuardSettings& guard, int* error) {
    // A server that is already running is left untouched. A failed bind clears the pointer again,
    // so Start can be repeated with another port.
    if (m_pServer)
        return -1;
    m_iRtspPort = rtspPort;
    m_pServer = std::make_unique<http::GuardedHttpServer>(guard);
    // Needs the server object made above, and comes before binding so that the gate and all
    // handlers are in place when the first request is taken.
    Routes();
    int bound = m_pServer->Bind(address, port, error);
    if (bound <= 0) {
        m_pServer.reset();
        return -1;
    }
    // Stored before the listen thread exists, so the /media/info handler can read it without a
    // lock. When port 0 was asked for, this is the port really in use.
    m_iHttpPort = bound;
    httplib::Server* server = m_pServer.get();
    m_thread = std::thread([server] { server->listen_after_bind(); });
    // stop() before the listen loop has begun would be lost: wait until it runs.
    for (int i = 0; i < 500 && !server->is_running(); ++i) {
        // The wait is bounded: 500 rounds of 2 ms, about one second.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    VTL_LOG("MediaHttpServer::Start", 4, "media HTTP on %s:%d", address.c_str(), bound);
    return bound;
}

void MediaHttpServer::Stop() {
    if (!m_pServer)
        return;
    // The order matters: the loop must end before join() can return, and the thread works on a raw
    // pointer to the server, so the object is freed last.
    m_pServer->Stop();
    if (m_thread.joinable())
        m_thread.join();
    m_pServer.reset();
}

bool MediaHttpServer::AdmitTalk(const httplib::Request& req, httplib::Response& res,
                                http::BodyLimit* limit) const {
    std::string serial;
    // TalkSerial runs only for a POST, and the request passes only if it succeeded, so the serial
    // is set below.
    if (req.method != "POST" || !TalkSerial(req.path, &serial)) {
        Refuse(res, 413, "no body taken here");
        return false;
    }
    const int status = TalkAccess(m_pCatalog->FindDevice(serial), PresentedKey(req));
    if (status != 200) {
        Refuse(res, status, TalkRefusalText(status));
        return false;
    }
    // The talk handler checks the same limit again as the chunks come in.
    limit->maxBytes = static_cast<size_t>(kMaxTalkBytes);
    limit->streamed = true;
    return true;
}

void MediaHttpServer::Routes() {
    http::GuardedHttpServer& server = *m_pServer;
    server.SetBodyGate([this](const httplib::Request& req, httplib::Response& res, http::BodyLimit* limit) {
        return AdmitTalk(req, res, limit);
    });
    server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        // Path and status only: headers carry secrets.
        VTL_LOG("MediaHttpServer", 2, "%s %s -> %d", req.method.c_str(), req.path.c_str(), res.status);
    });

    server.Get("/media/info", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"rtspPort\":" + std::to_string(m_iRtspPort) +
                            ",\"httpPort\":" + std::to_string(m_iHttpPort) + "}",
                        "application/json");
    });

    // Shared by the record routes. On false the refusal is already in the response and the caller
    // just returns; the device and channel are written only on true.
    auto check = [this](const httplib::Request& req, httplib::Response& res, const std::string& serial,
                        const std::string& channelText, SecretForm form, MediaDevice* device,
                        MediaChannel* channel) {
        // More than six characters become -1, a number LoadJson refuses, and atoi stays within
        // int: "000012" gives 12, "1234567" gives -1.
        int channelNo = channelText.size() > 6 ? -1 : std::atoi(channelText.c_str());
        std::optional<MediaDevice> found = m_pCatalog->FindDevice(serial);
        AccessResult result = CheckAccess(found, channelNo, PresentedKey(req), form);
        // at() below throws for a missing channel, so it relies on kOk being given only for a
        // known device and channel.
        if (result != AccessResult::kOk) {
            Refuse(res, AccessStatus(result), AccessText(result));
            return false;
        }
        *device = *found;
        *channel = found->mapChannels.at(channelNo);
        return true;
    };

    // Lets one request at a time prepare HLS files, so two first requests with the same key do not
    // build them together. Being static, it is shared by all instances of this class.
    static std::mutex hlsMutex;
    server.Get(
        R"(/media/cloud/([A-Za-z0-9_-]{1,64})/(\d{1,6})/([A-Za-z0-9_-]{1,64})/(index\.m3u8|key|seg\d{1,5}\.ts|download))",
        [this, check](const httplib::Request& req, httplib::Response& res) {
            MediaDevice device;
            MediaChannel channel;
            // A cloud record is asked for with the typed text; its segments stay keyed from the
            // channel's secret.
            if (!check(req, res, req.matches[1], req.matches[2], SecretForm::kTypedText, &device, &channel))
                return;
            std::string item = req.matches[4];
            // The download is the MP4 file itself, so it is answered before a key is derived or an
            // HLS folder prepared.
            if (item == "download")
                return SendDiskFile(req, res, m_clips.strLongRecordMp4, "video/mp4");
            std::string secret = ChannelSecret(device, channel);
            // An empty key marks an open channel for both uses below: the key item answers 404,
            // and EnsureHls receives the empty key.
            std::string key16 = secret.empty() ? std::string() : HlsKeyFromSecret(secret);
            if (item == "key") {
                if (key16.empty())
                    return Refuse(res, 404, "record not encrypted");
                res.set_content(key16, "application/octet-stream");
                return;
            }
            std::string folder;
            {
                // Held only while the folder is prepared, not while the file is sent, so a slow
                // client does not hold up others.
                std::lock_guard<std::mutex> lock(hlsMutex);
                std::string error;
                folder = m_pCache->EnsureHls(key16, &error);
                if (folder.empty()) {
                    VTL_LOG("MediaHttpServer", 6, "HLS set-up failed: %s", error.c_str());
                    return Refuse(res, 500, "record unavailable");
                }
            }
            std::error_code ec;
            // The route pattern admits segment numbers that may not exist, such as seg99999.ts.
            // With the error_code overload a failed look-up gives false, and so a 404, instead of
            // an exception.
            if (!std::filesystem::is_regular_file(folder + "/" + item, ec))
                return Refuse(res, 404, "no such segment");
            SendDiskFile(req, res, folder + "/" + item,
                         item == "index.m3u8" ? "application/vnd.apple.mpegurl" : "video/mp2t");
        });

    // A device record file id is "{channel}_{name}".
    server.Get(R"(/media/device/([A-Za-z0-9_-]{1,64})/(\d{1,6})_([A-Za-z0-9-]{1,56})\.mp4)",
               [this, check](const httplib::Request& req, httplib::Response& res) {
                   // For "3_alarm-1.mp4" the pattern yields channel 3 and the name "alarm-1". The
                   // name only has to fit the pattern: the same long clip is sent for each.
                   MediaDevice device;
                   MediaChannel channel;
                   if (!check(req, res, req.matches[1], req.matches[2], SecretForm::kStreamKey, &device,
                              &channel))
                       return;
                   SendDiskFile(req, res, m_clips.strLongRecordMp4, "video/mp4");
               });

    server.Get(R"(/media/picture/([A-Za-z0-9_-]{1,64})/(\d{1,6})/([A-Za-z0-9_-]{1,64})\.jpg)",
               [this](const httplib::Request& req, httplib::Response& res) {
                   // The key header is not read and the online state is not considered; a
                   // protected channel's picture is instead encrypted below under the channel's
                   // secret.
                   std::optional<MediaDevice> device = m_pCatalog->FindDevice(req.matches[1]);
                   int channelNo = std::atoi(std::string(req.matches[2]).c_str());
                   if (!device || !device->mapChannels.count(channelNo))
                       return Refuse(res, 404, "unknown");
                   auto data = ReadFileCached(m_clips.strThumbJpeg);
                   if (!data)
                       return Refuse(res, 500, "picture missing");
                   std::string secret = ChannelSecret(*device, device->mapChannels.at(channelNo));
                   if (secret.empty()) {
                       res.set_content(*data, "image/jpeg");
                       return;
                   }
                   // Encrypts into a new string on each request, leaving the cached picture
                   // unchanged. The binary content type below differs from the image type used for
                   // open channels.
                   std::string cipher = ZRSecurity::AesEncrypt(data->data(), static_cast<int>(data->size()),
                                                               secret.c_str(), nullptr);
                   if (cipher.empty())
                       return Refuse(res, 500, "encryption failed");
                   res.set_content(cipher, "application/octet-stream");
               });

    // Access was checked before the body (AdmitTalk); the audio goes to the talk counter as it
    // arrives, up to kMaxTalkBytes.
    server.Post(
        R"(/media/talk/([A-Za-z0-9_-]{1,64}))",
        [this](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& content) {
            long long received = 0;
            bool tooLong = false;
            const bool complete = content([&](const char* data, size_t length) {
                (void)data;
                // Tested before adding, so exactly 16777216 bytes still pass. With 16777000
                // received, a chunk of 4096 would exceed the limit and is dropped whole,
                // uncounted.
                if (received + static_cast<long long>(length) > kMaxTalkBytes) {
                    tooLong = true;
                    return false;
                }
                received += static_cast<long long>(length);
                // Added chunk by chunk, so TalkBytes grows during an upload and keeps what arrived
                // before a broken one ended.
                m_llTalkBytes += static_cast<long long>(length);
                return true;
            });
            // The reader fails both when the callback above stops it and when the upload breaks
            // off; tooLong tells 413 from 400.
            if (!complete) {
                // Unread audio may still follow on this connection and would be taken for the next
                // request if the connection were reused.
                http::GuardedHttpServer::CloseAfterAnswer(res);
                return Refuse(res, tooLong ? 413 : 400, tooLong ? "talk too long" : "talk upload broken");
            }
            res.set_content("{\"received\":" + std::to_string(received) + "}", "application/json");
        });
}

}  // namespace media
}  // namespace devcloud
