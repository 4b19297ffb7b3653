#pragma once
// Events of the push manager: the notification 1110 (one per accepted push message, made on
// the bus thread) and the requests 1111-1112 (made by an IPushManager operation on the
// caller's thread, answered on the bus thread). The client program reads them field by
// field: the order and the types of the fields are part of the exported interface.
#include <string>

#include "ZRLogicEvent.h"
#include "ZRLogicEventDecl.h"
#include "ZRLogicExport.h"
#include "ZRLogicRecords.h"

namespace ZRLogic {

// Owns its push message: the destructor deletes it, copies duplicate it.
class ZRLOGIC_API PushManagerNotifyMessageEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(PushManagerNotifyMessageEvent, 1110)
    PushMessage_t* pPushMessage = nullptr;  // the push message
};

class ZRLOGIC_API PushManagerSetAppPushEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(PushManagerSetAppPushEvent, 1111)
    std::string strPushParam;  // in: push configuration to add ("appId:pushParam" or "pushParam")
};

class ZRLOGIC_API PushManagerCleanAppPushEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(PushManagerCleanAppPushEvent, 1112)
    std::string strPushParam;  // in: push configuration to remove, same form
};

}  // namespace ZRLogic
