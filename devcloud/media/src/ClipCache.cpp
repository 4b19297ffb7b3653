/*
 * Makes the media clips by running ffmpeg as a child process and keeps them in one folder. Ensure
 * works through an ordered job list: a clip that passes ClipIntact is kept, another is made under
 * a temporary name, checked, and renamed into place with its size record. EnsureHls takes the long
 * record from Ensure, cuts it into segments in a work folder, and renames that folder once it is
 * checked and recorded. Folders that passed are remembered, so later calls on the same object
 * return at once.
 */
#include "ClipCache.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <vtl/DPrintLog.h>

#include "CacheCheck.h"
#include "ZRSecurity.h"

extern char** environ;

namespace devcloud {
namespace media {

namespace fs = std::filesystem;

namespace {

const char* const kFfmpeg = VESK_FFMPEG_PROGRAM;
constexpr int kLoopSeconds = 10;
constexpr int kLongRecordSeconds = 1200;

// Gives the same name each time within a process, which Ensure relies on: it computes the name
// once for the ffmpeg arguments and again for the check and the rename.
std::string TempName(const std::string& path) {
    return path + ".tmp." + std::to_string(getpid());
}

// The list must end with "-f", the format and the output, as Ensure inserts options just before
// these three. The format is stated because a temporary name ends in a process id, from which
// ffmpeg cannot tell it. A fixed interval of 25 frames with scene-cut detection off gives one key
// frame per second at 25 fps.
std::vector<std::string> Encode(const std::string& source, int seconds, const std::string& output,
                                const std::string& format) {
    return {kFfmpeg,
            "-hide_banner",
            "-loglevel",
            "error",
            "-nostdin",
            "-y",
            "-f",
            "lavfi",
            "-i",
            source,
            "-t",
            std::to_string(seconds),
            "-pix_fmt",
            "yuv420p",
            "-c:v",
            "libx264",
            "-preset",
            "veryfast",
            "-profile:v",
            "baseline",
            "-g",
            "25",
            "-keyint_min",
            "25",
            "-sc_threshold",
            "0",
            "-bf",
            "0",
            "-b:v",
            "600k",
            "-f",
            format,
            output};
}

}  // namespace

ClipCache::ClipCache(std::string folder) : m_strFolder(std::move(folder)) {}

bool ClipCache::RunProgram(const std::vector<std::string>& args, std::string* error) {
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which must stay unchanged until the program has
    // been started.
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the first argument must be a path to the program, and
    // the list must not be empty.
    int rc = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        if (error)
            *error = "cannot start " + args[0];
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait while the child is still running; waiting again gets its
    // real exit status.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            break;
    }
    // A child ended by a signal has no exit code and counts as failed too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (error)
            *error = args[0] + " failed";
        return false;
    }
    return true;
}

std::string ClipCache::Ensure(ClipSet* clips) {
    std::error_code ec;
    fs::create_directories(m_strFolder, ec);
    if (ec)
        return "cannot create the clip folder " + m_strFolder;
    // Filled locally and handed out only after the last job, so an error leaves the caller's set
    // untouched.
    ClipSet set;
    // The checks do not see encoder options, so clips made with changed options replace cached
    // ones only under a new file name.
    set.strMainH264 = m_strFolder + "/v1-main.h264";
    set.strSubH264 = m_strFolder + "/v1-sub.h264";
    set.strAudioUlaw = m_strFolder + "/v1-audio.ul";
    set.strRecordMp4 = m_strFolder + "/v1-record.mp4";
    set.strThumbJpeg = m_strFolder + "/v1-thumb.jpg";
    set.strLongRecordMp4 = m_strFolder + "/v1-record-20min.mp4";
    const std::string loopClip = m_strFolder + "/v1-record-loop.mp4";

    struct Job {
        std::string path;
        std::vector<std::string> args;
        ClipExpectation expect;
    };
    const ClipExpectation h264{ClipKind::kH264, 0};
    const ClipExpectation mp4{ClipKind::kMp4, 0};
    const std::string testsrcMain = "testsrc=size=1280x720:rate=25";
    const std::string testsrcSub = "testsrc=size=640x360:rate=25";
    std::vector<Job> jobs;
    jobs.push_back({set.strMainH264, Encode(testsrcMain, 10, TempName(set.strMainH264), "h264"), h264});
    jobs.push_back({set.strSubH264, Encode(testsrcSub, 10, TempName(set.strSubH264), "h264"), h264});
    // One byte per sample: 8000 samples a second for 10 s must give exactly 80000 bytes. The "-t"
    // value and kLoopSeconds have to change together.
    jobs.push_back({set.strAudioUlaw,
                    {kFfmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                     "sine=frequency=440:sample_rate=8000", "-t", "10", "-ac", "1", "-c:a", "pcm_mulaw", "-f",
                     "mulaw", TempName(set.strAudioUlaw)},
                    {ClipKind::kUlaw, 8000LL * kLoopSeconds}});
    {
        std::vector<std::string> args = Encode(testsrcSub, 20, TempName(set.strRecordMp4), "mp4");
        // ffmpeg applies options to the output named after them, so these go before the closing
        // "-f", "mp4" and file name.
        args.insert(args.end() - 3, {"-movflags", "+faststart"});
        jobs.push_back({set.strRecordMp4, args, mp4});
    }
    {
        // A small clip that the long record repeats: it starts on a key frame, has no B-frames
        // and its length is a whole number of key-frame intervals, so copies join cleanly.
        std::vector<std::string> args = Encode(testsrcSub, kLoopSeconds, TempName(loopClip), "mp4");
        // Finds the bit rate by its text, so it must match the value in Encode. At 150 kbit/s,
        // 1200 s of video take about 22 MB instead of about 90 MB.
        for (auto& a : args) {
            if (a == "600k")
                a = "150k";
        }
        jobs.push_back({loopClip, args, mp4});
        // Has to come after the loop clip's job, as it reads that clip under its final name. The
        // loop count means extra passes: 1200 / 10 - 1 = 119 repeats after the first pass make 120
        // copies, or 1200 s.
        jobs.push_back({set.strLongRecordMp4,
                        {kFfmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-stream_loop",
                         std::to_string(kLongRecordSeconds / kLoopSeconds - 1), "-i", loopClip, "-c", "copy",
                         "-t", std::to_string(kLongRecordSeconds), "-movflags", "+faststart", "-f", "mp4",
                         TempName(set.strLongRecordMp4)},
                        mp4});
    }
    jobs.push_back(
        {set.strThumbJpeg,
         {kFfmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i", testsrcSub,
          "-frames:v", "1", "-f", "image2", "-c:v", "mjpeg", TempName(set.strThumbJpeg)},
         {ClipKind::kJpeg, 0}});
    for (const auto& job : jobs) {
        if (ClipIntact(job.path, job.expect))
            continue;
        if (fs::exists(job.path, ec))
            VTL_LOG("ClipCache::Ensure", 5, "%s is damaged: making it again", job.path.c_str());
        VTL_LOG("ClipCache::Ensure", 4, "making %s", job.path.c_str());
        std::string error;
        const std::string temp = TempName(job.path);
        if (!RunProgram(job.args, &error))
            return error + " while making " + job.path;
        if (!AcceptMadeClip(temp, job.expect)) {
            fs::remove(temp, ec);
            return "made a damaged " + job.path;
        }
        // With the record moved first, a stop between the two renames leaves no clip, or an old
        // one that the next run checks against the new record.
        fs::rename(temp + ".size", job.path + ".size", ec);
        if (!ec)
            fs::rename(temp, job.path, ec);
        if (ec)
            return "cannot move " + job.path + " into place";
    }
    *clips = set;
    return "";
}

// Each key has its own folder, so copies under different keys stand side by side. The error
// pointer may be null.
std::string ClipCache::EnsureHls(const std::string& key16, std::string* error) {
    // The folder name is derived from the key but does not reveal it.
    std::string name = "plain";
    if (!key16.empty()) {
        std::string material = "hls-folder:" + key16;
        name = ZRSecurity::GenerateRecordKey(material.data(), static_cast<int>(material.size()));
    }
    // v3: the 20-minute record, every segment under its own IV (v1 copies share IV 0, v2
    // copies hold the 20 s clip; neither is used any more).
    std::string folder = m_strFolder + "/v3-hls-" + name;
    const bool encrypted = !key16.empty();
    // Checked once per object (a few hundred files), then trusted.
    if (m_setCheckedHls.count(folder))
        return folder;
    std::error_code ec;
    if (HlsIntact(folder, encrypted)) {
        m_setCheckedHls.insert(folder);
        return folder;
    }
    if (fs::exists(folder, ec)) {
        VTL_LOG("ClipCache::EnsureHls", 5, "%s is damaged: making it again", folder.c_str());
        // A rename cannot replace a folder that still has files in it, so the damaged copy has to
        // go first.
        fs::remove_all(folder, ec);
    }
    ClipSet clips;
    std::string err = Ensure(&clips);
    if (!err.empty()) {
        if (error)
            *error = err;
        return "";
    }
    std::string work = TempName(folder);
    // A work folder left by an earlier process with the same id could add stale segments to the
    // new copy and its size record.
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    // Copied video can be cut only at key frames; with one each second, 2 s segments are possible,
    // and 1200 s give about 600 of them.
    std::vector<std::string> args = {kFfmpeg,
                                     "-hide_banner",
                                     "-loglevel",
                                     "error",
                                     "-nostdin",
                                     "-y",
                                     "-i",
                                     clips.strLongRecordMp4,
                                     "-c",
                                     "copy",
                                     "-f",
                                     "hls",
                                     "-hls_time",
                                     "2",
                                     "-hls_playlist_type",
                                     "vod",
                                     "-hls_segment_filename",
                                     work + "/seg%d.ts"};
    if (!key16.empty()) {
        std::string keyFile = work + "/key";
        {
            std::ofstream out(keyFile, std::ios::binary);
            out.write(key16.data(), static_cast<std::streamsize>(key16.size()));
        }
        chmod(keyFile.c_str(), 0600);
        std::string infoFile = work + "/keyinfo";
        {
            std::ofstream info(infoFile);
            // The first line is the key's address as the playlist will state it, relative so that
            // it still holds after the folder is renamed. The second is where ffmpeg reads the key
            // now.
            info << "key\n" << keyFile << "\n";
        }
        args.push_back("-hls_key_info_file");
        args.push_back(infoFile);
        // The key file is read again for each segment; as it names no IV, each segment is
        // encrypted under its media sequence number, which the playlist states for it.
        args.push_back("-hls_flags");
        args.push_back("periodic_rekey");
    }
    args.push_back(work + "/index.m3u8");
    if (!RunProgram(args, error))
        return "";
    // Only ffmpeg needs this file; it goes before the sizes are recorded, or the record would list
    // it.
    fs::remove(work + "/keyinfo", ec);
    // The work folder has no record yet, so this check goes by content alone; the record is then
    // written inside the folder and moves with it.
    if (!HlsIntact(work, encrypted) || !RecordHlsSizes(work)) {
        fs::remove_all(work, ec);
        if (error)
            *error = "made a damaged HLS copy";
        return "";
    }
    fs::rename(work, folder, ec);
    // The rename also fails when another process has put its copy there first; that copy is used
    // if it is intact.
    if (ec && !HlsIntact(folder, encrypted)) {
        if (error)
            *error = "cannot move the HLS folder into place";
        return "";
    }
    // Does nothing after a successful rename; otherwise it clears away the copy that was not
    // needed.
    fs::remove_all(work, ec);
    m_setCheckedHls.insert(folder);
    return folder;
}

}  // namespace media
}  // namespace devcloud
