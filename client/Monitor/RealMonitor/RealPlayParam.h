#pragma once
// RealPlayParam_t: what RealPlayFunction::StartRealPlay opens, passed by value. GUI thread.
#include <string>

struct RealPlayParam_t {
    int iWndIndex = -1;
    std::string strDeviceId;  // device serial
    int iReserved = 0;        // not read; the page passes 0
    int iChannelNo = -1;      // channel number on the device
    int iChannelId = -1;      // low 32 bits of the channel's 64-bit unique id
    int iStreamType = 1;      // 0 HD (main stream), 1 SD (sub stream)
    int iEncryptMode = 0;     // 0 none, 1 user-defined key, 3 device password (RealPlayFunction::StreamEncryptMode)
    std::string strKey;       // stream key (never logged)
    std::string strUserName;  // device user name
    std::string strPassword;  // device password (never logged)
};
