/*
 * Supplies the macro-generated definitions behind the event classes declared in the header.
 */
#include "RecordManagerEvents.h"

namespace ZRLogic {

ZRLOGIC_EVENT_DEFINE(RecordManagerQueryCloudRecordBitmapEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(RecordManagerQueryCloudRecordEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(RecordManagerDeleteCloudRecordEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(RecordManagerQueryLocalRecordBitmapEvent, ZRLogicEvent);
ZRLOGIC_EVENT_DEFINE(RecordManagerQueryLocalRecordEvent, ZRLogicEvent);
// The second argument repeats the base in the class declaration; this event alone derives from
// ZRLogicParvixEvent.
ZRLOGIC_EVENT_DEFINE(RecordManagerQueryDevRecordFileEvent, ZRLogicParvixEvent);
ZRLOGIC_EVENT_DEFINE(RecordManagerGetCloudRecordByTokenEvent, ZRLogicEvent);

}  // namespace ZRLogic
