#pragma once
// The record manager, module 3 of the library. Created, registered on the bus and
// initialised by ZRLogicImpl::GetLogicMdl; un-initialised and released by ZRLogicImpl::UnInit.
// Threads: Init/UnInit the thread that creates or removes the manager; bus handlers on the
// bus worker thread.
#include "RecordManager/IRecordManager.h"
#include "ZRLogicBase.h"

namespace ZRLogic {

class RecordManager : public ZRLogicBase<IRecordManager> {
public:
    RecordManager(ZRLogicImpl* pImpl, int iModuleId);
    ~RecordManager() override;

    int Init() override;
    int UnInit() override;
};

}  // namespace ZRLogic
