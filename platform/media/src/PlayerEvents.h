#pragma once
// PlayerEvents: the listener slot of one player, shared by the player and its plays.
// Threads: any (see ZROpenSDK_ListenerSlot).
#include "ZROpenSDK_ListenerSlot.h"
#include "ZROpenSDK_PlayerListener.h"

namespace zrsdk {

class PlayerEvents : public ZROpenSDK_ListenerSlot<ZROpenSDK_PlayerListener> {
public:
    void SetListener(ZROpenSDK_PlayerListener* listener) { Set(listener); }
};

}  // namespace zrsdk
