#pragma once
// The logic library's connection to a devcloud on loopback, as the program's start-up fills
// it: plain HTTP to the cloud's host and port, client version "1.0.0" on Linux (Debian 12).
// Each test names its own client by a MAC text, so that the cloud's per-client counts do not
// carry over. Header only, for tests that link the logic library. Any thread.
#include <string>

#include "ZRLogicRecords.h"

namespace devcloudtest {

template <class Cloud>
ZRLogic::ConnectParam_t ConnectParam(const Cloud& cloud, const std::string& mac)
{
    ZRLogic::ConnectParam_t param;
    param.strHost = cloud.Host();
    param.iPort = cloud.HttpPort();
    param.bTls = false;
    param.strMac = mac;
    param.strClientVersion = "1.0.0";
    param.strClientOS = "Linux";
    param.strOSVersion = "Debian 12";
    return param;
}

}  // namespace devcloudtest
