#include "AlarmManager/AlarmManager.h"

namespace ZRLogic {

AlarmManager::AlarmManager(ZRLogicImpl* pImpl, int iModuleId)
    : ZRLogicBase<IAlarmManager>(pImpl, iModuleId) {}

AlarmManager::~AlarmManager() = default;

int AlarmManager::Init() {
    return 0;
}

int AlarmManager::UnInit() {
    return 0;
}

}  // namespace ZRLogic
