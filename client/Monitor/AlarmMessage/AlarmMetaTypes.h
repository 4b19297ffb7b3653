#pragma once
// Meta types of the logic's records that the alarm list and its record player carry through
// queued signals from the bus thread to the GUI thread. Any thread.
#include <QMetaType>
#include <string>
#include <vector>

#include "ZRLogicRecords.h"

Q_DECLARE_METATYPE(ZRLogic::AlarmMsgListInfo_t)
Q_DECLARE_METATYPE(ZRLogic::CloudRecordInfo_t)
Q_DECLARE_METATYPE(std::vector<ZRLogic::CloudRecordInfo_t>)
Q_DECLARE_METATYPE(std::vector<ZRLogic::LocalRecordInfo_t>)
Q_DECLARE_METATYPE(std::string)
