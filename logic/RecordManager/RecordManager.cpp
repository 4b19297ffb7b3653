#include "RecordManager/RecordManager.h"

namespace ZRLogic {

RecordManager::RecordManager(ZRLogicImpl* pImpl, int iModuleId)
    : ZRLogicBase<IRecordManager>(pImpl, iModuleId) {}

RecordManager::~RecordManager() = default;

int RecordManager::Init() {
    return 0;
}

int RecordManager::UnInit() {
    return 0;
}

}  // namespace ZRLogic
