#pragma once
// RecordItemInfo_t: the text of one record tile: its key (record id on cloud tiles, list index
// on device tiles), the start time "HH:mm:ss" and the duration in whole seconds. A plain value.
#include <QString>

struct RecordItemInfo_t {
    QString strKey;
    QString strStartTime;
    int iDuration = 0;
};
