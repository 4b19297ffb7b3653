#pragma once
// Interface of the video player manager (module of ZRLogic::GetLogicMdl). Its own operations
// follow the six of IZRLogic in slot order.
#include "IZRLogic.h"
#include "ZRLogicExport.h"

namespace ZRLogic {

class ZRLOGIC_API IVideoPlayer : public IZRLogic {
protected:
    ~IVideoPlayer() = default;  // owned by the library
};

}  // namespace ZRLogic
