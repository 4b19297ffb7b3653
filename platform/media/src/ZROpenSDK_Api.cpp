/*
 * Holds the media server's address for the whole process and asks that server for its RTSP port on
 * request. GetHttpEndpoint and GetRtspPort fail until initOpenApi was given a usable address. One
 * mutex guards the address and the cached port, which an init or uninit clears.
 */
#include "ZROpenSDK_Api.h"

#include <vtl/JsonText.h>

#include "MediaHttp.h"
#include "SdkLog.h"
#include "ZROpenSdk_Utils.h"

ZROpenSDK_Api* ZROpenSDK_Api::GetInstance() {
    static ZROpenSDK_Api instance;
    return &instance;
}

void ZROpenSDK_Api::initOpenApi(const char* szHost, int iPort, const char*) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strHost = szHost ? szHost : "";
    m_iPort = iPort;
    m_iRtspPort = 0;
    // An empty host or a port outside 1 to 65535 leaves the API unset, with no error to the
    // caller.
    m_bInit = !m_strHost.empty() && iPort > 0 && iPort < 65536;
}

void ZROpenSDK_Api::uninitOpenApi() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bInit = false;
    m_iRtspPort = 0;
}

bool ZROpenSDK_Api::GetHttpEndpoint(std::string* host, int* port) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bInit)
        return false;
    *host = m_strHost;
    *port = m_iPort;
    return true;
}

int ZROpenSDK_Api::GetRtspPort(const std::atomic<bool>& stop) {
    std::string host;
    int port = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bInit)
            return -1;
        if (m_iRtspPort > 0)
            return m_iRtspPort;
        host = m_strHost;
        port = m_iPort;
    }
    // Asked without the lock, on copies of the address, so a slow server does not block the other
    // methods.
    zrsdk::MediaHttp http(host, port, stop);
    const zrsdk::MediaHttp::Answer answer = http.Get("/media/info", {}, zrsdk::MediaHttp::Limits());
    if (answer.status != 200) {
        if (!stop.load())
            ZRSDK_LOG("ZROpenSDK_Api::GetRtspPort", OPENSDK_LOG_LEVEL_INFO, "media info: HTTP %d %s",
                      answer.status, answer.why.c_str());
        return -1;
    }
    vtl::Json::Value root;
    if (!vtl::JsonText::Read(answer.body, &root, vtl::JsonReadOptions::Lenient()) || !root.isObject() ||
        !root["rtspPort"].isInt()) {
        return -1;
    }
    int rtsp = root["rtspPort"].asInt();
    if (rtsp <= 0 || rtsp > 65535)
        return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The address may have changed during the request; then the port is returned but not cached
    // for the new server.
    if (m_bInit && m_strHost == host && m_iPort == port)
        m_iRtspPort = rtsp;
    return rtsp;
}
