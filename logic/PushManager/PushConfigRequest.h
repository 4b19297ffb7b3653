#pragma once
// PushConfigRequest: the two cloud calls of the push subscriptions, smbClient SetPushConfig
// and CleanPushConfig {push id, push parameter, "PC"}, sent on the given REST client with a
// 10-second time-out. Returns the library's result code (ZRLogicCommon.h).
// Threads: any (blocks for the call); the push manager calls it on the bus thread.
#include <string>

#include "ZRLogicImpl.h"

namespace ZRLogic {

class PushConfigRequest {
public:
    static int Set(RestClientHandle hClient, const std::string& strPushId, const std::string& strPushParam);
    static int Clean(RestClientHandle hClient, const std::string& strPushId, const std::string& strPushParam);
};

}  // namespace ZRLogic
