#include "ZROpenSDK_Download.h"

#include <httplib.h>

#include <cstdio>

#include "SdkLog.h"
#include "ZROpenSdk_Utils.h"

#include "MediaPaths.h"
#include "ThreadJoin.h"
#include "ZROpenSDK_Api.h"

struct ZROpenSDK_Download::Task {
    int iIndex = 0;
    std::string strHost;
    int iPort = 0;
    std::string strPath;  // URL path
    std::string strKey;
    std::string strFile;
    std::atomic<bool> bStop{false};
    std::atomic<bool> bDone{false};
    std::thread thread;
};

using zrsdk::JoinOrDetach;

ZROpenSDK_Download* ZROpenSDK_Download::getInstance() {
    static ZROpenSDK_Download instance;
    return &instance;
}

ZROpenSDK_Download::~ZROpenSDK_Download() {
    std::map<int, std::shared_ptr<Task>> tasks;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        tasks.swap(m_tasks);
    }
    for (auto& entry : tasks) {
        entry.second->bStop = true;
        JoinOrDetach(entry.second->thread);
    }
}

void ZROpenSDK_Download::setDownloadListener(ZROpenSDK_DownloadListener* pListener) {
    m_listener.Set(pListener);
}

void ZROpenSDK_Download::Deliver(const Task& task, bool state, int value, const char* code) {
    m_listener.Deliver(task.bStop, [&](ZROpenSDK_DownloadListener* listener) {
        if (state) {
            listener->onDownloadState(task.iIndex, code, 1);
        } else {
            listener->onDownloadReceiveData(task.iIndex, value);
        }
    });
}

void ZROpenSDK_Download::Reap() {
    std::map<int, std::shared_ptr<Task>> finished;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_tasks.begin(); it != m_tasks.end();) {
            if (it->second->bDone) {
                finished.insert(*it);
                it = m_tasks.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& entry : finished)
        JoinOrDetach(entry.second->thread);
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
    task->strPath = url.substr(url.find("/media/"));
    task->strKey = szText ? szText : "";
    task->strFile = szFilePath;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_tasks.count(iIndex))
            return -1;
        m_tasks[iIndex] = task;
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
    task->bStop = true;
    JoinOrDetach(task->thread);
    return 0;
}

void ZROpenSDK_Download::Run(std::shared_ptr<Task> task) {
    Deliver(*task, true, 0, "1");
    std::string part = task->strFile + ".part";
    FILE* file = std::fopen(part.c_str(), "wb");
    const char* code = "0";
    if (file) {
        httplib::Client client(task->strHost, task->iPort);
        client.set_connection_timeout(5, 0);
        client.set_read_timeout(10, 0);
        httplib::Headers headers;
        if (!task->strKey.empty())
            headers.emplace("X-Stream-Key", task->strKey);
        int status = 0;
        bool writeFailed = false;
        auto res = client.Get(
            task->strPath.c_str(), headers,
            [&](const httplib::Response& response) {
                status = response.status;
                return status == 200 && !task->bStop;
            },
            [&](const char* data, size_t length) {
                if (task->bStop)
                    return false;
                if (std::fwrite(data, 1, length, file) != length) {
                    writeFailed = true;
                    return false;
                }
                Deliver(*task, false, static_cast<int>(length), nullptr);
                return true;
            });
        bool closed = std::fclose(file) == 0;
        if (res && status == 200 && closed && !writeFailed && !task->bStop &&
            std::rename(part.c_str(), task->strFile.c_str()) == 0) {
            code = "2";
        } else {
            std::remove(part.c_str());
            if (status == 401 || status == 403)
                code = "11";
        }
        ZRSDK_LOG("ZROpenSDK_Download::Run", OPENSDK_LOG_LEVEL_INFO, "download %d: HTTP %d, code %s",
                  task->iIndex, status, code);
    }
    if (!task->bStop)
        Deliver(*task, true, 0, code);
    task->bDone = true;
}
