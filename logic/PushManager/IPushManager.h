#pragma once
// Interface of the push manager (module of ZRLogic::GetLogicMdl). Its own operations
// follow the six of IZRLogic in slot order.
#include "IZRLogic.h"
#include "ZRLogicExport.h"

namespace ZRLogic {

class ZRLOGIC_API IPushManager : public IZRLogic {
protected:
    ~IPushManager() = default;  // owned by the library
};

}  // namespace ZRLogic
