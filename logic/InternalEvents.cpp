/*
 * Supplies the out-of-line parts of the internal events. Events whose fields copy by value get
 * theirs from one macro line each, naming the class and its base. The start-push event holds a raw
 * pointer to its record, so its construction, copying and destruction are written by hand on top
 * of the OwnedCopy helpers.
 */
#include "InternalEvents.h"

#include "OwnedCopy.h"

namespace ZRLogic {

ZRLOGIC_EVENT_DEFINE(InternalNotifyLoadDeviceEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(InternalNotifyAddDeviceEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(InternalNotifyDelDeviceEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(InternalNotifyChannelStatusEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(InternalNotifyUpgradeStatusEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(InternalNotifyDelFriendEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(InternalNotifySdStateEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(InternalNotifyStopPushEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(InternalNotifyRestartPushEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(InternalNotifySetPushConfigEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(InternalNotifyPushMessageEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(InternalNotifyOpenStreamEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(InternalNotifyCloseStreamEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(InternalNotifyWindowStrategy, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(InternalNotifySecretKeyChanged, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(InternalNotifySirenStatusEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(InternalNotifyWhiteLightStatusEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(InternalNotifyCameraStatusEvent, ZRLogicEvent);

// The start record is owned: a copy gets its own record, never a shared one.
InternalNotifyStartPushEvent::InternalNotifyStartPushEvent() : ZRLogicEvent(kTypeId) {}

// A null record in the source stays null in the copy.
InternalNotifyStartPushEvent::InternalNotifyStartPushEvent(const InternalNotifyStartPushEvent& other)
    : ZRLogicEvent(other), pStartInfo(CloneOwned(other.pStartInfo)) {}

InternalNotifyStartPushEvent& InternalNotifyStartPushEvent::operator=(
    const InternalNotifyStartPushEvent& other) {
    ZRLogicEvent::operator=(other);
    // Copying the bare pointer would leak the old record and make two destructors delete the same
    // one.
    AssignOwned(pStartInfo, other.pStartInfo);
    return *this;
}

InternalNotifyStartPushEvent::~InternalNotifyStartPushEvent() {
    // Deleting null does nothing, so an event that never received a record can be destroyed too.
    delete pStartInfo;
}

}  // namespace ZRLogic
