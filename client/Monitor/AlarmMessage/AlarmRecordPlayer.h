#pragma once
// AlarmRecordPlayer: plays the recording of one alarm message in the single-record player
// dialog through its own record-play engine (play id 350). The search: the cloud record of the
// alarm's token; else the cloud records of a window from 30 s before to 60 s after the alarm;
// else the device's own records of that window (the one chosen is trimmed to the alarm's clip).
// A key typed into a prompt is remembered once the stream begins. A refused key or device
// password (the device's own records answer 9 for its password) shows the dialog's unlock
// picture, whose click asks for it; a start the engine refuses, like a broken play, shows
// "Disconnected, click refresh", whose click starts again. While the dialog shows video and the
// alarm page is current, the display is kept awake.
//
// A search is one at a time: a play asked for while one runs is ignored, unless the search has
// waited longer than kBusyTimeoutMs (on the application clock) for an answer that never came.
// A request the logic could not post (-1) counts as that step's failed answer, so the search
// goes on or ends with its toast at once. The record found opens the player only while the alarm
// page is shown to the person: found while the window is minimised or hidden, the player waits
// for the window to be shown again (a new search or the page left drops it); a search's end is
// told then too.
//
// Threads: every operation on the GUI thread. OnLogicEvent runs on the logic's bus thread and
// touches only the pending numbers (under their lock) before emitting the answer signals, which
// reach their slots queued. Engine signals come from the media SDK's threads, queued.
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "DeviceManager/ChannelInfo.h"
#include "IZRLogicObserver.h"
#include "ZRLogicRecords.h"

class PlayBackFunction;
class QTimer;
class RtspPasswordVerifyDlg;
class SinglePlayerDlg;
class UnlockVideoDlg;

class AlarmRecordPlayer : public QObject, public ZRLogic::IZRLogicObserver {
    Q_OBJECT
public:
    static constexpr int kPlayId = 350;
    static constexpr int kKeepAwakeMs = 10000;
    // Longer than any logic request's own time-out (device operations wait up to 30 s).
    static constexpr qint64 kBusyTimeoutMs = 45000;

    explicit AlarmRecordPlayer(QObject* parent = nullptr);
    ~AlarmRecordPlayer() override;

    void SetAlarmInfo(int64_t iChannelUid, const QString& strAlarmId, int iListPosition);
    // Starts the search for the record of the alarm at `alarmTime` (seconds since 1970) with
    // `recordLength` seconds after it (60 when 0 or less). Ignored while a search runs.
    void PlayAlarmRecord(const QString& strToken, int64_t alarmTime, int64_t recordLength);
    QString GetAlarmId() const { return m_strAlarmId; }
    // False: drops the search in flight (its answer opens no player over another page), closes
    // the dialog and lets the display sleep.
    void SetActive(bool bActive);
    // Ends a local recording (the record disk is full).
    void StopRecord();

    // Inspection.
    bool IsBusy() const { return m_bBusy; }
    bool IsCloud() const { return m_bCloud; }
    int ListPosition() const { return m_iListPosition; }
    int64_t ChannelUid() const { return m_iChannelUid; }
    const ZRLogic::CloudRecordInfo_t& CloudRecord() const { return m_cloudRecord; }
    const ZRLogic::LocalRecordInfo_t& DeviceRecord() const { return m_localRecord; }
    SinglePlayerDlg* Dialog() const { return m_pPlayDlg; }
    PlayBackFunction* Engine() const { return m_pFunction; }
    UnlockVideoDlg* UnlockPrompt() const { return m_pUnlockDlg; }
    RtspPasswordVerifyDlg* PasswordPrompt() const { return m_pPasswordDlg; }
    int PendingCount() const;

    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override;

signals:
    void SignalNoRecord(int64_t iChannelId);
    void SignalPlayPrev();
    void SignalPlayNext();
    void SignalGetCloudRecordByTokenResponse(int iResult, ZRLogic::CloudRecordInfo_t stuRecordInfo);
    void SignalGetCloudRecordResponse(int iResult, std::vector<ZRLogic::CloudRecordInfo_t> vecRecord);
    void SignalDeviceOperatingResponse(int iResult, std::string strCommond, std::string strParams,
                                       std::string strResult);

public slots:
    void OnPlayDlgPause();
    void OnPlayDlgResume();
    void OnPlayDlgStop();
    void OnPlayDlgSeek(int iSeekTime);
    void OnPlayDlgPrev();
    void OnPlayDlgNext();
    void OnPlayDlgCapture();
    void OnPlayDlgSound(bool bOpen);
    void OnPlayDlgRecord(bool bOpen);
    void OnPlayDlgRefreshBtnClicked();
    void OnPlayDlgReplayBtnClicked();
    void OnPlayDlgUnlockBtnClicked();
    void OnPlayDlgContinuePlay();
    void OnPlayDlgSetPlaySpeed(int iSpeed);

    void OnFunctionSolutionChanged(int iPlayID, int iWidth, int iHeight);
    void OnFunctionPlayerTime(int iPlayID, qint64 lTime);
    void OnFunctionPlayBegan(int iPlayID);
    void OnFunctionPlayFinished(int iPlayID);
    void OnFunctionPlayResult(int iPlayID, int iError);

    void OnGetCloudRecordByTokenResponse(int iResult, ZRLogic::CloudRecordInfo_t stuRecordInfo);
    void OnGetCloudRecordResponse(int iResult, std::vector<ZRLogic::CloudRecordInfo_t> vecRecord);
    void OnDeviceOperatingResponse(int iResult, std::string strCommond, std::string strParams,
                                   std::string strResult);
    void OnGetLocalRecordResponse(int iResult, std::vector<ZRLogic::LocalRecordInfo_t> vecRecord);
    void OnVideoTimerOut();

public:
    // The device records of a "LOCAL_RECORD_LIST" answer; empty for text that does not parse.
    static std::vector<ZRLogic::LocalRecordInfo_t> ParseDeviceRecords(const std::string& strJson);

private:
    // What both kinds of play start with: the channel, its secrets, the record's span, the
    // start offset, the dialog made ready.
    struct PlayStart {
        ZRLogic::ChannelInfo_t channel;
        std::string userName;
        std::string password;
        QString serial;
        QString deviceId;
        QString channelName;
        int offset = 0;
        int encrypt = 0;
        int64_t begin = 0;
        int64_t end = 0;
        bool tcm = false;
    };

    void QueryCloudRecordByToken();
    void QueryCloudRecordAroundAlarm();
    void QueryLocalRecordAroundAlarm();
    void PlayCloudRecord(bool bContinue, bool bPrompt);
    void PlayLocalRecord(bool bContinue, bool bPrompt);
    void PlayAgain(bool bContinue, bool bPrompt);
    // Stops the play and readies the dialog; false when the channel is unknown.
    bool PreparePlay(bool bCloud, bool bContinue, PlayStart* out);
    // Runs the key prompt of the channel; false when it was cancelled (video state 13).
    // *pKey: the device password on a "TCM" channel, else the text as typed for a cloud record
    // and the stream key made from it for a device record.
    bool PromptForKey(bool bCloud, bool bTcm, const QString& strChannelName, const QString& strSerial,
                      int iChannelNo, QString* pKey);
    void SetBusy(bool bBusy);
    // Forgets the search in flight (the page was left): its answers are dropped.
    void DropSearch();
    // Opens the player on the record found (cloud or device) once the page is shown.
    void PlayFound(bool bCloud);
    void DropWaitingPlay();
    void EndSearch(const QString& strToast, bool bSignal);
    // Adds a request's number to the pending list; -1 (not posted) gives false.
    bool AddPending(int iSeq);
    bool TakePending(int iSeq);
    void Toast(const QString& strText);

    bool m_bBusy = false;
    QPointer<QObject> m_pPlayWaiter;  // a found record waiting for the page to be shown
    qint64 m_llBusySinceMs = 0;
    QList<int> m_listPending;
    mutable QMutex m_pendingMutex;
    int64_t m_iChannelUid = -1;
    QString m_strAlarmId;
    int64_t m_llAlarmTime = 0;
    int64_t m_llRecordLength = 0;
    QString m_strToken;
    int m_iListPosition = 2;
    ZRLogic::CloudRecordInfo_t m_cloudRecord;
    ZRLogic::LocalRecordInfo_t m_localRecord;
    bool m_bCloud = false;
    SinglePlayerDlg* m_pPlayDlg = nullptr;
    PlayBackFunction* m_pFunction = nullptr;
    int m_iPlayId = kPlayId;
    UnlockVideoDlg* m_pUnlockDlg = nullptr;
    RtspPasswordVerifyDlg* m_pPasswordDlg = nullptr;
    QString m_strKeyInUse;
    bool m_bActive = false;
    QTimer* m_pTimer = nullptr;
};
