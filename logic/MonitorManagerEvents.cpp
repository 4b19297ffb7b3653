/*
 * Out-of-line definitions for the monitor manager's events, one macro line per class.
 */
#include "MonitorManagerEvents.h"

namespace ZRLogic {

ZRLOGIC_EVENT_DEFINE(MonitorGetTourSettingEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(MonitorSetTourSettingEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(MonitorGetAllTourSettingEvent, ZRLogicEvent);
// The second argument has to name the direct base from the class declaration, which differs for
// this event.
ZRLOGIC_EVENT_DEFINE(MonitorPTZControlEvent, ZRLogicParvixEvent);
ZRLOGIC_EVENT_DEFINE(MonitorGetZoomFocusEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(MonitorSetZoomFocusEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(MonitorGetUnlimitPlayWindow, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(MonitorNotifyUnlimitWindowExpire, ZRLogicEvent);

}  // namespace ZRLogic
