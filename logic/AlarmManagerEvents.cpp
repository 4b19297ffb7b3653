/*
 * Defines the out-of-class part of the three alarm request events, through one macro.
 */
#include "AlarmManagerEvents.h"

namespace ZRLogic {

ZRLOGIC_EVENT_DEFINE(AlarmManagerQueryAlarmBitmapEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(AlarmManagerQueryAlarmEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(AlarmManagerDeleteAlarmEvent, ZRLogicEvent);

}  // namespace ZRLogic
