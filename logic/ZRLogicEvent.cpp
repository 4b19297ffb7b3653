/*
 * Sets the starting values of an event and keeps copying member-wise. A new event is a request
 * with sequence number 0, result 1 and a time-out of 10 seconds, so one whose result is never set
 * reads as a failure.
 */
#include "ZRLogicEvent.h"

namespace ZRLogic {

ZRLogicEvent::ZRLogicEvent(int type)
    : iKind(KIND_REQUEST), iType(type), iSeq(0), iResult(1), iCreateTime(0), iTimeout(10) {}

ZRLogicEvent::ZRLogicEvent(const ZRLogicEvent& other) = default;

ZRLogicEvent& ZRLogicEvent::operator=(const ZRLogicEvent& other) = default;

ZRLogicEvent::~ZRLogicEvent() = default;

ZRLogicParvixEvent::ZRLogicParvixEvent(int type) : ZRLogicEvent(type), lParvixRet(0), lParvixLastError(0) {}

ZRLogicParvixEvent::ZRLogicParvixEvent(const ZRLogicParvixEvent& other) = default;

ZRLogicParvixEvent& ZRLogicParvixEvent::operator=(const ZRLogicParvixEvent& other) = default;

ZRLogicParvixEvent::~ZRLogicParvixEvent() = default;

}  // namespace ZRLogic
