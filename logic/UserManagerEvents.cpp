/*
 * Defines the out-of-line members of the user manager's events. Events whose fields copy
 * themselves get theirs from one macro line each, while the two that hold a raw owning pointer
 * have theirs written by hand. Those two follow one pattern: CloneOwned for the copy constructor,
 * AssignOwned for assignment and delete in the destructor, so that each event frees only its own
 * object.
 */
#include "UserManagerEvents.h"

#include "OwnedCopy.h"

namespace ZRLogic {

// An event class declared with ZRLOGIC_EVENT_MEMBERS needs its definitions in this file. One line
// here is enough while the fields are values such as strings, numbers or containers; a raw owning
// pointer needs the handwritten form below.
ZRLOGIC_EVENT_DEFINE(UserManagerDisconnectEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerLoginEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerLogoutEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerModifyPasswordEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerModifyNicknameEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerModifyAvatarEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerModifyCountryEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerQueryUpgradeInfoEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerAcceptFriendEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerDelFriendEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerOperateAdvertisementEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerGetImageValidCodeEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerVerifyImageValidCodeEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerSuggestEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerGetEncryptPermissionEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerSetEncryptPermissionEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerGetSignDomainEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerGetPushMessageDetail, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerSetLogReportInfo, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerGetH5PagesEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerTransmitInfoEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerGetLoginQRCodeEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerCheckLoginQRCodeEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerLoginAccountEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerModifyUserIconEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerGetTempOSSKeyEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerGetBannerListEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerGetLatestVersionEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerGetCoreMiniAppListEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(UserManagerRefreshMiniAppListEvent, ZRLogicEvent);

// The connection record is owned: a copy gets its own record, never a shared one.
UserManagerConnectEvent::UserManagerConnectEvent() : ZRLogicEvent(kTypeId) {}

// Copying just the pointer would make both destructors delete the same record.
UserManagerConnectEvent::UserManagerConnectEvent(const UserManagerConnectEvent& other)
    : ZRLogicEvent(other), pConnectParam(CloneOwned(other.pConnectParam)) {}

UserManagerConnectEvent& UserManagerConnectEvent::operator=(const UserManagerConnectEvent& other) {
    ZRLogicEvent::operator=(other);
    // A plain pointer assignment would leak the record held so far and share the other one.
    AssignOwned(pConnectParam, other.pConnectParam);
    return *this;
}

// The pointer is still null if no record was ever set, and deleting null does nothing.
UserManagerConnectEvent::~UserManagerConnectEvent() {
    delete pConnectParam;
}

// The advertisement list is owned and starts as an empty list, not null.
UserManagerGetAdvertisementEvent::UserManagerGetAdvertisementEvent()
    : ZRLogicEvent(kTypeId), pVecAdvertisement(new std::vector<AdvertisementInfo_t>()) {}

UserManagerGetAdvertisementEvent::UserManagerGetAdvertisementEvent(
    const UserManagerGetAdvertisementEvent& other)
    : ZRLogicEvent(other), pVecAdvertisement(CloneOwned(other.pVecAdvertisement)) {}

UserManagerGetAdvertisementEvent& UserManagerGetAdvertisementEvent::operator=(
    const UserManagerGetAdvertisementEvent& other) {
    ZRLogicEvent::operator=(other);
    // The list held before is replaced by a duplicate, so later changes to either event's list do
    // not show in the other.
    AssignOwned(pVecAdvertisement, other.pVecAdvertisement);
    return *this;
}

// Pointers to the list taken from this event end with it; a receiver that needs the advertisements
// longer must copy them.
UserManagerGetAdvertisementEvent::~UserManagerGetAdvertisementEvent() {
    delete pVecAdvertisement;
}

}  // namespace ZRLogic
