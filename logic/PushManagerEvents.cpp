#include "PushManagerEvents.h"

#include "OwnedCopy.h"

namespace ZRLogic {

ZRLOGIC_EVENT_DEFINE(PushManagerSetAppPushEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(PushManagerCleanAppPushEvent, ZRLogicEvent);

// The push message is owned: a copy gets its own record, never a shared one.
PushManagerNotifyMessageEvent::PushManagerNotifyMessageEvent() : ZRLogicEvent(kTypeId) {}

PushManagerNotifyMessageEvent::PushManagerNotifyMessageEvent(const PushManagerNotifyMessageEvent& other)
    : ZRLogicEvent(other), pPushMessage(CloneOwned(other.pPushMessage)) {}

PushManagerNotifyMessageEvent& PushManagerNotifyMessageEvent::operator=(
    const PushManagerNotifyMessageEvent& other) {
    ZRLogicEvent::operator=(other);
    AssignOwned(pPushMessage, other.pPushMessage);
    return *this;
}

PushManagerNotifyMessageEvent::~PushManagerNotifyMessageEvent() {
    delete pPushMessage;
}

}  // namespace ZRLogic
