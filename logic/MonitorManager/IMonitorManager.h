#pragma once
// Interface of the monitor manager (module 7 of ZRLogic::GetLogicMdl): tour, PTZ and
// zoom-and-focus settings of the live view and the query of the unlimited play windows.
// Its own operations follow the six of IZRLogic in a fixed slot order.
//
// Every operation below is a request: it fills an event, posts it on the bus and returns the
// request's sequence number at once, or -1 when nothing was posted. None of them is ever
// answered: a caller that waits must give up by itself.
// Threads: any.
#include <cstdint>

#include "IZRLogic.h"
#include "ZRLogicExport.h"

namespace ZRLogic {

class ZRLOGIC_API IMonitorManager : public IZRLogic {
public:
    virtual int GetAllTourSetting() = 0;                   // 7. request 1120
    virtual int GetTourSetting() = 0;                      // 8. request 1118
    virtual int SetTourSetting(int iArg1, int iArg2) = 0;  // 9. request 1119
    virtual int PTZControl(int64_t iChnlUID, double dArg1, double dArg2, double dArg3,
                           int iArg1) = 0;                                     // 10. request 1121
    virtual int GetZoomFocus(int64_t iChnlUID) = 0;                            // 11. request 1122
    virtual int SetZoomFocus(int64_t iChnlUID, int iArg1, double dValue) = 0;  // 12. request 1123
    // 13. Request 1124; -1 when the library was not started as the native edition.
    virtual int GetUnlimitPlayWindow() = 0;

protected:
    ~IMonitorManager() = default;  // owned by the library
};

}  // namespace ZRLogic
