/*
 * Gives the device manager's event classes their out-of-line definitions: one macro line for each
 * class, except DeviceManagerMoveChannelEvent, which is written out by hand. The macro lines
 * follow the type ids in the header, from 1036 to 1093, and name the same base class as the
 * declaration there. The hand-written event holds a raw pointer to a list that it must delete, so
 * its copy constructor, assignment and destructor have to agree on who owns that list.
 */
#include "DeviceManagerEvents.h"

#include "OwnedCopy.h"

namespace ZRLogic {

ZRLOGIC_EVENT_DEFINE(DeviceManagerChangeCorpEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerSetPriorityEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerReloadEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerAddGroupEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerDelGroupEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerModifyGroupEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerAddDeviceEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerModifyDeviceEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerDelChannelEvent, ZRLogicEvent);
// Id 1046: the step from 1044 on the line above is the move event, 1045, defined by hand below.
ZRLOGIC_EVENT_DEFINE(DeviceManagerModifyChannelEvent, ZRLogicEvent);
// The second argument has to stay the base declared in the header. The ZRLogicParvixEvent requests
// are not one block: they are 1047 to 1049, 1052, 1053, 1059 to 1062, 1064 and 1065.
ZRLOGIC_EVENT_DEFINE(DeviceManagerStartSearchDeviceEvent, ZRLogicParvixEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerStopSearchDeviceEvent, ZRLogicParvixEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerInitDeviceAccountEvent, ZRLogicParvixEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerVerifyPasswordEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerSetChannelCoverEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerGetRegionDetectEvent, ZRLogicParvixEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerSetRegionDetectEvent, ZRLogicParvixEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerGetPushRemindSwitchEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerSetPushRemindSwitchEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerGetTransferEnableEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerSetTransferEnableEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerSetDeviceAbilityConfigEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerGetParvixHandleEvent, ZRLogicParvixEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerGetDeviceAbilityEvent, ZRLogicParvixEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerGetDeviceConfigEvent, ZRLogicParvixEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerSetDeviceConfigEvent, ZRLogicParvixEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerSetSubscribeEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerQueryDevStateEvent, ZRLogicParvixEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerControlDiskEvent, ZRLogicParvixEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerUpgradeDeviceEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerUpgradeQueryEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerQuerySirenEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerStartSirenEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerStopSirenEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerSetWhiteLightEnableEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerSetDefenceSceneModeEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerSetCallDevActionEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerDeviceOperatingEvent, ZRLogicEvent);
// Notifications start here with id 1075; from this line on the base is ZRLogicEvent throughout.
ZRLOGIC_EVENT_DEFINE(DeviceManagerNotifyCacheChnlEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerNotifyChnlUpdateEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerNotifyClearEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerNotifyLoadFinishEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerNotifyGroupAddEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerNotifyGroupDelEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerNotifyChannelAddEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerNotifyChannelDelEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerNotifyChannelMoveEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerNotifyChannelOnlineEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerNotifyUpgradeEvent, ZRLogicEvent);
// A notification as well (1086), although its name lacks the Notify of its neighbours.
ZRLOGIC_EVENT_DEFINE(DeviceManagerSdStateEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerNotifyChannelPlayEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerNotifyAlarmNewEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerNotifySearchDeviceEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerNotifySirenStatusEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerNotifyWhiteLightStatusEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerNotifyCameraStatusEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(DeviceManagerNotifyParvixLoginResultEvent, ZRLogicEvent);

// The list is owned: a copy gets its own list, never a shared one.
DeviceManagerMoveChannelEvent::DeviceManagerMoveChannelEvent() : ZRLogicEvent(kTypeId) {}

// A memberwise copy would take over the address in pVecItem, and two destructors would then delete
// the same vector. Fields are listed by hand: one added to the class but not here would start at
// its default in the copy, as iGroupUID would at -1.
DeviceManagerMoveChannelEvent::DeviceManagerMoveChannelEvent(const DeviceManagerMoveChannelEvent& other)
    : ZRLogicEvent(other), iGroupUID(other.iGroupUID), pVecItem(CloneOwned(other.pVecItem)) {}

DeviceManagerMoveChannelEvent& DeviceManagerMoveChannelEvent::operator=(
    const DeviceManagerMoveChannelEvent& other) {
    ZRLogicEvent::operator=(other);
    // A field left out of this operator would keep the target's old value after the assignment.
    iGroupUID = other.iGroupUID;
    // Goes through the helper because a plain pointer assignment would lose the list held so far
    // and share the other event's.
    AssignOwned(pVecItem, other.pVecItem);
    return *this;
}

DeviceManagerMoveChannelEvent::~DeviceManagerMoveChannelEvent() {
    // The list must come from a plain new, and whoever stores it in the event must not delete it
    // too. An event that was given no list holds null, which delete ignores.
    delete pVecItem;
}

}  // namespace ZRLogic
