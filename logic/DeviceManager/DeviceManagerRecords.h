#pragma once
// Records that the device manager's own operations take by value: the device account of
// InitDeviceAccount (request 1049), a device found by a search (notification 1089) and the
// result of a device-SDK login (notification 1093). They stay inside the library.
// Plain values; any thread.
#include <string>

namespace ZRLogic {

// Texts and flags in the order the caller gives them; InitDeviceAccount stores them into
// the request as strArg1 = strText1, strArg2 = strText2, bArg1 = bFlag2, bArg2 = bFlag1,
// strArg3 = strText3, strArg4 = strText4.
struct DeviceAccountInfo_t {
    std::string strText1;
    std::string strText2;
    bool bFlag1 = false;
    bool bFlag2 = false;
    std::string strText3;
    std::string strText4;
};

// One device found by a search, in the order of the notification's fields.
struct SearchDeviceInfo_t {
    std::string strArg1;
    std::string strArg2;
    bool bArg1 = false;
    std::string strArg3;
    bool bArg2 = false;
};

// The device-SDK login result of one device.
struct ParvixLoginResult_t {
    std::string strDeviceId;
    int iErrorCode = -1;
};

}  // namespace ZRLogic
