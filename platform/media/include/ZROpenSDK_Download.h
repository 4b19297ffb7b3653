#pragma once
// ZROpenSDK_Download: downloads of cloud records into files, each on its own thread, named
// by the caller's index. Progress and states go to the ZROpenSDK_DownloadListener. The file
// appears under its name only when it is complete (written as name + ".part" before). A
// download ends as out of space ("12", no file left) when its disk cannot hold the next
// kSpaceLookBytes (looked at before it starts and every kSpaceLookBytes written), when a write
// finds the disk full, and at once when the record is longer than the free space at its start;
// a record has no other size limit. A server silent for 10 s ends it ("0"), and so does a part
// file removed or renamed, or its folder removed, at the next of those looks (or when the file
// would take its name).
// Threads: any. setDownloadListener waits for a listener call in progress; a listener is
// never called after it was replaced. stopDownload never waits for the network: the stopped
// download finishes in the background and calls its listener no more once stopDownload returned.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ZROpenSDK_DownloadListener.h"
#include "ZROpenSDK_ListenerSlot.h"

class ZROpenSDK_Download {
public:
    // How much a download writes between two looks at its disk's free space, and so what it
    // leaves free there.
    static constexpr int64_t kSpaceLookBytes = int64_t{4} << 20;

    static ZROpenSDK_Download* getInstance();

    void setDownloadListener(ZROpenSDK_DownloadListener* pListener);
    // region: the cloud record's id text; number: the channel number; text: the key.
    // 0 when the download was started (its outcome arrives as states), -1 for bad arguments,
    // a missing initOpenApi or an index already running.
    int startDownload(int iIndex, const char* szCorpParam, const char* szFilePath, const char* szSerial,
                      int iNumber, const char* szText, const char* szRegion, int iRecordType, int iTimeout);
    // 0 when the download of that index was stopped (its partial file is removed), -1 when
    // no such download runs.
    int stopDownload(int iIndex);

    ~ZROpenSDK_Download();

private:
    ZROpenSDK_Download() = default;
    struct Task;
    void Run(std::shared_ptr<Task> task);
    // The record into its file; the state code to report.
    const char* Fetch(Task& task);
    void Deliver(Task& task, bool state, int value, const char* code);
    // Stops the task and hands its thread to the reaper (no wait).
    void Finish(Task& task);
    void Reap();

    std::mutex m_mutex;  // guards m_tasks
    std::map<int, std::shared_ptr<Task>> m_tasks;
    ZROpenSDK_ListenerSlot<ZROpenSDK_DownloadListener> m_listener;
};
