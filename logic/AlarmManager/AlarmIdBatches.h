#pragma once
// AlarmIdBatches: how the alarm manager splits the alarm ids of one delete request into the
// batches it sends, in list order, each of at most 30 ids; and how the results of the
// batches make the answer: 0 when every batch was deleted, else the code of the first
// failed batch; 1 when nothing was sent.
// Pure functions; any thread.
#include <string>
#include <vector>

#include "ZRLogicRecords.h"

namespace ZRLogic {

class AlarmIdBatches {
public:
    static constexpr size_t kBatchSize = 30;

    // The alarm ids of the messages in batches of kBatchSize (the last one shorter); no batch
    // for an empty list.
    static std::vector<std::vector<std::string>> Split(const std::vector<AlarmMsgInfo_t>& vecAlarm,
                                                       size_t uBatchSize = kBatchSize);
    // The answer of a delete request from the results of its batches, in sending order.
    static int CombineResults(const std::vector<int>& vecResults);
};

}  // namespace ZRLogic
