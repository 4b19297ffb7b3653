#pragma once
// The alarm manager, module 4 of the library. Created, registered on the bus and
// initialised by ZRLogicImpl::GetLogicMdl; un-initialised and released by ZRLogicImpl::UnInit.
// Threads: Init/UnInit the thread that creates or removes the manager; bus handlers on the
// bus worker thread.
#include "AlarmManager/IAlarmManager.h"
#include "ZRLogicBase.h"

namespace ZRLogic {

class AlarmManager : public ZRLogicBase<IAlarmManager> {
public:
    AlarmManager(ZRLogicImpl* pImpl, int iModuleId);
    ~AlarmManager() override;

    int Init() override;
    int UnInit() override;
};

}  // namespace ZRLogic
