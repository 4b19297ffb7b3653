#include "DeviceManager/DeviceManager.h"

namespace ZRLogic {

DeviceManager::DeviceManager(ZRLogicImpl* pImpl, int iModuleId)
    : ZRLogicBase<IDeviceManager>(pImpl, iModuleId) {}

DeviceManager::~DeviceManager() = default;

int DeviceManager::Init() {
    return 0;
}

int DeviceManager::UnInit() {
    return 0;
}

int DeviceManager::OnNotification(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    return ZRLogicBase<IDeviceManager>::OnNotification(refMsg, pEvent);
}

}  // namespace ZRLogic
