/*
 * Supplies the event's special members; a new event has type 1115, play id -1 and status -4.
 */
#include "VideoPlayerEvents.h"

namespace ZRLogic {

ZRLOGIC_EVENT_DEFINE(VideoPlayerNotifyPlayResultEvent, ZRLogicEvent);

}  // namespace ZRLogic
