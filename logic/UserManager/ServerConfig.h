#pragma once
// ServerConfig_t: the REST server of the last Connect and the service hosts of the last
// server configuration, with the pure rules that fill it and the push start record built
// from it at login.
// Threads: any (pure functions); the user manager touches its record on the bus thread only.
#include <string>

#include "ZRLogicRecords.h"

namespace ZRLogic {

struct ServerConfig_t {
    std::string strHost;  // Connect: REST server
    int iPort = 0;
    bool bTls = false;
    std::string strP2PHost;  // Connect override; server entry "p2p"
    int iP2PPort = 0;
    std::string strSpareHost;  // Connect override only
    int iSparePort = 0;
    std::string strPnsHost;  // Connect override; server entry "pns"
    int iPnsPort = 0;
    std::string strOpenHost;  // server entry "open" (media service)
    int iOpenPort = 0;
    std::string strLogReportHost;  // server entry "logreport"
    int iLogReportPort = 0;
    std::string strTraceLogReportHost;  // server entry "tracelogreport"
    int iTraceLogReportPort = 0;
};

// The push port on which the push service is reached over TLS.
constexpr int kSecurePushPort = 8283;

// Connect: the REST address and the three override pairs exactly as given.
void ApplyConnectParam(ServerConfig_t& config, const ConnectParam_t& param);

// One entry of the server configuration: "p2p", "pns", "open", "logreport" and
// "tracelogreport" (exact, case-sensitive) fill their pair; other keys are ignored.
// Returns true when the key was used.
bool ApplyServerEntry(ServerConfig_t& config, const std::string& strKey, const std::string& strHost,
                      int iPort);

// The overrides of the Connect record, each one that is set (a non-empty host): P2P, spare
// and push pair.
void ApplyConnectOverrides(ServerConfig_t& config, const ConnectParam_t& param);

// True for the secure push port (8283) only.
bool IsSecurePushPort(int iPort);

// The record that starts the push client after a login.
PushStartInfo_t MakePushStartInfo(const ServerConfig_t& config, const ConnectParam_t& param);

// True when a Connect record names another REST server than the one the config holds.
bool IsOtherServer(const ServerConfig_t& config, const ConnectParam_t& param);

}  // namespace ZRLogic
