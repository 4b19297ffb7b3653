/*
 * Cuts a list of alarm messages into id batches and folds the batch results into one code.
 */
#include "AlarmManager/AlarmIdBatches.h"

namespace ZRLogic {

std::vector<std::vector<std::string>> AlarmIdBatches::Split(const std::vector<AlarmMsgInfo_t>& vecAlarm,
                                                            size_t uBatchSize) {
    std::vector<std::vector<std::string>> batches;
    // Without this guard a size of 0 would put each id in its own batch.
    if (uBatchSize == 0)
        return batches;
    for (const AlarmMsgInfo_t& alarm : vecAlarm) {
        // 65 ids at size 30 give 30, 30 and 5.
        if (batches.empty() || batches.back().size() >= uBatchSize)
            batches.emplace_back();
        batches.back().push_back(alarm.strAlarmId);
    }
    return batches;
}

int AlarmIdBatches::CombineResults(const std::vector<int>& vecResults) {
    if (vecResults.empty())
        return 1;
    for (int iResult : vecResults) {
        if (iResult != 0)
            return iResult;
    }
    return 0;
}

}  // namespace ZRLogic
