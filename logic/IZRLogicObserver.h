#pragma once
// Implemented by every client object that watches a manager. Both callbacks run on the
// bus worker thread, with the manager's observer lock held; the event pointer is valid
// only during the call. Return values are ignored.
#include "ZRLogicExport.h"

namespace ZRLogic {

class ZRLogicEvent;

class ZRLOGIC_API IZRLogicObserver {
public:
    IZRLogicObserver();
    IZRLogicObserver(const IZRLogicObserver& other);
    IZRLogicObserver& operator=(const IZRLogicObserver& other);

    // Every response (iKind 1) of each manager the observer is added to.
    virtual int OnLogicEvent(ZRLogicEvent* pEvent) = 0;
    // Every notification (iKind 2) that the manager passes to its observers.
    virtual int OnNotifyEvent(ZRLogicEvent* pEvent) = 0;

protected:
    ~IZRLogicObserver() = default;  // never deleted through this interface
};

}  // namespace ZRLogic
