#pragma once
// PushMessageParser: turns one push delivery (a JSON array of messages) into push message
// records. A pure function; any thread (the push manager calls it on the bus thread).
//
// Each usable element has the shape {"content": {"alert": {"msgType": "...", ...}}}; see
// PushMessageParser.cpp for the members read per message type. Elements that are not of
// that shape, or whose members read for their type carry the wrong JSON type, are skipped;
// the other elements are still used. Alarm messages ("videoMotion", "human") are skipped
// while alarm pushes are off.
#include <string>
#include <vector>

#include "ZRLogicRecords.h"

namespace ZRLogic {

class PushMessageParser {
public:
    // What one delivery yields, in element order.
    struct Result {
        std::vector<PushMessage_t> vecMessages;  // one per usable element
        int iSkipped = 0;                        // elements passed over (bad shape or type, alarm off)
    };

    // -1 when the text is not one JSON document (nothing is produced), else 0. A document
    // whose root is not an array yields nothing (0, counted as one skipped element).
    static int Parse(const char* szText, size_t uLength, bool bAlarmPushEnable, Result& out);

    static bool IsAlarmType(const std::string& strType);    // "videoMotion", "human"
    static bool IsOnlineType(const std::string& strType);   // "online"
    static bool IsOfflineType(const std::string& strType);  // "offline", "offlineNotify"
};

}  // namespace ZRLogic
