#pragma once
// Base classes of every event that travels on the library's message bus.
// A poster fills an event on its own thread before posting; after posting only the bus
// thread writes it. Observers read it during their callback (bus thread) and copy what
// they keep.
#include <cstdint>

#include "ZRLogicExport.h"

namespace ZRLogic {

class ZRLOGIC_API ZRLogicEvent {
public:
    // Kinds of an event.
    enum { KIND_REQUEST = 0, KIND_RESPONSE = 1, KIND_NOTIFY = 2 };

    explicit ZRLogicEvent(int type);
    ZRLogicEvent(const ZRLogicEvent& other);
    ZRLogicEvent& operator=(const ZRLogicEvent& other);
    virtual ~ZRLogicEvent();

    int iKind;            // 0 request, 1 response, 2 notification (internal events travel as 2)
    int iType;            // type id of the event class, the same number as the message type
    int iSeq;             // sequence number stamped when the event is posted
    int iResult;          // result code: 1 until set, 0 success
    int64_t iCreateTime;  // set from vtl::DTime::Now when the message is constructed
    int iTimeout;         // seconds, 10 by default; the REST time-out of the request
};

// Base of the requests addressed to the device network SDK: two more values.
class ZRLOGIC_API ZRLogicParvixEvent : public ZRLogicEvent {
public:
    explicit ZRLogicParvixEvent(int type);
    ZRLogicParvixEvent(const ZRLogicParvixEvent& other);
    ZRLogicParvixEvent& operator=(const ZRLogicParvixEvent& other);
    ~ZRLogicParvixEvent() override;

    int64_t lParvixRet;        // return value of the device-SDK call behind the request
    int64_t lParvixLastError;  // last error reported by the device SDK
};

}  // namespace ZRLogic
