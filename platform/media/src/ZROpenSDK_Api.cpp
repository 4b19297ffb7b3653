#include "ZROpenSDK_Api.h"

#include <httplib.h>

#include <vtl/JsonText.h>

ZROpenSDK_Api* ZROpenSDK_Api::GetInstance() {
    static ZROpenSDK_Api instance;
    return &instance;
}

void ZROpenSDK_Api::initOpenApi(const char* szHost, int iPort, const char*) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strHost = szHost ? szHost : "";
    m_iPort = iPort;
    m_iRtspPort = 0;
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

int ZROpenSDK_Api::GetRtspPort() {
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
    httplib::Client client(host, port);
    client.set_connection_timeout(3, 0);
    client.set_read_timeout(5, 0);
    auto res = client.Get("/media/info");
    if (!res || res->status != 200)
        return -1;
    vtl::Json::Value root;
    if (!vtl::JsonText::Read(res->body, &root, vtl::JsonReadOptions::Lenient()) || !root.isObject() ||
        !root["rtspPort"].isInt()) {
        return -1;
    }
    int rtsp = root["rtspPort"].asInt();
    if (rtsp <= 0 || rtsp > 65535)
        return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bInit && m_strHost == host && m_iPort == port)
        m_iRtspPort = rtsp;
    return rtsp;
}
