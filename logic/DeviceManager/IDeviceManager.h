#pragma once
// Interface of the device manager (module of ZRLogic::GetLogicMdl). Its own operations
// follow the six of IZRLogic in slot order.
#include "IZRLogic.h"
#include "ZRLogicExport.h"

namespace ZRLogic {

class ZRLOGIC_API IDeviceManager : public IZRLogic {
protected:
    ~IDeviceManager() = default;  // owned by the library
};

}  // namespace ZRLogic
