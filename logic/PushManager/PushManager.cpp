#include "PushManager/PushManager.h"

namespace ZRLogic {

PushManager::PushManager(ZRLogicImpl* pImpl, int iModuleId) : ZRLogicBase<IPushManager>(pImpl, iModuleId) {}

PushManager::~PushManager() = default;

int PushManager::Init() {
    return 0;
}

int PushManager::UnInit() {
    return 0;
}

int PushManager::OnNotification(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    return ZRLogicBase<IPushManager>::OnNotification(refMsg, pEvent);
}

}  // namespace ZRLogic
