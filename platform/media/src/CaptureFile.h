#pragma once
// CaptureFile: the file a snapshot or a local recording writes, made new under its name in a
// folder held open once (vtl::FreshFile): the folder is opened by its path a single time, and the
// file is made, written, named and removed through that folder wherever it goes. A link, a hard
// link or another's file under the name (or under the part name) is never written through: the
// make fails with the reason and nothing is written. The final name is never replaced: a
// snapshot is written under "<name>.part" and given its name with a rename that cannot replace;
// a recording is made under its final name at once (it plays up to its last whole fragment
// however it ends), a name already taken refusing it. FFmpeg is handed the file opened here
// through an AVIOContext over its descriptor (write and seek), never its path.
// A write the disk refuses (ENOSPC, EDQUOT) is told apart from other failures (OutOfSpace).
// Threads: one object is used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <string>

#include <vtl/FreshFile.h>

#include "ZROpenSDK_VideoPlay.h"

struct AVIOContext;

namespace zrsdk {

constexpr int kCaptureNoSpace = ZROpenSDK_VideoPlay::kCaptureNoSpace;
constexpr int kCaptureFileFailed = ZROpenSDK_VideoPlay::kCaptureFileFailed;

class CaptureFile {
public:
    enum class Naming { ThroughPart, Final };

    CaptureFile(const std::string& path, Naming naming);
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    // Holds the folder and makes the file; false with Why (and the result code) otherwise.
    bool Open();
    // Writes all of `data`; false when the disk refused it.
    bool Write(const uint8_t* data, size_t length);
    // An AVIOContext writing to the file opened (owned here, freed by Close/Discard); null when
    // it cannot be made.
    AVIOContext* Output();
    // Flushes and closes the file and gives it its final name; false when any of it failed:
    // a snapshot's part file is then removed, a recording keeps what it holds (it plays up to
    // its last whole fragment).
    bool Commit();
    // Closes the file and removes it from its folder (while its name still leads to it).
    void Discard();

    // kCaptureNoSpace or kCaptureFileFailed after a failure.
    int Result() const { return m_bOutOfSpace ? kCaptureNoSpace : kCaptureFileFailed; }
    bool OutOfSpace() const { return m_bOutOfSpace; }
    const std::string& Why() const { return m_strWhy; }
    const std::string& Path() const { return m_strPath; }

private:
    static int WritePacket(void* opaque, uint8_t* buffer, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);
    void Fail(int error, const char* what);
    void CloseOutput();

    const std::string m_strPath;
    const Naming m_naming;
    const std::string m_strName;  // the final name in the folder
    const std::string m_strMade;  // the name the file is made under
    vtl::FreshFile m_file;
    int m_fd = -1;
    AVIOContext* m_pOutput = nullptr;
    bool m_bCommitted = false;
    bool m_bOutOfSpace = false;
    std::string m_strWhy;
};

}  // namespace zrsdk
