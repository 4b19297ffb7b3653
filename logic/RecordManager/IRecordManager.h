#pragma once
// Interface of the record manager (module of ZRLogic::GetLogicMdl). Its own operations
// follow the six of IZRLogic in slot order.
#include "IZRLogic.h"
#include "ZRLogicExport.h"

namespace ZRLogic {

class ZRLOGIC_API IRecordManager : public IZRLogic {
protected:
    ~IRecordManager() = default;  // owned by the library
};

}  // namespace ZRLogic
