#pragma once
// AlarmItemInfo_t: the texts of one alarm tile: its key (the alarm id), title and time
// ("MM/dd hh:mm:ss", empty when the alarm's time did not parse). A plain value; any thread.
#include <QString>

struct AlarmItemInfo_t {
    QString strKey;
    QString strTitle;
    QString strTime;
};
