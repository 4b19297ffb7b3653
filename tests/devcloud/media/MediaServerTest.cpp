// devcloud's media server in-process on free loopback ports: ffprobe opens the live RTSP
// address and the HLS playlist; HTTP statuses, ranges and talk.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ClipCache.h"
#include "MediaAccess.h"
#include "MediaHttpServer.h"
#include "MediaServer.h"
#include "RawHttpConnection.h"
#include "RtspTestConnection.h"
#include "ZRSecurity.h"

// GLib keeps a block from its library constructor for the process's life.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libglib-2.0.so\n";
}

// Thread sanitizer builds: GLib and GStreamer are not instrumented, so their own locking and
// atomics look like races from here.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libglib-2.0.so\nrace:libgobject-2.0.so\nrace:libgio-2.0.so\nrace:libgst\n"
           "mutex:libglib-2.0.so\ndeadlock:libglib-2.0.so\n";
}

namespace devcloud {
namespace media {
namespace {

// KEY1's stream key is the one a client makes from the typed text "Key-9" (its MD5 digest).
// Live streams, device records and talk present the stream key; cloud records the typed text.
const char* const kKeyText = "Key-9";
const std::string& StreamKey9() {
    static const std::string key = ZRSecurity::Md5Digest(kKeyText, 5);
    return key;
}

class MediaServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_server = new MediaServer();
        MediaDevice open;
        open.strSerial = "OPEN1";
        open.mapChannels[1] = MediaChannel{1, ChannelAuth::kNone, ""};
        MediaDevice keyed;
        keyed.strSerial = "KEY1";
        keyed.mapChannels[1] = MediaChannel{1, ChannelAuth::kKey, StreamKey9()};
        MediaDevice pwd;
        pwd.strSerial = "PWD1";
        pwd.strPasswordDigest = MediaCatalog::PasswordDigest("Pwd-9");
        pwd.mapChannels[1] = MediaChannel{1, ChannelAuth::kPassword, ""};
        MediaDevice off = open;
        off.strSerial = "OFF1";
        off.bOnline = false;
        for (const auto& d : {open, keyed, pwd, off})
            s_server->Catalog().PutDevice(d);
        MediaServerOptions options;
        options.strCacheFolder = VESK_MEDIA_CACHE;
        s_error = s_server->Start(options);
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override { ASSERT_EQ(s_error, ""); }

    static bool Ffprobe(const std::vector<std::string>& extra, const std::string& url) {
        std::vector<std::string> args = {VESK_FFPROBE_PROGRAM, "-v", "quiet"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(url);
        return ClipCache::RunProgram(args, nullptr);
    }
    // The server counts the bytes it reads across all its connections: a figure taken while an
    // earlier test's connection is still open (a refused upload drains before it closes) would
    // grow by that connection's bytes too. True once none is open, false after 30 s.
    static bool NoHttpConnectionOpen() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (s_server->HttpOpenConnections() != 0) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    std::string Rtsp(const std::string& userinfo, const std::string& path) const {
        return "rtsp://" + userinfo + "127.0.0.1:" + std::to_string(s_server->RtspPort()) + path;
    }

    static MediaServer* s_server;
    static std::string s_error;
};
MediaServer* MediaServerTest::s_server = nullptr;
std::string MediaServerTest::s_error;

TEST_F(MediaServerTest, FfprobeOpensTheLiveAddressesItMay) {
    const std::vector<std::string> tcp = {"-rtsp_transport", "tcp"};
    EXPECT_TRUE(Ffprobe(tcp, Rtsp("", "/live/OPEN1/1/sub")));
    EXPECT_TRUE(Ffprobe(tcp, Rtsp("", "/live/OPEN1/1/main")));
    EXPECT_TRUE(Ffprobe(tcp, Rtsp("key:" + StreamKey9() + "@", "/live/KEY1/1/sub")));
    EXPECT_FALSE(Ffprobe(tcp, Rtsp("key:Key-9@", "/live/KEY1/1/sub")));
    EXPECT_TRUE(Ffprobe(tcp, Rtsp("key:Pwd-9@", "/live/PWD1/1/sub")));
    EXPECT_FALSE(Ffprobe(tcp, Rtsp("", "/live/KEY1/1/sub")));
    EXPECT_FALSE(Ffprobe(tcp, Rtsp("key:wrong@", "/live/KEY1/1/sub")));
    EXPECT_FALSE(Ffprobe(tcp, Rtsp("", "/live/OFF1/1/sub")));
    EXPECT_FALSE(Ffprobe(tcp, Rtsp("", "/live/NONE/1/sub")));
}

// A cloud record is asked for with the typed text; the stream key itself is refused there. The
// segments stay keyed from the channel's stream key.
TEST_F(MediaServerTest, FfprobeOpensTheEncryptedHlsPlaylistWithTheTypedText) {
    std::string url =
        "http://127.0.0.1:" + std::to_string(s_server->HttpPort()) + "/media/cloud/KEY1/1/r1/index.m3u8";
    EXPECT_TRUE(Ffprobe({"-headers", "X-Stream-Key: Key-9\r\n"}, url));
    EXPECT_FALSE(Ffprobe({"-headers", "X-Stream-Key: nope\r\n"}, url));
    httplib::Client client("127.0.0.1", s_server->HttpPort());
    auto playlist = client.Get("/media/cloud/KEY1/1/r1/index.m3u8", {{"X-Stream-Key", kKeyText}});
    ASSERT_TRUE(playlist);
    EXPECT_NE(playlist->body.find("METHOD=AES-128"), std::string::npos);
    auto key = client.Get("/media/cloud/KEY1/1/r1/key", {{"X-Stream-Key", kKeyText}});
    ASSERT_TRUE(key);
    EXPECT_EQ(key->body, HlsKeyFromSecret(StreamKey9()));
    for (const char* item : {"index.m3u8", "key", "download"}) {
        SCOPED_TRACE(item);
        auto refused = client.Get(std::string("/media/cloud/KEY1/1/r1/") + item, {{"X-Stream-Key", StreamKey9()}});
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 401);
    }
}

// A live session belongs to the connection that set it up: another connection that knows the
// session id gets 454 for every request on it, with or without credentials (the right ones
// included), and the session plays on, also after that connection has closed.
TEST_F(MediaServerTest, RtspSessionAnswersOnlyItsConnection) {
    const std::string key = StreamKey9();
    const std::string wrong = "Key-8";
    struct Channel {
        const char* path;
        const std::string* secret;
    };
    for (const Channel& channel :
         {Channel{"/live/KEY1/1/sub", &key}, Channel{"/live/OPEN1/1/sub", nullptr}}) {
        SCOPED_TRACE(channel.path);
        const std::string url = Rtsp("", channel.path);
        RtspTestConnection owner(s_server->RtspPort());
        ASSERT_TRUE(owner.Connected());
        const std::string session = owner.Play(url, channel.secret);
        ASSERT_FALSE(session.empty());
        ASSERT_TRUE(owner.ReceiveMedia(20000));

        struct Attempt {
            const char* method;
            const std::string* secret;
        };
        const Attempt attempts[] = {
            {"TEARDOWN", nullptr},     {"TEARDOWN", &wrong}, {"TEARDOWN", &key},
            {"PAUSE", nullptr},        {"PLAY", &key},       {"GET_PARAMETER", nullptr},
            {"SET_PARAMETER", &wrong}, {"OPTIONS", nullptr},
        };
        for (const Attempt& a : attempts) {
            SCOPED_TRACE(std::string(a.method) + (a.secret == &key ? " with the key"
                                                  : a.secret       ? " with another key"
                                                                   : ""));
            RtspTestConnection other(s_server->RtspPort());
            EXPECT_EQ(other.Request(a.method, url, session, a.secret).status, 454);
        }
        // Setting up one more stream in someone else's session is refused the same way.
        {
            RtspTestConnection other(s_server->RtspPort());
            EXPECT_EQ(other
                          .Request("SETUP", url + "/stream=0", session, channel.secret,
                                   "Transport: RTP/AVP/TCP;unicast;interleaved=4-5\r\n")
                          .status,
                      454);
        }
        // The session lives on for its own connection, which alone may end it.
        EXPECT_TRUE(owner.ReceiveMedia(20000));
        EXPECT_EQ(owner.Request("GET_PARAMETER", url, session, channel.secret).status, 200);
        EXPECT_EQ(owner.Request("TEARDOWN", url, session, channel.secret).status, 200);
        EXPECT_EQ(owner.Request("GET_PARAMETER", url, session, channel.secret).status, 454);
    }
}

// The port of one end of a TCP socket: its own (local) or its peer's; 0 when it is none.
int SocketPort(int fd, bool local) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    const int got = local ? getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size)
                          : getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size);
    return got == 0 && address.sin_family == AF_INET ? ntohs(address.sin_port) : 0;
}

// Whether the server's end of the loopback connection serverPort <-> clientPort (a socket of
// this process: the server runs in it) sends without delay; nullopt when no such socket is open.
std::optional<bool> ServerEndSendsWithoutDelay(int serverPort, int clientPort) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode))
            continue;
        if (SocketPort(fd, true) != serverPort || SocketPort(fd, false) != clientPort)
            continue;
        int noDelay = 0;
        socklen_t size = sizeof noDelay;
        if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size) != 0)
            return std::nullopt;
        return noDelay != 0;
    }
    return std::nullopt;
}

// A session's first media packets go out as soon as they are made: the server's end of an RTSP
// connection sends each write at once, never holding one back until the client acknowledges the
// answer to PLAY (which a client with nothing to send does only after its delayed-ACK time),
// and the session starts on a key frame with its parameter sets.
TEST_F(MediaServerTest, RtspSessionStartsOnAKeyFrameSentAtOnce) {
    constexpr int kVideoChannel = 0;  // the first stream of the description: video
    for (const char* path : {"/live/OPEN1/1/sub", "/live/OPEN1/1/main"}) {
        SCOPED_TRACE(path);
        RtspTestConnection client(s_server->RtspPort());
        ASSERT_TRUE(client.Connected());
        ASSERT_FALSE(client.Play(Rtsp("", path), nullptr).empty());
        std::vector<std::vector<int>> pictures;
        ASSERT_TRUE(client.ReceivePictures(kVideoChannel, 1, 20000, &pictures));
        ASSERT_EQ(pictures.size(), 1u);
        const auto has = [&pictures](int type) {
            return std::find(pictures[0].begin(), pictures[0].end(), type) != pictures[0].end();
        };
        EXPECT_TRUE(has(7)) << "no sequence parameter set before the first picture";
        EXPECT_TRUE(has(5)) << "the first picture is not a key frame";
        const std::optional<bool> noDelay = ServerEndSendsWithoutDelay(s_server->RtspPort(), client.LocalPort());
        ASSERT_TRUE(noDelay.has_value()) << "the server's end of the connection was not found";
        EXPECT_TRUE(*noDelay) << "the server's end holds small writes back (Nagle's algorithm)";
    }
}

// Clients that vanish at any step of a session (with requests unanswered, media being made
// ready, set up, playing, or torn down as the connection resets) are cleaned up without a
// lock-order deadlock between the teardown and the streaming threads and with each media
// unprepared once (the test runs with GLib criticals fatal: a second unprepare has a stream
// leave a bin that is gone): hundreds of such drops, a dozen at once, leave no live session
// behind and the server answering a DESCRIBE within its time-out, then playing.
TEST_F(MediaServerTest, RtspServerAnswersAfterHundredsOfDroppedClients) {
    const std::string url = Rtsp("", "/live/OPEN1/1/sub");
    constexpr int kClients = 12;
    constexpr int kRounds = 50;
    constexpr int kStages = 10;
    std::vector<std::thread> clients;
    std::atomic<int> dropped{0};
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            for (int round = 0; round < kRounds; ++round) {
                RtspTestConnection client(s_server->RtspPort());
                client.ResetOnClose();
                switch ((round + c) % kStages) {
                    case 0:  // connected, nothing sent
                        break;
                    case 1:  // gone before the description is ready
                        client.PlaySteps(url, nullptr, 0);
                        break;
                    case 2:  // gone after the description
                        client.PlaySteps(url, nullptr, 1);
                        break;
                    case 3:  // gone while the media is made ready for its first set-up
                    case 4:  // gone while a session holding the media sets up its second stream
                    case 5:  // gone while PLAY is answered
                        client.PlaySteps(url, nullptr, (round + c) % kStages - 2);
                        break;
                    case 6:  // gone right after PLAY
                        client.Play(url, nullptr);
                        break;
                    case 7:  // gone while playing
                        if (!client.Play(url, nullptr).empty())
                            client.ReceiveMedia(2000);
                        break;
                    case 8: {  // TEARDOWN sent and the connection reset at once
                        const std::string session = client.Play(url, nullptr);
                        if (!session.empty())
                            client.Send("TEARDOWN", url, session);
                        break;
                    }
                    default: {  // torn down, then gone
                        const std::string session = client.Play(url, nullptr);
                        if (!session.empty())
                            client.Request("TEARDOWN", url, session);
                        break;
                    }
                }
                ++dropped;
            }
        });
    }
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(dropped.load(), kClients * kRounds);

    // Every dropped session has ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!s_server->LiveSessions().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(s_server->LiveSessions().empty());
    // A new client is answered (RtspTestConnection gives up after 10 s of silence) and plays.
    RtspTestConnection fresh(s_server->RtspPort());
    const RtspAnswer description = fresh.Request("DESCRIBE", url, "", nullptr, "Accept: application/sdp\r\n");
    EXPECT_EQ(description.status, 200);
    // Its sources run live (nothing waits for a preroll that a vanished client's teardown
    // would have to break): the description says the stream starts "now".
    EXPECT_NE(description.body.find("a=range:npt=now-"), std::string::npos) << description.body;
    RtspTestConnection player(s_server->RtspPort());
    ASSERT_FALSE(player.Play(url, nullptr).empty());
    EXPECT_TRUE(player.ReceiveMedia(20000));
}

// The segments of an HLS playlist with the IV each one is encrypted under: the IV of the
// EXT-X-KEY line before it, or else its media sequence number (as players read it).
struct HlsSegment {
    std::string name;
    std::string iv;  // 16 bytes
};

std::string IvOfNumber(unsigned long long number) {
    std::string iv(16, '\0');
    for (int i = 15; i >= 8; --i, number >>= 8)
        iv[static_cast<size_t>(i)] = static_cast<char>(number & 0xff);
    return iv;
}

std::vector<HlsSegment> ReadPlaylist(const std::string& playlist) {
    std::vector<HlsSegment> segments;
    std::istringstream in(playlist);
    std::string line;
    unsigned long long sequence = 0;
    std::string iv;  // explicit IV in force, "" when none
    while (std::getline(in, line)) {
        if (line.rfind("#EXT-X-MEDIA-SEQUENCE:", 0) == 0) {
            sequence = std::stoull(line.substr(22));
        } else if (line.rfind("#EXT-X-KEY:", 0) == 0) {
            iv.clear();
            size_t at = line.find("IV=0x");
            if (at != std::string::npos) {
                std::string hex = line.substr(at + 5, 32);
                for (size_t i = 0; i + 1 < hex.size(); i += 2)
                    iv.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            }
        } else if (!line.empty() && line[0] != '#') {
            segments.push_back({line, iv.empty() ? IvOfNumber(sequence) : iv});
            ++sequence;
        }
    }
    return segments;
}

std::string DecryptAes128Cbc(const std::string& cipher, const std::string& key, const std::string& iv) {
    std::string clear(cipher.size() + 16, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    int tail = 0;
    bool ok = ctx && key.size() == 16 && iv.size() == 16 &&
              EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr,
                                 reinterpret_cast<const unsigned char*>(key.data()),
                                 reinterpret_cast<const unsigned char*>(iv.data())) == 1 &&
              EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(&clear[0]), &n,
                                reinterpret_cast<const unsigned char*>(cipher.data()),
                                static_cast<int>(cipher.size())) == 1 &&
              EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(&clear[0]) + n, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok ? clear.substr(0, static_cast<size_t>(n + tail)) : std::string();
}

// Every segment of an encrypted record has its own IV, decrypts under it to an MPEG-TS stream,
// and FFmpeg plays the whole record through.
TEST_F(MediaServerTest, HlsSegmentsEachHaveTheirOwnIvAndPlay) {
    const std::string base = "/media/cloud/KEY1/1/r7/";
    const httplib::Headers key9 = {{"X-Stream-Key", "Key-9"}};
    httplib::Client client("127.0.0.1", s_server->HttpPort());
    auto playlist = client.Get(base + "index.m3u8", key9);
    ASSERT_TRUE(playlist);
    ASSERT_EQ(playlist->status, 200);
    auto key = client.Get(base + "key", key9);
    ASSERT_TRUE(key);
    ASSERT_EQ(key->body.size(), 16u);
    const std::vector<HlsSegment> segments = ReadPlaylist(playlist->body);
    ASSERT_GE(segments.size(), 3u) << playlist->body;
    std::set<std::string> ivs;
    for (const HlsSegment& segment : segments) {
        SCOPED_TRACE(segment.name);
        EXPECT_TRUE(ivs.insert(segment.iv).second) << "IV used twice";
        auto data = client.Get(base + segment.name, key9);
        ASSERT_TRUE(data);
        ASSERT_EQ(data->status, 200);
        const std::string clear = DecryptAes128Cbc(data->body, key->body, segment.iv);
        ASSERT_FALSE(clear.empty());
        ASSERT_EQ(clear.size() % 188, 0u);
        for (size_t at = 0; at < clear.size(); at += 188)
            ASSERT_EQ(clear[at], '\x47') << "packet at " << at;
    }
    // FFmpeg plays the playlist from its start and from 19 minutes in (the record lasts 20).
    const std::string url = "http://127.0.0.1:" + std::to_string(s_server->HttpPort()) + base + "index.m3u8";
    for (const char* from : {"0", "1140"}) {
        SCOPED_TRACE(from);
        EXPECT_TRUE(ClipCache::RunProgram(
            {VESK_FFMPEG_PROGRAM, "-v", "quiet", "-nostdin", "-xerror", "-headers", "X-Stream-Key: Key-9\r\n",
             "-ss", from, "-t", "30", "-i", url, "-f", "null", "-"},
            nullptr));
    }
}

// Cloud and device records last 20 minutes: one long record made once by copying a short clip
// end to end, small, and served from the disk as it is (whole or in ranges).
TEST_F(MediaServerTest, RecordsLastTwentyMinutesMadeOnceAndServedFromTheDisk) {
    ClipCache cache(VESK_MEDIA_CACHE);
    ClipSet clips;
    ASSERT_EQ(cache.Ensure(&clips), "");
    std::error_code ec;
    const auto made = std::filesystem::last_write_time(clips.strLongRecordMp4, ec);
    ASSERT_FALSE(ec);
    const uintmax_t size = std::filesystem::file_size(clips.strLongRecordMp4);
    EXPECT_LT(size, 40u * 1024 * 1024);
    ClipSet again;
    ASSERT_EQ(cache.Ensure(&again), "");
    EXPECT_EQ(std::filesystem::last_write_time(clips.strLongRecordMp4), made);

    httplib::Client client("127.0.0.1", s_server->HttpPort());
    auto playlist = client.Get("/media/cloud/OPEN1/1/r20/index.m3u8");
    ASSERT_TRUE(playlist);
    ASSERT_EQ(playlist->status, 200);
    double seconds = 0;
    std::istringstream lines(playlist->body);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("#EXTINF:", 0) == 0)
            seconds += std::stod(line.substr(8));
    }
    EXPECT_NEAR(seconds, 1200.0, 1.0);

    std::string disk;
    {
        std::ifstream in(clips.strLongRecordMp4, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        disk = all.str();
    }
    ASSERT_EQ(disk.size(), size);
    EXPECT_LT(disk.find("moov"), disk.find("mdat"));  // plays while it arrives
    auto whole = client.Get("/media/device/OPEN1/1_a.mp4");
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->status, 200);
    EXPECT_TRUE(whole->body == disk);
    const std::string last = "bytes=" + std::to_string(size - 5000) + "-";
    for (const char* path : {"/media/device/OPEN1/1_a.mp4", "/media/cloud/OPEN1/1/r20/download"}) {
        SCOPED_TRACE(path);
        auto tail = client.Get(path, {{"Range", last}});
        ASSERT_TRUE(tail);
        EXPECT_EQ(tail->status, 206);
        EXPECT_TRUE(tail->body == disk.substr(size - 5000));
    }
}

struct StatusCase {
    const char* path;
    const char* key;
    int status;
};

TEST_F(MediaServerTest, HttpRequestsGetTheirAccessStatus) {
    const StatusCase cases[] = {
        {"/media/device/KEY1/1_a.mp4", StreamKey9().c_str(), 200},
        {"/media/device/KEY1/1_a.mp4", "Key-9", 401},     {"/media/device/KEY1/1_a.mp4", "bad", 401},
        {"/media/device/KEY1/1_a.mp4", nullptr, 401},     {"/media/device/PWD1/1_a.mp4", "bad", 403},
        {"/media/device/OFF1/1_a.mp4", nullptr, 503},     {"/media/device/NONE/1_a.mp4", nullptr, 404},
        {"/media/device/OPEN1/7_a.mp4", nullptr, 404},    {"/media/cloud/KEY1/1/r1/download", "Key-9", 200},
        {"/media/cloud/PWD1/1/r1/download", "bad", 403},  {"/media/cloud/KEY1/1/r1/seg0.ts", "Key-9", 200},
        {"/media/cloud/KEY1/1/r1/../../x", "Key-9", 404}, {"/media/info", nullptr, 200},
    };
    httplib::Client client("127.0.0.1", s_server->HttpPort());
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.path);
        httplib::Headers headers;
        if (c.key)
            headers.emplace("X-Stream-Key", c.key);
        auto res = client.Get(c.path, headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
    }
}

TEST_F(MediaServerTest, DeviceRecordsServeRanges) {
    httplib::Client client("127.0.0.1", s_server->HttpPort());
    auto whole = client.Get("/media/device/OPEN1/1_a.mp4");
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->status, 200);
    auto part = client.Get("/media/device/OPEN1/1_a.mp4", {{"Range", "bytes=1000-1999"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, whole->body.substr(1000, 1000));
}

TEST_F(MediaServerTest, TalkIsAcknowledgedForTheRightKeyOnly) {
    httplib::Client client("127.0.0.1", s_server->HttpPort());
    long long before = s_server->TalkBytes();
    auto ok = client.Post("/media/talk/KEY1", {{"X-Stream-Key", StreamKey9()}}, std::string(1600, '\x7f'),
                          "audio/basic");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, "{\"received\":1600}");
    EXPECT_EQ(s_server->TalkBytes(), before + 1600);
    auto refused =
        client.Post("/media/talk/KEY1", {{"X-Stream-Key", "no"}}, std::string(10, 'x'), "audio/basic");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
    auto offline = client.Post("/media/talk/OFF1", std::string(10, 'x'), "audio/basic");
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->status, 503);
}

// A talk upload is refused on its access before its body is read: without the key, with a wrong
// one, to an offline or unknown device, or declaring more than the talk takes. The server reads
// the head, one read beyond it and what it drains before closing, never the 384 MiB.
TEST_F(MediaServerTest, TalkUploadsAreRefusedBeforeTheirBodyIsRead) {
    struct Case {
        const char* name;
        std::string path;
        std::string headers;
        int status;
    };
    const size_t kUpload = size_t{384} * 1024 * 1024;
    const Case cases[] = {
        {"no key", "/media/talk/KEY1", "Content-Length: " + std::to_string(kUpload) + "\r\n", 401},
        {"wrong key", "/media/talk/KEY1",
         "X-Stream-Key: no\r\nContent-Length: " + std::to_string(kUpload) + "\r\n", 401},
        {"no key, no length", "/media/talk/KEY1", "Transfer-Encoding: chunked\r\n", 401},
        {"offline device", "/media/talk/OFF1", "Content-Length: " + std::to_string(kUpload) + "\r\n", 503},
        {"unknown device", "/media/talk/NONE", "Content-Length: " + std::to_string(kUpload) + "\r\n", 404},
        {"longer than a talk", "/media/talk/KEY1",
         "X-Stream-Key: " + StreamKey9() + "\r\nContent-Length: " + std::to_string(kUpload) + "\r\n", 413},
        {"a body where none is taken", "/media/info", "Content-Length: " + std::to_string(kUpload) + "\r\n",
         413},
    };
    ASSERT_TRUE(NoHttpConnectionOpen()) << s_server->HttpOpenConnections() << " connections still open";
    const long long talked = s_server->TalkBytes();
    const long long before = s_server->HttpBytesRead();
    long long bound = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string head = "POST " + c.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.headers + "\r\n";
        const rawhttp::Refusal refusal = rawhttp::UploadOnce(s_server->HttpPort(), head, kUpload);
        EXPECT_EQ(refusal.status, c.status);
        EXPECT_TRUE(refusal.closedByServer);
        EXPECT_LT(refusal.sent, kUpload);
        bound += static_cast<long long>(head.size() + 16 * 1024 + 256 * 1024);
    }
    // The head of each, one read beyond it and what was drained before closing (a drain may
    // still be running: the bound holds whenever it is looked at).
    EXPECT_LE(s_server->HttpBytesRead() - before, bound);
    EXPECT_EQ(s_server->TalkBytes(), talked);
}

// A talk streamed without a length is taken up to the talk's limit and refused beyond it.
TEST_F(MediaServerTest, StreamedTalkStopsAtItsLimit) {
    ASSERT_TRUE(NoHttpConnectionOpen()) << s_server->HttpOpenConnections() << " connections still open";
    const long long before = s_server->HttpBytesRead();
    const long long talked = s_server->TalkBytes();
    const size_t kUpload = static_cast<size_t>(kMaxTalkBytes) * 2;
    char chunk[32];
    std::snprintf(chunk, sizeof chunk, "%zx\r\n", kUpload);
    const std::string head =
        "POST /media/talk/KEY1 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Stream-Key: " + StreamKey9() +
        "\r\nTransfer-Encoding: chunked\r\n\r\n" +
        std::string(chunk);
    rawhttp::RawHttpConnection connection(s_server->HttpPort());
    size_t sent = 0;
    EXPECT_EQ(connection.Upload(head, kUpload, &sent), 413);
    EXPECT_LT(sent, kUpload);
    EXPECT_LE(s_server->TalkBytes() - talked, kMaxTalkBytes);
    EXPECT_LE(s_server->HttpBytesRead() - before, kMaxTalkBytes + 16 * 1024 + 256 * 1024 + 1024);
}

// A Range header with many ranges gets the whole file once; overlapping ranges are merged; a
// few disjoint ones come as one multipart answer; none satisfiable: 416.
TEST_F(MediaServerTest, DeviceRecordRangesAreBounded) {
    httplib::Client client("127.0.0.1", s_server->HttpPort());
    auto whole = client.Get("/media/device/OPEN1/1_a.mp4");
    ASSERT_TRUE(whole);
    const std::string& file = whole->body;
    ASSERT_GT(file.size(), 10000u);
    std::string many = "bytes=";
    for (int i = 0; i < 200; ++i)
        many += (i ? "," : "") + std::to_string(i * 16) + "-" + std::to_string(i * 16 + 9999);
    auto once = client.Get("/media/device/OPEN1/1_a.mp4", {{"Range", many}});
    ASSERT_TRUE(once);
    EXPECT_EQ(once->status, 200);
    EXPECT_EQ(once->body.size(), file.size());

    auto merged = client.Get("/media/device/OPEN1/1_a.mp4", {{"Range", "bytes=0-5999,1000-9999,2000-2999"}});
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->status, 206);
    EXPECT_EQ(merged->get_header_value("Content-Range"), "bytes 0-9999/" + std::to_string(file.size()));
    EXPECT_EQ(merged->body, file.substr(0, 10000));

    auto parts = client.Get("/media/device/OPEN1/1_a.mp4", {{"Range", "bytes=0-99,5000-5099,-100"}});
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->status, 206);
    EXPECT_EQ(parts->get_header_value("Content-Type").rfind("multipart/byteranges; boundary=", 0), 0u);
    EXPECT_LT(parts->body.size(), 1000u);
    for (const std::string& piece :
         {file.substr(0, 100), file.substr(5000, 100), file.substr(file.size() - 100)})
        EXPECT_NE(parts->body.find(piece), std::string::npos);

    auto beyond = client.Get("/media/device/OPEN1/1_a.mp4", {{"Range", "bytes=999999999-"}});
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->status, 416);
    EXPECT_EQ(beyond->get_header_value("Content-Range"), "bytes */" + std::to_string(file.size()));
}

// A dozen and more clients that trickle their request heads hold connections; a normal request
// is still answered within its time-out.
TEST_F(MediaServerTest, SlowClientsDoNotKeepOthersWaiting) {
    std::vector<std::unique_ptr<rawhttp::RawHttpConnection>> slow;
    for (int i = 0; i < 24; ++i) {
        slow.push_back(std::make_unique<rawhttp::RawHttpConnection>(s_server->HttpPort()));
        ASSERT_TRUE(slow.back()->Send("GET /media/info HTTP/1.1\r\nHo"));
    }
    httplib::Client client("127.0.0.1", s_server->HttpPort());
    client.set_connection_timeout(5);
    client.set_read_timeout(5);
    auto info = client.Get("/media/info");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->status, 200);
}

}  // namespace
}  // namespace media
}  // namespace devcloud

namespace devcloud {
namespace media {
namespace {

// Waits up to 30 s for `done`; its last answer.
template <typename Done>
bool WaitFor(Done done) {
    for (int wait = 0; wait < 3000; ++wait) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// A new RTSP connection that sends OPTIONS: its answer's status, 0 when the server closed it
// first or nothing came within the client's 10 s.
int OptionsStatus(int port, const std::string& url) {
    RtspTestConnection probe(port);
    return probe.Request("OPTIONS", url).status;
}

// RTSP connections that made one request and then stay quiet hold no place for good: within the
// server's bound (the listener's share of the file limit, no longer 256) 1,000 of them are all
// held and every new OPTIONS is answered beside them; beyond a bound (here 64, with 200 such
// holders) the quiet ones give way to newcomers once quiet for kQuietMs, and every new OPTIONS
// is answered still.
TEST_F(MediaServerTest, QuietRtspHoldersGiveWayToNewRequests) {
    const std::string url = Rtsp("", "/live/OPEN1/1/sub");
    const struct {
        const char* name;
        size_t limit;
        int holders;
    } cases[] = {
        {"1,000 holders within the bound", 0, 1000},
        {"200 holders beyond a bound of 64", 64, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The connections of the case before are let go of first.
        size_t left = 0;
        ASSERT_TRUE(WaitFor([&] { return (left = s_server->RtspClients()) == 0; })) << left;
        s_server->SetRtspClientLimit(c.limit);
        std::vector<std::unique_ptr<RtspTestConnection>> holders;
        int heldAnswered = 0;
        for (int i = 0; i < c.holders; ++i) {
            holders.push_back(std::make_unique<RtspTestConnection>(s_server->RtspPort()));
            heldAnswered += holders.back()->Request("OPTIONS", url).status == 200;
        }
        // Quiet from now on: past kQuietMs they may give way.
        std::this_thread::sleep_for(std::chrono::milliseconds(RtspLiveServer::kQuietMs));
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(OptionsStatus(s_server->RtspPort(), url), 200) << i;
        if (c.limit == 0) {
            // Within the bound nobody gave way: the first holder is still served.
            EXPECT_EQ(heldAnswered, c.holders);
            EXPECT_EQ(holders.front()->Request("OPTIONS", url).status, 200);
        } else {
            EXPECT_GE(heldAnswered, static_cast<int>(c.limit));
        }
    }
    s_server->SetRtspClientLimit(0);
}

// At the bound with every place playing, newcomers are refused; each refused connection is let
// go of whole: after 500 of them the server keeps no more connections than its places. (A
// newcomer closed while the server was still taking it up stayed in its list for good, some
// 6 KB each.) The ordinary side: once a player leaves, a newcomer is served.
TEST_F(MediaServerTest, RefusedRtspConnectionsLeaveNothingBehind) {
    const std::string url = Rtsp("", "/live/OPEN1/1/sub");
    constexpr size_t kPlaces = 4;
    ASSERT_TRUE(WaitFor([] { return s_server->RtspClients() == 0; }));
    std::vector<std::unique_ptr<RtspTestConnection>> playing;
    for (size_t i = 0; i < kPlaces; ++i) {
        playing.push_back(std::make_unique<RtspTestConnection>(s_server->RtspPort()));
        ASSERT_NE(playing.back()->Play(url, nullptr), "") << i;
    }
    s_server->SetRtspClientLimit(kPlaces);
    int refused = 0;
    for (int i = 0; i < 500; ++i) {
        rawhttp::LoopbackSocket newcomer(s_server->RtspPort());
        if (!newcomer.SendAll("OPTIONS " + url + " RTSP/1.0\r\nCSeq: 1\r\n\r\n"))
            continue;
        std::string got;
        rawhttp::LoopbackSocket::Read read = rawhttp::LoopbackSocket::Read::kData;
        while (read == rawhttp::LoopbackSocket::Read::kData)
            read = newcomer.ReadSome(&got, 10000);
        refused += read == rawhttp::LoopbackSocket::Read::kClosed;
    }
    EXPECT_EQ(refused, 500);
    size_t clients = 0;
    EXPECT_TRUE(WaitFor([&] { return (clients = s_server->RtspClients()) <= kPlaces; })) << clients;
    playing.pop_back();
    ASSERT_TRUE(WaitFor([&] { return (clients = s_server->RtspClients()) < kPlaces; })) << clients;
    EXPECT_EQ(OptionsStatus(s_server->RtspPort(), url), 200);
    playing.clear();
    s_server->SetRtspClientLimit(0);
}

// Downloads read slower than an answer's least pace give their places to new requests: 40
// readers of a record (more than the server's 32 places), each taking a few hundred bytes a
// tenth of a second, hold on while new GETs come, and every GET is answered within the client's
// 10 s. (The ordinary side, a download read as it comes, is DeviceRecordsServeRanges.)
TEST_F(MediaServerTest, SlowDownloadReadersGiveWayToNewRequests) {
    constexpr int kReaders = 40;
    constexpr size_t kPlaces = 32;  // the media HTTP server's default
    // Each with a small receive buffer (set before it connects), so that the answer waits on
    // the reader and not in the kernel.
    std::vector<int> readers;
    for (int i = 0; i < kReaders; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        readers.push_back(fd);
        const int small = 4096;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(s_server->HttpPort()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const std::string get = "GET /media/device/OPEN1/1_a.mp4 HTTP/1.1\r\nHost: x\r\n\r\n";
        ASSERT_EQ(send(fd, get.data(), get.size(), MSG_NOSIGNAL), static_cast<ssize_t>(get.size()));
    }
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        char sink[256];
        while (!stop) {
            for (int fd : readers)
                [[maybe_unused]] const ssize_t n = recv(fd, sink, sizeof sink, MSG_DONTWAIT);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    size_t open = 0;
    EXPECT_TRUE(WaitFor([&] { return (open = s_server->HttpOpenConnections()) >= kPlaces; })) << open;
    for (int i = 0; i < 10; ++i) {
        httplib::Client client("127.0.0.1", s_server->HttpPort());
        client.set_connection_timeout(10);
        client.set_read_timeout(10);
        auto info = client.Get("/media/info");
        EXPECT_TRUE(info && info->status == 200) << i << " " << (info ? info->status : 0);
    }
    stop = true;
    trickle.join();
    for (int fd : readers)
        close(fd);
}

}  // namespace
}  // namespace media
}  // namespace devcloud
