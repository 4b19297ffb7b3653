/*
 * Fills a server record from two sources, the Connect record and the server configuration's
 * entries, and derives the push start record from the result. No function here keeps state or
 * locks, so the caller guards the record. The order of calls decides which source wins, because
 * each later write replaces the host and port together.
 */
#include "UserManager/ServerConfig.h"

namespace ZRLogic {

// Empty hosts are copied too, which clears overrides left by an earlier Connect. The open and log
// report pairs stay as they were.
void ApplyConnectParam(ServerConfig_t& config, const ConnectParam_t& param) {
    config.strHost = param.strHost;
    config.iPort = param.iPort;
    config.bTls = param.bTls;
    config.strP2PHost = param.strP2PHost;
    config.iP2PPort = param.iP2PPort;
    config.strSpareHost = param.strSpareHost;
    config.iSparePort = param.iSparePort;
    config.strPnsHost = param.strPnsHost;
    config.iPnsPort = param.iPnsPort;
}

// An unknown key returns before any write, so the record stays unchanged.
bool ApplyServerEntry(ServerConfig_t& config, const std::string& strKey, const std::string& strHost,
                      int iPort) {
    std::string* pHost = nullptr;
    int* pPort = nullptr;
    if (strKey == "p2p") {
        pHost = &config.strP2PHost;
        pPort = &config.iP2PPort;
    } else if (strKey == "pns") {
        pHost = &config.strPnsHost;
        pPort = &config.iPnsPort;
    } else if (strKey == "open") {
        pHost = &config.strOpenHost;
        pPort = &config.iOpenPort;
    } else if (strKey == "logreport") {
        pHost = &config.strLogReportHost;
        pPort = &config.iLogReportPort;
    } else if (strKey == "tracelogreport") {
        pHost = &config.strTraceLogReportHost;
        pPort = &config.iTraceLogReportPort;
    } else {
        return false;
    }
    *pHost = strHost;
    *pPort = iPort;
    return true;
}

// Has to run after the server entries for an override to win: with a "pns" entry on port 80 and a
// push override on 8283, the record ends with 8283.
void ApplyConnectOverrides(ServerConfig_t& config, const ConnectParam_t& param) {
    // Each override stands on its own: a P2P override does not hide a push override.
    if (!param.strP2PHost.empty()) {
        config.strP2PHost = param.strP2PHost;
        config.iP2PPort = param.iP2PPort;
    }
    if (!param.strSpareHost.empty()) {
        config.strSpareHost = param.strSpareHost;
        config.iSparePort = param.iSparePort;
    }
    if (!param.strPnsHost.empty()) {
        config.strPnsHost = param.strPnsHost;
        config.iPnsPort = param.iPnsPort;
    }
}

bool IsSecurePushPort(int iPort) {
    return iPort == kSecurePushPort;
}

PushStartInfo_t MakePushStartInfo(const ServerConfig_t& config, const ConnectParam_t& param) {
    PushStartInfo_t info;
    // Host and port come from the merged record, not from param, so a "pns" entry counts when
    // Connect gave no push host.
    info.strHost = config.strPnsHost;
    info.iPort = config.iPnsPort;
    info.bSecure = IsSecurePushPort(config.iPnsPort);
    info.strClientId = param.strMac;
    info.strProject = "Base";
    info.strClientVersion = param.strClientVersion;
    info.strClientOS = param.strClientOS;
    info.strOSVersion = param.strOSVersion;
    return info;
}

// Compare before ApplyConnectParam; afterwards the three fields are equal and the result is false.
bool IsOtherServer(const ServerConfig_t& config, const ConnectParam_t& param) {
    return config.strHost != param.strHost || config.iPort != param.iPort || config.bTls != param.bTls;
}

}  // namespace ZRLogic
