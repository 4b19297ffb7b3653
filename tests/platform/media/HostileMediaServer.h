#pragma once
// HostileMediaServer: a media server that sends what no camera sends, on free loopback ports, for
// the media SDK's tests: an HTTP side (the media server's info with its RTSP port, and an HLS
// playlist that never ends) and an RTSP side that answers OPTIONS, DESCRIBE, SETUP and PLAY and
// then streams RTP over the RTSP connection in one of two ways:
//  - kEndlessUnit: one H.264 picture of a normal size whose fragments never end;
//  - kHugePicture: small pictures of a stream whose parameters say 8192 x 8192;
//  - kHugeDescribe: a DESCRIBE reply declaring a huge body (2,000,000,000 bytes unless
//    SetDeclaredReplyBytes says otherwise) that never ends;
//  - kHugeReplyMidStream: a few small pictures, then a reply declaring as much, endless;
//  - kSmuggledReplyMidStream: a few small pictures, then a reply whose head an interleaved frame
//    cuts short, and in what a reader that goes on with that head takes for its body, a second
//    reply declaring as much, endless;
//  - kFramesOfNoStream: interleaved frames on a channel no stream was set up on, without end;
//  - kCrBeforeFrames: what no camera of ours sends but FFmpeg reads through, a '\r' before each
//    interleaved frame: one (an RTCP report) before the DESCRIBE reply, then small pictures at
//    25 a second, each of their frames after a '\r', until the client closes.
// The DESCRIBE reply's media description can be padded to a size of the test's (SetDescribeBytes),
// and the huge reply's body paced (SetReplyPause).
// Its HTTP side can also hold back or flood what the SDK asks of it (SetHttp): the media info
// never answered, trickled one byte at a time, or endless, and answers to talk and downloads that
// never end.
// It counts the bytes each side sent, and stops sending when the client closes (or at a cap the
// SDK should never let it reach).
//
// Threads: construct, read the counters and destroy on the test's thread; the servers run on their
// own threads.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace mediatest {

// An H.264 parameter set written bit by bit (exp-Golomb codes), with its NAL header.
class NalWriter {
public:
    explicit NalWriter(uint8_t header) : m_bytes{header} {}
    void Bits(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i)
            Bit((value >> i) & 1u);
    }
    void Ue(uint32_t value) {
        const uint32_t v = value + 1;
        int length = 0;
        while ((v >> length) > 1)
            ++length;
        Bits(0, length);
        Bits(v, length + 1);
    }
    void Se(int32_t value) { Ue(value <= 0 ? static_cast<uint32_t>(-2 * value) : static_cast<uint32_t>(2 * value - 1)); }
    std::string Finish() {  // the stop bit and the byte's padding
        Bit(1);
        while (m_bit != 0)
            Bit(0);
        return std::string(m_bytes.begin(), m_bytes.end());
    }

private:
    void Bit(uint32_t bit) {
        if (m_bit == 0)
            m_bytes.push_back(0);
        m_bytes.back() |= static_cast<uint8_t>(bit << (7 - m_bit));
        m_bit = (m_bit + 1) % 8;
    }
    std::vector<uint8_t> m_bytes;
    int m_bit = 0;
};

// A baseline sequence parameter set of width x height (multiples of 16).
inline std::string Sps(int width, int height) {
    NalWriter w(0x67);
    w.Bits(66, 8);  // profile_idc: baseline
    w.Bits(0, 8);   // constraint flags
    w.Bits(51, 8);  // level_idc
    w.Ue(0);        // seq_parameter_set_id
    w.Ue(0);        // log2_max_frame_num_minus4
    w.Ue(2);        // pic_order_cnt_type
    w.Ue(1);        // max_num_ref_frames
    w.Bits(0, 1);   // gaps_in_frame_num_value_allowed_flag
    w.Ue(static_cast<uint32_t>(width / 16 - 1));
    w.Ue(static_cast<uint32_t>(height / 16 - 1));
    w.Bits(1, 1);  // frame_mbs_only_flag
    w.Bits(1, 1);  // direct_8x8_inference_flag
    w.Bits(0, 1);  // frame_cropping_flag
    w.Bits(0, 1);  // vui_parameters_present_flag
    return w.Finish();
}

inline std::string Pps() {
    NalWriter w(0x68);
    w.Ue(0);       // pic_parameter_set_id
    w.Ue(0);       // seq_parameter_set_id
    w.Bits(0, 1);  // entropy_coding_mode_flag
    w.Bits(0, 1);  // bottom_field_pic_order_in_frame_present_flag
    w.Ue(0);       // num_slice_groups_minus1
    w.Ue(0);       // num_ref_idx_l0_default_active_minus1
    w.Ue(0);       // num_ref_idx_l1_default_active_minus1
    w.Bits(0, 1);  // weighted_pred_flag
    w.Bits(0, 2);  // weighted_bipred_idc
    w.Se(0);       // pic_init_qp_minus26
    w.Se(0);       // pic_init_qs_minus26
    w.Se(0);       // chroma_qp_index_offset
    w.Bits(1, 1);  // deblocking_filter_control_present_flag
    w.Bits(0, 1);  // constrained_intra_pred_flag
    w.Bits(0, 1);  // redundant_pic_cnt_present_flag
    return w.Finish();
}

// The start of an IDR slice (a picture of its own), its data left out.
inline std::string IdrSlice(uint32_t idrPicId) {
    NalWriter w(0x65);
    w.Ue(0);         // first_mb_in_slice: a new picture
    w.Ue(7);         // slice_type: I
    w.Ue(0);         // pic_parameter_set_id
    w.Bits(0, 4);    // frame_num (log2_max_frame_num = 4)
    w.Ue(idrPicId);  // idr_pic_id
    w.Bits(0, 1);    // no_output_of_prior_pics_flag
    w.Bits(0, 1);    // long_term_reference_flag
    w.Se(0);         // slice_qp_delta
    w.Ue(1);         // disable_deblocking_filter_idc
    std::string nal = w.Finish();
    nal.append(64, '\x5a');
    return nal;
}

inline std::string Base64(const std::string& in) {
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        const uint32_t n = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
        for (int k = 18; k >= 0; k -= 6)
            out += kAlphabet[(n >> k) & 63];
    }
    if (i + 1 == in.size()) {
        const uint32_t n = uint8_t(in[i]) << 16;
        out += std::string{kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63], '=', '='};
    } else if (i + 2 == in.size()) {
        const uint32_t n = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
        out += std::string{kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63], '='};
    }
    return out;
}

// MPEG-2 CRC-32 of a transport stream table section.
inline uint32_t Crc32Mpeg(const std::string& bytes) {
    uint32_t crc = 0xffffffffu;
    for (unsigned char byte : bytes) {
        crc ^= static_cast<uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// One 188-byte transport stream packet of PID `pid` starting a table section.
inline std::string TsSection(uint16_t pid, const std::string& section) {
    const uint32_t crc = Crc32Mpeg(section);
    std::string packet{'\x47', static_cast<char>(0x40 | (pid >> 8)), static_cast<char>(pid & 0xff), '\x10', '\0'};
    packet += section;
    packet += {static_cast<char>(crc >> 24), static_cast<char>(crc >> 16), static_cast<char>(crc >> 8),
               static_cast<char>(crc)};
    packet.resize(188, '\xff');
    return packet;
}

// A program association table and a program map table announcing one H.264 stream (PID 0x100).
inline std::string TsTables() {
    const std::string pat("\x00\xb0\x0d\x00\x01\xc1\x00\x00\x00\x01\xf0\x00", 12);
    const std::string pmt("\x02\xb0\x12\x00\x01\xc1\x00\x00\xe1\x00\xf0\x00\x1b\xe1\x00\xf0\x00", 17);
    return TsSection(0, pat) + TsSection(0x1000, pmt);
}

// A transport stream null packet: padding that carries nothing.
inline std::string TsNullPacket() {
    std::string packet{'\x47', '\x1f', '\xff', '\x10'};
    packet.resize(188, '\xff');
    return packet;
}

class HostileMediaServer {
public:
    enum class Mode {
        kEndlessUnit,
        kHugePicture,
        kHugeDescribe,
        kHugeReplyMidStream,
        kSmuggledReplyMidStream,
        kFramesOfNoStream,
        kCrBeforeFrames
    };
    // What a cloud record's playlist is.
    enum class Cloud {
        kEndlessPlaylist,         // a playlist of segments that never ends
        kHugeVariant,             // a master playlist naming a variant playlist that never ends
        kSegmentsWithoutPackets,  // a playlist of two segments whose bytes never end nor make a packet
    };
    // How the HTTP side answers /media/info, a talk piece and a download.
    enum class Http {
        kNormal,   // the media info as usual (talk and downloads: endless answers)
        kSilent,   // the media info: the request is taken and never answered
        kTrickle,  // the media info: a 200 head, then one byte of body every 200 ms
        kEndless,  // the media info: a 200 head, then a body without end
    };
    static constexpr int64_t kSendCap = int64_t{1} << 30;  // never reached unless the SDK keeps reading

    explicit HostileMediaServer(Mode mode) : m_mode(mode) {
        m_rtsp = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(addr);
        if (::bind(m_rtsp, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(m_rtsp, 4) != 0 ||
            ::getsockname(m_rtsp, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
            return;
        m_iRtspPort = ntohs(addr.sin_port);
        m_rtspThread = std::thread([this] { ServeRtsp(); });

        m_http.Get("/media/info", [this](const httplib::Request&, httplib::Response& res) {
            ++m_iInfoAsked;
            switch (m_eHttp.load()) {
                case Http::kNormal:
                    res.set_content("{\"rtspPort\": " + std::to_string(m_iRtspPort) + "}",
                                    "application/json");
                    break;
                case Http::kSilent:
                    while (!m_bStop)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    break;
                case Http::kTrickle:
                    Endless(res, 1, std::chrono::milliseconds(200));
                    break;
                case Http::kEndless:
                    Endless(res, 64 * 1024, std::chrono::milliseconds(0));
                    break;
            }
        });
        m_http.Post(R"(/media/talk/.*)", [this](const httplib::Request&, httplib::Response& res) {
            Endless(res, 64 * 1024, std::chrono::milliseconds(0));
        });
        m_http.Get(R"(/media/cloud/.*/download)", [this](const httplib::Request&, httplib::Response& res) {
            Endless(res, 64 * 1024, std::chrono::milliseconds(0));
        });
        // A cloud record: see Cloud.
        m_http.Get(R"(/media/cloud/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            const Cloud cloud = m_eCloud.load();
            const std::string name = req.path.substr(req.path.rfind('/') + 1);
            const bool index = name == "index.m3u8";
            if (cloud == Cloud::kEndlessPlaylist || name == "variant.m3u8") {
                EndlessPlaylist(res);
            } else if (!index) {
                // A segment that announces an H.264 stream and then sends nothing but padding.
                std::string padding;
                for (int i = 0; i < 256; ++i)
                    padding += TsNullPacket();
                Endless(res, TsTables(), padding, std::chrono::milliseconds(0));
            } else if (cloud == Cloud::kHugeVariant) {
                res.set_content("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=500000\nvariant.m3u8\n",
                                "application/vnd.apple.mpegurl");
            } else {
                res.set_content("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nseg-0.ts\n"
                                "#EXTINF:2.0,\nseg-1.ts\n#EXT-X-ENDLIST\n",
                                "application/vnd.apple.mpegurl");
            }
        });
        m_iHttpPort = m_http.bind_to_any_port("127.0.0.1");
        m_httpThread = std::thread([this] { m_http.listen_after_bind(); });
        for (int i = 0; i < 1000 && !m_http.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~HostileMediaServer() {
        m_bStop = true;
        m_http.stop();
        if (m_httpThread.joinable())
            m_httpThread.join();
        ::shutdown(m_rtsp, SHUT_RDWR);
        ::close(m_rtsp);
        if (m_rtspThread.joinable())
            m_rtspThread.join();
    }

    bool Started() const { return m_iRtspPort > 0 && m_iHttpPort > 0; }
    int HttpPort() const { return m_iHttpPort; }
    // Bytes of RTP sent over the RTSP connection, and whether the client has closed it.
    int64_t StreamSent() const { return m_llStreamSent.load(); }
    bool ClientClosed() const { return m_bClientClosed.load(); }
    int64_t PlaylistSent() const { return m_llPlaylistSent.load(); }
    void SetHttp(Http http) { m_eHttp = http; }
    void SetCloud(Cloud cloud) { m_eCloud = cloud; }
    // The body length a huge RTSP reply declares.
    void SetDeclaredReplyBytes(int64_t bytes) { m_llDeclared = bytes; }
    // The pause after each 64 KiB of the huge reply's body.
    void SetReplyPause(std::chrono::milliseconds pause) { m_replyPause = pause; }
    // The size of the DESCRIBE reply's body (an ordinary media description padded with attribute
    // lines of no meaning); 0: as it comes.
    void SetDescribeBytes(size_t bytes) { m_describeBytes = bytes; }
    int InfoAsked() const { return m_iInfoAsked.load(); }
    // Bytes of the endless HTTP answers (media info, talk, download), and whether a client closed
    // the connection of one of them.
    int64_t HttpSent() const { return m_llHttpSent.load(); }
    bool HttpClientClosed() const { return m_bHttpClientClosed.load(); }

private:
    // A 200 answer whose body never ends: `head`, then `piece` every `pause`, until the client
    // closes.
    void Endless(httplib::Response& res, std::string head, std::string piece, std::chrono::milliseconds pause) {
        auto first = std::make_shared<bool>(true);
        res.set_chunked_content_provider("application/octet-stream", [=](size_t, httplib::DataSink& sink) {
            const std::string bytes = *first ? head + piece : piece;
            *first = false;
            for (auto waited = std::chrono::milliseconds(0); waited < pause && !m_bStop;
                 waited += std::chrono::milliseconds(10))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (m_bStop || m_llHttpSent > kSendCap)
                return false;
            if (!sink.write(bytes.data(), bytes.size())) {
                m_bHttpClientClosed = true;
                return false;
            }
            m_llHttpSent += static_cast<int64_t>(bytes.size());
            return true;
        });
    }
    void Endless(httplib::Response& res, size_t piece, std::chrono::milliseconds pause) {
        Endless(res, std::string(), std::string(piece, ' '), pause);
    }

    // A playlist of segments, made as it is sent, that never ends.
    void EndlessPlaylist(httplib::Response& res) {
        auto first = std::make_shared<bool>(true);
        res.set_chunked_content_provider("application/vnd.apple.mpegurl", [this, first](size_t, httplib::DataSink& sink) {
            std::string lines;
            if (*first)
                lines = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n";
            *first = false;
            for (int i = 0; i < 1000; ++i)
                lines += "#EXTINF:2.0,\nsegment-" + std::to_string(m_iSegment++) + ".ts\n";
            m_llPlaylistSent += static_cast<int64_t>(lines.size());
            if (m_bStop || m_llPlaylistSent > kSendCap || !sink.write(lines.data(), lines.size()))
                return false;
            return true;
        });
    }

    void ServeRtsp() {
        const int client = ::accept(m_rtsp, nullptr, nullptr);
        if (client < 0)
            return;
        std::string in;
        char buffer[4096];
        bool playing = false;
        while (!m_bStop && !playing) {
            const ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            in.append(buffer, static_cast<size_t>(n));
            size_t end;
            while ((end = in.find("\r\n\r\n")) != std::string::npos) {
                const std::string request = in.substr(0, end);
                in.erase(0, end + 4);
                playing = Answer(client, request) || playing;
            }
        }
        if (playing)
            Stream(client);
        ::close(client);
    }

    // Answers one request; true when it was PLAY.
    bool Answer(int client, const std::string& request) {
        std::string cseq = "0";
        const size_t at = request.find("CSeq:");
        if (at != std::string::npos)
            cseq = request.substr(at + 5, request.find("\r\n", at) - at - 5);
        std::string head = "RTSP/1.0 200 OK\r\nCSeq:" + cseq + "\r\n";
        std::string body;
        if (request.rfind("OPTIONS", 0) == 0) {
            head += "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN\r\n";
        } else if (request.rfind("DESCRIBE", 0) == 0) {
            const int side = m_mode == Mode::kHugePicture ? 8192 : 320;
            body = "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=hostile\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                   "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
                   "a=fmtp:96 packetization-mode=1;sprop-parameter-sets=" +
                   Base64(Sps(side, side == 320 ? 240 : side)) + "," + Base64(Pps()) + "\r\na=control:track1\r\n";
            const size_t url = request.find(' ');
            head += "Content-Base: " + request.substr(url + 1, request.find(' ', url + 1) - url - 1) + "/\r\n";
            head += "Content-Type: application/sdp\r\n";
            // Lines of 1000 bytes, the last one making up the rest (at least 11 bytes).
            for (size_t wanted = m_describeBytes.load(); body.size() + 11 <= wanted;) {
                const size_t room = wanted - body.size();
                const size_t line = room > 1011 ? 1000 : room;
                body += "a=x-pad:" + std::string(line - 10, 'p') + "\r\n";
            }
        } else if (request.rfind("SETUP", 0) == 0) {
            head += "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\nSession: 12345678\r\n";
        } else if (request.rfind("PLAY", 0) == 0) {
            head += "Session: 12345678\r\nRange: npt=0.000-\r\n";
        } else {
            head += "Session: 12345678\r\n";
        }
        if (m_mode == Mode::kCrBeforeFrames && request.rfind("DESCRIBE", 0) == 0) {
            const std::string report("\r$\x01\x00\x08\x80\xc9\x00\x01\x01\x02\x03\x04", 13);
            ::send(client, report.data(), report.size(), MSG_NOSIGNAL);
        }
        if (m_mode == Mode::kHugeDescribe && request.rfind("DESCRIBE", 0) == 0) {
            HugeReply(client, head);
            return false;
        }
        if (!body.empty())
            head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        const std::string answer = head + "\r\n" + body;
        ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        return request.rfind("PLAY", 0) == 0;
    }

    // `head` and a body declared m_llDeclared bytes long that never ends, until the client closes.
    void HugeReply(int client, std::string head) {
        head += "Content-Length: " + std::to_string(m_llDeclared.load()) + "\r\n\r\n";
        EndlessBody(client, head);
    }

    // A reply whose head is cut short by an interleaved frame (an RTCP receiver report), its
    // declared body being the head of a reply declaring m_llDeclared bytes; then that body, endless.
    void SmuggledReply(int client) {
        const std::string hidden =
            "RTSP/1.0 200 OK\r\nCSeq: 100\r\nContent-Length: " + std::to_string(m_llDeclared.load()) + "\r\n\r\n";
        const std::string frame("$\x01\x00\x08\x80\xc9\x00\x01\x01\x02\x03\x04", 12);
        EndlessBody(client, "RTSP/1.0 200 OK\r\nCSeq: 99\r\nContent-Length: " + std::to_string(hidden.size()) +
                                "\r\n" + frame + "\r\n" + hidden);
    }

    // `head`, then a body that never ends, until the client closes.
    void EndlessBody(int client, const std::string& head) {
        bool open = ::send(client, head.data(), head.size(), MSG_NOSIGNAL) > 0;
        const std::string body(64 * 1024, ' ');
        while (open && !m_bStop && m_llStreamSent < kSendCap) {
            const ssize_t n = ::send(client, body.data(), body.size(), MSG_NOSIGNAL);
            open = n > 0;
            if (open)
                m_llStreamSent += n;
            for (auto waited = std::chrono::milliseconds(0); open && waited < m_replyPause.load() && !m_bStop;
                 waited += std::chrono::milliseconds(10))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_bClientClosed = !open;
    }

    // RTP over the RTSP connection until the client closes it.
    void Stream(int client) {
        uint16_t sequence = 0;
        uint32_t timestamp = 0;
        uint32_t picture = 0;
        auto send = [&](const std::string& payload, bool marker) {
            std::string frame = m_mode == Mode::kCrBeforeFrames ? "\r$" : "$";
            frame += '\0';
            const uint16_t length = static_cast<uint16_t>(12 + payload.size());
            frame += static_cast<char>(length >> 8);
            frame += static_cast<char>(length & 0xff);
            const uint8_t rtp[12] = {0x80, static_cast<uint8_t>((marker ? 0x80 : 0) | 96),
                                     static_cast<uint8_t>(sequence >> 8), static_cast<uint8_t>(sequence),
                                     static_cast<uint8_t>(timestamp >> 24), static_cast<uint8_t>(timestamp >> 16),
                                     static_cast<uint8_t>(timestamp >> 8), static_cast<uint8_t>(timestamp),
                                     1, 2, 3, 4};
            ++sequence;
            frame.append(reinterpret_cast<const char*>(rtp), 12);
            frame += payload;
            size_t done = 0;
            while (done < frame.size()) {
                const ssize_t n = ::send(client, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
                if (n <= 0)
                    return false;
                done += static_cast<size_t>(n);
            }
            m_llStreamSent += static_cast<int64_t>(frame.size());
            return true;
        };
        bool open = true;
        if (m_mode == Mode::kEndlessUnit) {
            // The start of an IDR picture's NAL in fragments, then fragments of it for ever.
            const std::string fragment(60000, '\x3c');
            open = send(std::string("\x7c\x85", 2) + fragment, false);
            while (open && !m_bStop && m_llStreamSent < kSendCap)
                open = send(std::string("\x7c\x05", 2) + fragment, false);
        } else if (m_mode == Mode::kFramesOfNoStream) {
            std::string frame("$\x06\x03\xe8", 4);
            frame.append(1000, '\x6e');
            while (open && !m_bStop && m_llStreamSent < kSendCap) {
                open = ::send(client, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
                if (open)
                    m_llStreamSent += static_cast<int64_t>(frame.size());
            }
        } else if (m_mode == Mode::kCrBeforeFrames) {
            while (open && !m_bStop && m_llStreamSent < kSendCap) {
                open = send(Sps(320, 240), false) && send(Pps(), false) && send(IdrSlice(picture++ % 2), true);
                timestamp += 3600;
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
        } else if (m_mode == Mode::kHugeReplyMidStream || m_mode == Mode::kSmuggledReplyMidStream) {
            for (int i = 0; open && i < 25; ++i) {
                open = send(Sps(320, 240), false) && send(Pps(), false) && send(IdrSlice(picture++ % 2), true);
                timestamp += 3600;
            }
            if (open && m_mode == Mode::kHugeReplyMidStream)
                HugeReply(client, "RTSP/1.0 200 OK\r\nCSeq: 99\r\n");
            else if (open)
                SmuggledReply(client);
            return;
        } else {
            while (open && !m_bStop && m_llStreamSent < kSendCap) {
                open = send(Sps(8192, 8192), false) && send(Pps(), false) && send(IdrSlice(picture++ % 2), true);
                timestamp += 3600;
                if (picture % 100 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        m_bClientClosed = !open;
    }

    const Mode m_mode;
    int m_rtsp = -1;
    int m_iRtspPort = 0;
    int m_iHttpPort = 0;
    httplib::Server m_http;
    std::thread m_rtspThread;
    std::thread m_httpThread;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bClientClosed{false};
    std::atomic<int64_t> m_llStreamSent{0};
    std::atomic<int64_t> m_llPlaylistSent{0};
    std::atomic<Http> m_eHttp{Http::kNormal};
    std::atomic<Cloud> m_eCloud{Cloud::kEndlessPlaylist};
    std::atomic<int64_t> m_llDeclared{2000000000};
    std::atomic<std::chrono::milliseconds> m_replyPause{std::chrono::milliseconds(0)};
    std::atomic<size_t> m_describeBytes{0};
    std::atomic<int> m_iInfoAsked{0};
    std::atomic<int64_t> m_llHttpSent{0};
    std::atomic<bool> m_bHttpClientClosed{false};
    std::atomic<int> m_iSegment{0};
};

}  // namespace mediatest
