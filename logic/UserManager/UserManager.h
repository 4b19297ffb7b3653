#pragma once
// The user manager, module 1 of the library. Created, registered on the bus and
// initialised by ZRLogicImpl::GetLogicMdl; un-initialised and released by ZRLogicImpl::UnInit.
// Threads: Init/UnInit the thread that creates or removes the manager; bus handlers on the
// bus worker thread.
#include "UserManager/IUserManager.h"
#include "ZRLogicBase.h"

namespace ZRLogic {

class UserManager : public ZRLogicBase<IUserManager> {
public:
    UserManager(ZRLogicImpl* pImpl, int iModuleId);
    ~UserManager() override;

    int Init() override;
    int UnInit() override;
};

}  // namespace ZRLogic
