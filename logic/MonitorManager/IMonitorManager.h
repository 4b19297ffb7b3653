#pragma once
// Interface of the monitor manager (module of ZRLogic::GetLogicMdl). Its own operations
// follow the six of IZRLogic in slot order.
#include "IZRLogic.h"
#include "ZRLogicExport.h"

namespace ZRLogic {

class ZRLOGIC_API IMonitorManager : public IZRLogic {
protected:
    ~IMonitorManager() = default;  // owned by the library
};

}  // namespace ZRLogic
