#pragma once
// Interface of the push manager (module 5 of ZRLogic::GetLogicMdl): the cloud push channel.
// Its own operations follow the six of IZRLogic in a fixed slot order.
//
// SetAppPush and CleanAppPush are requests: they fill an event, post it on the bus and return
// the request's sequence number at once, or -1 when nothing was posted (library not
// initialised or manager not registered). Every posted request is answered once, to every
// observer's response callback on the bus thread. Push messages reach the observers as the
// notification PushManagerNotifyMessageEvent (1110) on the bus thread.
// Threads: any.
#include "IZRLogic.h"
#include "ZRLogicExport.h"

namespace ZRLogic {

class ZRLOGIC_API IPushManager : public IZRLogic {
public:
    // 7. Whether alarm messages ("videoMotion", "human") are passed on. Synchronous; 0.
    virtual int SetAlarmPushEnable(bool bEnable) = 0;
    // 8. Subscribes an app push (szAppId ":" the corp push parameter), or with a null app id
    // the employee push (the corp push parameter alone) (request 1111).
    virtual int SetAppPush(const char* szAppId) = 0;
    // 9. Unsubscribes it again, same form (request 1112). The cloud holds one subscription per
    // app, so this ends it however often it was subscribed.
    virtual int CleanAppPush(const char* szAppId) = 0;

protected:
    ~IPushManager() = default;  // owned by the library
};

}  // namespace ZRLogic
