#include "MonitorManager/MonitorManager.h"

namespace ZRLogic {

MonitorManager::MonitorManager(ZRLogicImpl* pImpl, int iModuleId)
    : ZRLogicBase<IMonitorManager>(pImpl, iModuleId) {}

MonitorManager::~MonitorManager() = default;

int MonitorManager::Init() {
    return 0;
}

int MonitorManager::UnInit() {
    return 0;
}

int MonitorManager::OnNotification(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    return ZRLogicBase<IMonitorManager>::OnNotification(refMsg, pEvent);
}

}  // namespace ZRLogic
