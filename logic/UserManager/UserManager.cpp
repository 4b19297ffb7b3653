#include "UserManager/UserManager.h"

namespace ZRLogic {

UserManager::UserManager(ZRLogicImpl* pImpl, int iModuleId) : ZRLogicBase<IUserManager>(pImpl, iModuleId) {}

UserManager::~UserManager() = default;

int UserManager::Init() {
    return 0;
}

int UserManager::UnInit() {
    return 0;
}

}  // namespace ZRLogic
