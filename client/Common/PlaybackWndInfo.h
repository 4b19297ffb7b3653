#pragma once
// PlaybackWndInfo_t: the record of one window that plays recorded video (a cloud record,
// device records by time or by file, or a local file). The playback engine owns one per play
// id and hands out copies; pages read and change copies and store them back. A plain value
// type: copies are deep and independent. Any thread, one owner at a time.
#include <QDate>
#include <QString>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ZRLogicRecords.h"

struct PlaybackWndInfo_t {
    // Play states of iPlayState.
    static constexpr int kStopped = -4;
    static constexpr int kStarting = 0;
    static constexpr int kPlaying = -1;
    static constexpr int kPaused = -2;

    // The window handle the player draws into: the render surface's sink pointer (pointer
    // sized; null until playback starts).
    void* iWndHandle = nullptr;
    int64_t llChannelId = -1;
    int iChannelNo = -1;
    // The day whose records the window shows; today when the record is made.
    QDate date = QDate::currentDate();
    // Record-day bitmaps by month: "yyyyMM" -> character i is '1' when day i+1 has records.
    std::map<std::string, std::string> mapRecordDate;
    std::vector<ZRLogic::CloudRecordInfo_t> vecCloudRecord;
    std::vector<ZRLogic::LocalRecordInfo_t> vecLocalRecord;
    // The answer to the last record query arrived and started playback (cleared by a new query).
    bool bRecordListArrived = false;
    int iEncrypt = -1;
    QString strUserKey;  // stream key typed by the user in the unlock dialog
    bool bUserKey = false;  // strUserKey is to be remembered once the stream plays
    int iRecordIndex = 0;
    int iPlayState = kStopped;
    int iSpeed = 1;  // 1, 4, 8, 16 or 32
    bool bRecording = false;
    bool bAudioOpen = false;
    QString strDeviceId;
    QString strKey;
    QString strUserName;
    QString strPassword;
    bool bCloudRecord = false;  // the lists are cloud records (set when the day is queried)
    // "cloud", "dev-time", "dev-file", "dev-qv" or "file".
    QString strPlayType;
    int iLinkMode = -1;  // 0 P2P
    int64_t llOpenTime = 0;   // ms since 1970 UTC
    int64_t llBeginTime = 0;  // ms since 1970 UTC
    int64_t llEndTime = 0;    // ms since 1970 UTC
    double dFlowMB = 0.0;
    QString strProtocol = QStringLiteral("rtsp");

    // Back to a new record's values (today's day, empty lists, "rtsp"), but the speed stays.
    void Reset() {
        const int iKeepSpeed = iSpeed;
        *this = PlaybackWndInfo_t();
        iSpeed = iKeepSpeed;
    }
};
