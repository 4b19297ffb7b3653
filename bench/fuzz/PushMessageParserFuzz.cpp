// Fuzz target: one push delivery text through PushMessageParser::Parse, with alarm pushes
// on and off (the first input byte chooses).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "PushManager/PushMessageParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool alarmOn = (data[0] & 1) != 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    ZRLogic::PushMessageParser::Result result;
    const int rc = ZRLogic::PushMessageParser::Parse(text, length, alarmOn, result);
    if (rc != 0 && rc != -1) {
        std::abort();  // only 0 and -1 are defined
    }
    if (rc == -1 && (!result.vecMessages.empty() || result.iSkipped != 0)) {
        std::abort();  // a text that is not JSON yields nothing
    }
    for (const ZRLogic::PushMessage_t& message : result.vecMessages) {
        if (!alarmOn && ZRLogic::PushMessageParser::IsAlarmType(message.strMsgType)) {
            std::abort();  // alarm messages are dropped while alarm pushes are off
        }
    }
    return 0;
}
