#pragma once
// ZROpenSDK_Api: where the media service is. initOpenApi(host, port, appKey) names the media
// server's HTTP address; its live RTSP port is asked from GET /media/info until one answer
// gives it (an answer of at most 64 KiB, within 5 s, given up as soon as the caller stops).
// Threads: any.
#include <atomic>
#include <mutex>
#include <string>

class ZROpenSDK_Api {
public:
    static ZROpenSDK_Api* GetInstance();

    void initOpenApi(const char* szHost, int iPort, const char* szAppKey);
    void uninitOpenApi();

    // False when initOpenApi has not been called (or uninitOpenApi since).
    bool GetHttpEndpoint(std::string* host, int* port) const;
    // The RTSP port (asked from the server once, then kept); -1 on failure or when `stop`
    // became true meanwhile. Called on a play's own thread.
    int GetRtspPort(const std::atomic<bool>& stop);

private:
    ZROpenSDK_Api() = default;
    mutable std::mutex m_mutex;
    std::string m_strHost;
    int m_iPort = 0;
    int m_iRtspPort = 0;
    bool m_bInit = false;
};
