#pragma once
// Interface of the alarm manager (module of ZRLogic::GetLogicMdl). Its own operations
// follow the six of IZRLogic in slot order.
#include "IZRLogic.h"
#include "ZRLogicExport.h"

namespace ZRLogic {

class ZRLOGIC_API IAlarmManager : public IZRLogic {
protected:
    ~IAlarmManager() = default;  // owned by the library
};

}  // namespace ZRLogic
