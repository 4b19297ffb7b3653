#pragma once
// Records passed into the library by the client program.
#include <string>

#include "ZRLogicExport.h"

namespace ZRLogic {

// Initialisation record of the library, passed by value to ZRLogic::Init (client's main thread).
struct ZRLOGIC_API LogicParam_t {
    bool bNative = true;        // native-edition flag
    std::string strPublicDir;   // public folder of the client; the media SDK log goes below it
    bool bTestVersion = false;  // test mode: REST logger, mock input files, mock timers
    int iLogLevel = 0;          // 0 verbose logging, any other value error logging
    int iTimeZone = 0;          // local offset from UTC in whole hours
};

}  // namespace ZRLogic
