#pragma once
// RealRecordWndInfo_t: the live page's per-window state of a record-playback mode (windows
// 0..3, cloud or device records) that live view never enters; a look-up finds or creates a
// default record whose channel id is -1. Plain value type; any thread.
#include <QDate>
#include <QString>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ZRLogicRecords.h"

struct RealRecordWndInfo_t {
    int64_t iChannelId = -1;
    QDate date = QDate::currentDate();
    std::map<std::string, std::string> mapRecordDate;
    std::vector<ZRLogic::CloudRecordInfo_t> vecCloudRecord;
    std::vector<ZRLogic::LocalRecordInfo_t> vecLocalRecord;
    int iRecordIndex = 0;
    QString strRecordId;
    bool bPlaying = false;
    bool bPaused = false;
    bool bSoundOpen = false;
    bool bRecording = false;
    bool bFirstQuery = true;
    bool bQuerying = false;
    int iSpeed = 1;
};
