#pragma once
// Interface of the user manager (module of ZRLogic::GetLogicMdl). Its own operations
// follow the six of IZRLogic in slot order.
#include "IZRLogic.h"
#include "ZRLogicExport.h"

namespace ZRLogic {

class ZRLOGIC_API IUserManager : public IZRLogic {
protected:
    ~IUserManager() = default;  // owned by the library
};

}  // namespace ZRLogic
