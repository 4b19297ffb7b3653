#pragma once
// The device manager, module 2 of the library. Created, registered on the bus and
// initialised by ZRLogicImpl::GetLogicMdl; un-initialised and released by ZRLogicImpl::UnInit.
// Threads: Init/UnInit the thread that creates or removes the manager; bus handlers on the
// bus worker thread.
#include "DeviceManager/IDeviceManager.h"
#include "ZRLogicBase.h"

namespace ZRLogic {

class DeviceManager : public ZRLogicBase<IDeviceManager> {
public:
    DeviceManager(ZRLogicImpl* pImpl, int iModuleId);
    ~DeviceManager() override;

    int Init() override;
    int UnInit() override;

    // Bus thread: handles the internal events addressed to this manager, then passes the
    // event to the base's window.
    int OnNotification(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) override;
};

}  // namespace ZRLogic
