#pragma once
// One message on the library's bus. It owns exactly one event, made for its type id by
// CreateEvent (null for a type id without an event class).
// Threads: created and filled by any poster; after posting only the bus thread touches it.
// Held through vtl::DRef; destroyed with its event when the last reference goes.
#include "ZRLogicEvent.h"
#include "ZRLogicExport.h"
#include "vtl/DMsg.h"

namespace ZRLogic {

class ZRLOGIC_API ZRLogicMsg : public vtl::DMsg {
public:
    // Source and destination start at -1; the event's iCreateTime is stamped with the current time.
    explicit ZRLogicMsg(int type);
    ~ZRLogicMsg() override;
    ZRLogicMsg(const ZRLogicMsg&) = delete;
    ZRLogicMsg& operator=(const ZRLogicMsg&) = delete;

    // The owned event, or null for a type id that has no event class.
    ZRLogicEvent* GetEvent() const { return m_pEvent; }

    // A new event of the class for the type id (default-constructed), or null. Any thread.
    static ZRLogicEvent* CreateEvent(int type);

private:
    ZRLogicEvent* m_pEvent;
};

}  // namespace ZRLogic
