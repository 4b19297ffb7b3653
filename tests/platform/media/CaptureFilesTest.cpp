// The files a snapshot (and a recording's cover picture) and a local recording write: made new
// under their names in a folder of the test's own. A symlink (to a file, or dangling) or a hard
// link another program put under the final name or the snapshot's part name is refused: the file
// it leads to stays byte for byte, nothing is made where it points, and the answer says the file
// failed. An ordinary snapshot decodes as a JPEG and an ordinary recording plays. A disk with no
// room (a small tmpfs of the test's own, filled) is told apart: kCaptureNoSpace, nothing left;
// the same disk with room takes the snapshot and the recording.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "CaptureFile.h"
#include "LocalRecorder.h"
#include "SnapshotWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace {

namespace fs = std::filesystem;
using zrsdk::kCaptureFileFailed;
using zrsdk::kCaptureNoSpace;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kPictures = 30;  // 25 a second, a key frame every 10

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The names in a folder (links included, not followed).
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A folder of the test's own, removed at the end.
struct Folder {
    fs::path path;
    Folder() {
        char pattern[] = "/tmp/capture-files-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// One YUV 4:2:0 picture of a moving gradient.
AVFrame* MakePicture(int index) {
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = kWidth;
    frame->height = kHeight;
    if (av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
        return nullptr;
    }
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(x * 3 + y + index * 4);
    for (int p = 1; p <= 2; ++p)
        for (int y = 0; y < kHeight / 2; ++y)
            std::memset(frame->data[p] + y * frame->linesize[p], 128, kWidth / 2);
    frame->pts = index;
    return frame;
}

// MPEG-4 packets of kPictures pictures, with the encoder's stream parameters.
struct EncodedClip {
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    std::vector<AVPacket*> packets;
    AVRational timeBase{1, 25};
    EncodedClip() {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        AVCodecContext* encoder = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!encoder)
            return;
        encoder->width = kWidth;
        encoder->height = kHeight;
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder->time_base = timeBase;
        encoder->gop_size = 10;
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(encoder, codec, nullptr) == 0) {
            avcodec_parameters_from_context(parameters, encoder);
            for (int i = 0; i <= kPictures; ++i) {
                AVFrame* frame = i < kPictures ? MakePicture(i) : nullptr;
                avcodec_send_frame(encoder, frame);
                av_frame_free(&frame);
                for (;;) {
                    AVPacket* packet = av_packet_alloc();
                    if (avcodec_receive_packet(encoder, packet) < 0) {
                        av_packet_free(&packet);
                        break;
                    }
                    packets.push_back(packet);
                }
            }
        }
        avcodec_free_context(&encoder);
    }
    ~EncodedClip() {
        for (AVPacket*& packet : packets)
            av_packet_free(&packet);
        avcodec_parameters_free(&parameters);
    }
};

// The pictures a media file gives when decoded (-1 when it does not open), and its codec.
int DecodedPictures(const std::string& path, AVCodecID* codecId = nullptr) {
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    int pictures = -1;
    const int video = avformat_find_stream_info(input, nullptr) >= 0
                          ? av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                          : -1;
    const AVCodec* codec =
        video >= 0 ? avcodec_find_decoder(input->streams[video]->codecpar->codec_id) : nullptr;
    AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (decoder && avcodec_parameters_to_context(decoder, input->streams[video]->codecpar) >= 0 &&
        avcodec_open2(decoder, codec, nullptr) >= 0) {
        if (codecId)
            *codecId = input->streams[video]->codecpar->codec_id;
        pictures = 0;
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        while (av_read_frame(input, packet) >= 0) {
            if (packet->stream_index == video && avcodec_send_packet(decoder, packet) >= 0)
                while (avcodec_receive_frame(decoder, frame) >= 0)
                    ++pictures;
            av_packet_unref(packet);
        }
        avcodec_send_packet(decoder, nullptr);
        while (avcodec_receive_frame(decoder, frame) >= 0)
            ++pictures;
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    avcodec_free_context(&decoder);
    avformat_close_input(&input);
    return pictures;
}

int Snapshot(const fs::path& path, std::string* why = nullptr) {
    AVFrame* picture = MakePicture(0);
    const int result = zrsdk::SnapshotWriter::WriteJpeg(picture, path.string(), why);
    av_frame_free(&picture);
    return result;
}

// Starts a recording, writes the clip and stops it; the start's answer.
int Record(const EncodedClip& clip, const fs::path& path, std::string* why = nullptr) {
    zrsdk::LocalRecorder recorder;
    const int started = recorder.Start(path.string(), clip.parameters, clip.timeBase, why);
    if (started != 0)
        return started;
    for (const AVPacket* packet : clip.packets)
        recorder.Write(packet);
    return recorder.Stop();
}

// What another program plants under a name: the name's path and the victim's.
enum class Plant { Symlink, DanglingSymlink, HardLink };

const char* PlantName(Plant plant) {
    switch (plant) {
        case Plant::Symlink:
            return "symlink to a file";
        case Plant::DanglingSymlink:
            return "symlink to no file";
        case Plant::HardLink:
            return "hard link";
    }
    return "";
}

// Plants `plant` at `at`; the victim (outside the capture folder for links, inside it for a hard
// link, which needs the same file system) is `victim`, which a dangling link names but never makes.
void PlantAt(Plant plant, const fs::path& at, const fs::path& victim) {
    switch (plant) {
        case Plant::Symlink:
        case Plant::DanglingSymlink:
            fs::create_symlink(victim, at);
            break;
        case Plant::HardLink:
            fs::create_hard_link(victim, at);
            break;
    }
}

struct PlantCase {
    Plant plant;
    bool atPart;  // under the snapshot's "<name>.part" rather than its final name
};

const std::vector<PlantCase> kSnapshotPlants = {
    {Plant::Symlink, false},        {Plant::Symlink, true},   {Plant::DanglingSymlink, false},
    {Plant::DanglingSymlink, true}, {Plant::HardLink, false}, {Plant::HardLink, true},
};

const std::string kVictimText = "the other program's file, not to be touched\n";

TEST(CaptureFilesTest, ALinkUnderASnapshotsNameIsRefusedAndItsFileLeftAsItWas) {
    for (const PlantCase& c : kSnapshotPlants) {
        SCOPED_TRACE(std::string(PlantName(c.plant)) + (c.atPart ? " at the part name" : " at the name"));
        Folder capture;
        Folder elsewhere;
        const fs::path picture = capture.path / "L20260101120000123.jpg";
        const fs::path at = c.atPart ? fs::path(picture.string() + ".part") : picture;
        const fs::path victim = (c.plant == Plant::HardLink ? capture.path : elsewhere.path) / "victim.txt";
        if (c.plant != Plant::DanglingSymlink)
            WriteAll(victim, kVictimText);
        PlantAt(c.plant, at, victim);
        const auto namesBefore = Names(capture.path);
        const auto elsewhereBefore = Names(elsewhere.path);

        std::string why;
        EXPECT_EQ(Snapshot(picture, &why), kCaptureFileFailed);
        EXPECT_FALSE(why.empty());
        if (c.plant == Plant::DanglingSymlink)
            EXPECT_FALSE(fs::exists(victim));  // nothing made where the link points
        else
            EXPECT_EQ(ReadAll(victim), kVictimText);
        EXPECT_EQ(Names(capture.path), namesBefore);  // no picture, no part file left
        EXPECT_EQ(Names(elsewhere.path), elsewhereBefore);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(at)) || c.plant == Plant::HardLink);
    }
}

TEST(CaptureFilesTest, ALinkUnderARecordingsNameIsRefusedAndItsFileLeftAsItWas) {
    EncodedClip clip;
    ASSERT_FALSE(clip.packets.empty());
    for (Plant plant : {Plant::Symlink, Plant::DanglingSymlink, Plant::HardLink}) {
        SCOPED_TRACE(PlantName(plant));
        Folder record;
        Folder elsewhere;
        const fs::path video = record.path / "L20260101120000123.mp4";
        const fs::path victim = (plant == Plant::HardLink ? record.path : elsewhere.path) / "victim.mp4";
        if (plant != Plant::DanglingSymlink)
            WriteAll(victim, kVictimText);
        PlantAt(plant, video, victim);
        const auto namesBefore = Names(record.path);

        std::string why;
        EXPECT_EQ(Record(clip, video, &why), kCaptureFileFailed);
        EXPECT_FALSE(why.empty());
        if (plant == Plant::DanglingSymlink)
            EXPECT_FALSE(fs::exists(victim));
        else
            EXPECT_EQ(ReadAll(victim), kVictimText);
        EXPECT_EQ(Names(record.path), namesBefore);
        EXPECT_TRUE(Names(elsewhere.path).size() == (plant == Plant::Symlink ? 1u : 0u));
    }
}

TEST(CaptureFilesTest, AFileAlreadyUnderTheNameIsNeverReplaced) {
    EncodedClip clip;
    Folder folder;
    const fs::path picture = folder.path / "L1.jpg";
    const fs::path video = folder.path / "L1.mp4";
    WriteAll(picture, "an earlier picture");
    WriteAll(video, "an earlier video");
    EXPECT_EQ(Snapshot(picture), kCaptureFileFailed);
    EXPECT_EQ(Record(clip, video), kCaptureFileFailed);
    EXPECT_EQ(ReadAll(picture), "an earlier picture");
    EXPECT_EQ(ReadAll(video), "an earlier video");
    EXPECT_EQ(Names(folder.path), (std::vector<std::string>{"L1.jpg", "L1.mp4"}));
}

TEST(CaptureFilesTest, AnOrdinarySnapshotDecodesAndAnOrdinaryRecordingPlays) {
    EncodedClip clip;
    ASSERT_FALSE(clip.packets.empty());
    Folder folder;
    const fs::path picture = folder.path / "L20260101120000123.jpg";
    const fs::path video = folder.path / "L20260101120000123.mp4";
    // A part file an earlier run left behind (this user's, no other name) is moved out of the way.
    WriteAll(picture.string() + ".part", "cut off");
    ASSERT_EQ(Snapshot(picture), 0);
    ASSERT_EQ(Record(clip, video), 0);
    AVCodecID codec = AV_CODEC_ID_NONE;
    EXPECT_EQ(DecodedPictures(picture.string(), &codec), 1);
    EXPECT_EQ(codec, AV_CODEC_ID_MJPEG);
    EXPECT_EQ(DecodedPictures(video.string(), &codec), kPictures);
    EXPECT_EQ(codec, AV_CODEC_ID_MPEG4);
    EXPECT_EQ(Names(folder.path),
              (std::vector<std::string>{picture.filename().string(), video.filename().string()}));
}

// A tmpfs of the test's own (root only); unmounted at the end.
class SmallDisk {
public:
    explicit SmallDisk(int kib) {
        const std::string options = "size=" + std::to_string(kib) + "k,mode=0700";
        m_bMounted = ::mount("tmpfs", m_folder.path.c_str(), "tmpfs", 0, options.c_str()) == 0;
        m_iError = errno;
    }
    ~SmallDisk() {
        if (m_bMounted)
            ::umount2(m_folder.path.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return m_bMounted; }
    std::string Why() const { return std::strerror(m_iError); }
    const fs::path& Path() const { return m_folder.path; }
    // Writes a file until the disk refuses more.
    void Fill() {
        FILE* file = std::fopen((m_folder.path / "filler").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), file) == block.size() && std::fflush(file) == 0) {
        }
        std::fclose(file);
    }

private:
    Folder m_folder;
    bool m_bMounted = false;
    int m_iError = 0;
};

TEST(CaptureFilesTest, AFullDiskIsToldApartAndLeavesNothing) {
    EncodedClip clip;
    SmallDisk disk(256);
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs of the test's own can be mounted here: " << disk.Why();
    disk.Fill();
    const auto namesBefore = Names(disk.Path());
    std::string why;
    EXPECT_EQ(Snapshot(disk.Path() / "L1.jpg", &why), kCaptureNoSpace) << why;
    why.clear();
    EXPECT_EQ(Record(clip, disk.Path() / "L1.mp4", &why), kCaptureNoSpace) << why;
    EXPECT_EQ(Names(disk.Path()), namesBefore);
}

TEST(CaptureFilesTest, ASmallDiskWithRoomTakesTheSnapshotAndTheRecording) {
    EncodedClip clip;
    SmallDisk disk(256);
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs of the test's own can be mounted here: " << disk.Why();
    ASSERT_EQ(Snapshot(disk.Path() / "L1.jpg"), 0);
    ASSERT_EQ(Record(clip, disk.Path() / "L1.mp4"), 0);
    EXPECT_EQ(DecodedPictures((disk.Path() / "L1.jpg").string()), 1);
    EXPECT_EQ(DecodedPictures((disk.Path() / "L1.mp4").string()), kPictures);
}

}  // namespace
