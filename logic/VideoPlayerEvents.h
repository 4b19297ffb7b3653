#pragma once
// Event of the video player: the notification 1115. Nothing posts it (play results go to the
// registered callback functions); it stays part of the exported interface.
#include "ZRLogicEvent.h"
#include "ZRLogicEventDecl.h"
#include "ZRLogicExport.h"

namespace ZRLogic {

class ZRLOGIC_API VideoPlayerNotifyPlayResultEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(VideoPlayerNotifyPlayResultEvent, 1115)
    int iPlayId = -1;  // play id of the player the result is about
    int iStatus = -4;  // play status
};

}  // namespace ZRLogic
