/*
 * Saves cloud records to files, each download on its own thread and known by the caller's index.
 * startDownload registers a Task and starts Run, which reports "1", lets Fetch transfer the file
 * and reports the code Fetch returns. A stopped download reports no final code. Tasks leave the
 * map through stopDownload, the destructor or, once done, Reap at the next start; their threads
 * are then joined by the ThreadReaper. The mutex guards the map and is not held while a gate
 * closes.
 */
#include "ZROpenSDK_Download.h"

#include "SdkLog.h"
#include "ZROpenSdk_Utils.h"

#include "DeliveryGate.h"
#include "DownloadFile.h"
#include "MediaHttp.h"
#include "MediaPaths.h"
#include "ThreadReaper.h"
#include "ZROpenSDK_Api.h"

// Shared by the map and the worker, so it stays alive for the worker after its entry is erased.
struct ZROpenSDK_Download::Task {
    int iIndex = 0;
    std::string strHost;
    int iPort = 0;
    std::string strPath;  // URL path
    std::string strKey;
    std::string strFile;
    std::atomic<bool> bStop{false};
    std::atomic<bool> bDone{false};
    zrsdk::DeliveryGate gate;  // every listener call of the download passes it
    std::thread thread;
};

ZROpenSDK_Download* ZROpenSDK_Download::getInstance() {
    zrsdk::ThreadReaper::Instance();  // made first, so it outlives the download object
    static ZROpenSDK_Download instance;
    return &instance;
}

ZROpenSDK_Download::~ZROpenSDK_Download() {
    std::map<int, std::shared_ptr<Task>> tasks;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Emptied in one step under the lock, so that Finish, which may wait at a gate, runs
        // without it.
        tasks.swap(m_tasks);
    }
    for (auto& entry : tasks)
        Finish(*entry.second);
}

void ZROpenSDK_Download::setDownloadListener(ZROpenSDK_DownloadListener* pListener) {
    m_listener.Set(pListener);
}

void ZROpenSDK_Download::Deliver(Task& task, bool state, int value, const char* code) {
    task.gate.Pass([&] {
        // `code` is used only for a state and `value` only for received data.
        m_listener.Deliver(task.bStop, [&](ZROpenSDK_DownloadListener* listener) {
            if (state) {
                listener->onDownloadState(task.iIndex, code, 1);
            } else {
                listener->onDownloadReceiveData(task.iIndex, value);
            }
        });
    });
}

void ZROpenSDK_Download::Finish(Task& task) {
    // The flag goes first so that the worker starts to end, then the gate shuts out further
    // listener calls, and only then is the thread given away, to be joined in the background.
    task.bStop = true;
    task.gate.Close();
    zrsdk::ThreadReaper::Instance().Take(std::move(task.thread));
}

// A finished download keeps its index until this runs from the next startDownload; until then
// stopDownload still finds it and returns 0.
void ZROpenSDK_Download::Reap() {
    std::map<int, std::shared_ptr<Task>> finished;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_tasks.begin(); it != m_tasks.end();) {
            if (it->second->bDone) {
                // The copy keeps the task alive past the erase, so its thread can be handed over
                // outside the lock.
                finished.insert(*it);
                it = m_tasks.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& entry : finished)
        zrsdk::ThreadReaper::Instance().Take(std::move(entry.second->thread));
}

int ZROpenSDK_Download::startDownload(int iIndex, const char*, const char* szFilePath, const char* szSerial,
                                      int iNumber, const char* szText, const char* szRegion, int, int) {
    if (!szFilePath || !*szFilePath || !szSerial || !szRegion)
        return -1;
    std::string host;
    int port = 0;
    if (!ZROpenSDK_Api::GetInstance()->GetHttpEndpoint(&host, &port))
        return -1;
    std::string url = zrsdk::CloudUrl(host, port, szSerial, iNumber, szRegion, "download");
    if (url.empty())
        return -1;
    Reap();
    auto task = std::make_shared<Task>();
    task->iIndex = iIndex;
    task->strHost = host;
    task->iPort = port;
    // MediaHttp gets host and port separately, so only the part from "/media/" on is kept. The URL
    // must contain that text, or substr throws.
    task->strPath = url.substr(url.find("/media/"));
    task->strKey = szText ? szText : "";
    task->strFile = szFilePath;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An index in use is refused; the running download goes on untouched.
        if (m_tasks.count(iIndex))
            return -1;
        m_tasks[iIndex] = task;
        // Started under the lock, so stopDownload cannot find the task before its thread member is
        // set.
        task->thread = std::thread([this, task] { Run(task); });
    }
    return 0;
}

int ZROpenSDK_Download::stopDownload(int iIndex) {
    std::shared_ptr<Task> task;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_tasks.find(iIndex);
        if (it == m_tasks.end())
            return -1;
        task = it->second;
        m_tasks.erase(it);
    }
    Finish(*task);
    return 0;
}

void ZROpenSDK_Download::Run(std::shared_ptr<Task> task) {
    // Sent before the file is opened, so a download that fails at once still reports "1" and then
    // its error code.
    Deliver(*task, true, 0, "1");
    const char* code = Fetch(*task);
    if (!task->bStop)
        Deliver(*task, true, 0, code);
    // Set after the last listener call: a new download cannot take over the index while this one
    // is still reporting.
    task->bDone = true;
}

const char* ZROpenSDK_Download::Fetch(Task& task) {
    zrsdk::DownloadFile file(task.strFile);  // what is not complete is gone when this returns
    // Stays "0" for every failure without a code of its own, such as a refused connection or a
    // file that cannot be opened.
    const char* code = "0";
    zrsdk::MediaHttp::Answer answer;
    if (file.Open()) {
        zrsdk::MediaHttp http(task.strHost, task.iPort, task.bStop);
        std::vector<std::string> headers;
        if (!task.strKey.empty())
            headers.push_back("X-Stream-Key: " + task.strKey);
        zrsdk::MediaHttp::Limits limits;
        limits.connectMs = 5000;
        limits.totalMs = 0;  // a record takes what it takes; a silent server ends it
        limits.idleSeconds = 10;
        limits.maxBodyBytes = file.Ceiling();  // what the disk can take; a record has no other limit
        answer = http.Get(task.strPath, headers, limits, [&](const char* data, size_t length) {
            // Data is reported only once written, and the listener gets the length of this chunk,
            // not a running total.
            if (!file.Write(data, length))
                return false;
            Deliver(task, false, static_cast<int>(length), nullptr);
            return true;
        });
        if (answer.bodyTooLarge)
            file.RefuseTooLarge();
        // Commit comes last in the condition, so a file is completed only after a 200 answer and
        // without a stop. If Commit fails, the code stays "0".
        if (answer.status == 200 && !task.bStop && file.Commit())
            code = "2";
        else if (answer.status == 401 || answer.status == 403)
            code = "11";
    }
    // Checked after the others, so lack of space overrides the code chosen above.
    if (file.OutOfSpace())
        code = "12";
    // The file's own reason wins over the HTTP one in the log.
    const std::string why = !file.Why().empty() ? file.Why() : answer.why;
    ZRSDK_LOG("ZROpenSDK_Download::Run", OPENSDK_LOG_LEVEL_INFO, "download %d: HTTP %d, code %s%s%s", task.iIndex,
              answer.status, code, why.empty() ? "" : ": ", why.c_str());
    return code;
}
