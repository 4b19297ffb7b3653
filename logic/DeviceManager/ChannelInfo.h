#pragma once
// One camera channel of one device, as the organisation tree keeps it and as it is copied
// out to callers. A plain value record: the declared order and types of the fields are part
// of the exported interface (the program copies it by value into its own storage).
// Any thread; a record is never shared between threads without the owner's lock.
#include <cstdint>
#include <string>

#include "ZRLogicExport.h"

namespace ZRLogic {

struct ZRLOGIC_API ChannelInfo_t {
    int64_t iUniqueID = -1;            // unique id in the organisation tree; -1 = none
    bool bFromCache = false;           // rebuilt from the local caches instead of the cloud
    std::string strCorpId;             // corp id the channel was loaded for
    std::string strId;                 // the cloud's id of the channel entry ("id")
    std::string strDeviceId;           // device serial ("deviceId")
    std::string strCatalog;            // device catalog ("catalog")
    std::string strDeviceName;         // device name ("deviceName")
    std::string strDeviceAbility;      // device ability list ("deviceAbility")
    std::string strPlatform = "PaaS";  // platform; nothing changes it
    std::string strSpare1;             // spare texts; nothing writes them
    std::string strSpare2;
    std::string strSpare3;
    std::string strSpare4;
    int32_t iEncryptMode = 0;        // 0 default, 1 custom ("encryptMode")
    int32_t iChannelId = -1;         // channel number on the device ("channelId"); -1 = none
    std::string strChannelName;      // "channelName"
    std::string strDisplayName;      // shown to the user; follows strChannelName
    std::string strStatus;           // "online" or "offline" ("status")
    bool bOnline = true;             // false exactly when strStatus is "offline"
    std::string strChannelAbility;   // channel ability list ("channelAbility")
    std::string strLastOffLineTime;  // "lastOffLineTime", e.g. "20240101T120000Z"
    bool bPlay = false;              // a video stream of the channel is open
    bool bAlarmNew = false;          // a new, unread alarm
    int64_t iLastAlarmTime = 0;      // time of the last new alarm, as given by the caller

    // The channel JSON: one compact JSON object with the cloud-side fields (see ChannelInfo.cpp).
    std::string ToJson() const;
    // Reads a channel JSON text. False (record unchanged) when the text is not JSON.
    // Missing members read as "" or 0. strDisplayName and bOnline follow the name and status.
    bool FromJson(const std::string& strJson);
};

// Word helpers of the cloud's channel entries.
inline bool IsOnlineStatusWord(const std::string& word) {
    return word == "online";
}
// "share" 1, "auth" 2, "shareAndAuth" 3, any other word 0.
inline int ShareWordToCode(const std::string& word) {
    if (word == "share")
        return 1;
    if (word == "auth")
        return 2;
    if (word == "shareAndAuth")
        return 3;
    return 0;
}
// "default" 0, "custom" 1, any other word 0.
inline int EncryptWordToMode(const std::string& word) {
    return word == "custom" ? 1 : 0;
}

}  // namespace ZRLogic
