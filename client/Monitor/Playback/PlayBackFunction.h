#pragma once
// PlayBackFunction: the record-play engine. Every page that plays recorded video (the time-axis
// view, the file list, the alarm record player; the live view keeps one it never calls) owns
// one. It wraps the logic's video player for cloud records, device records (by time, by file)
// and local files, keeps one play record (PlaybackWndInfo_t) per served play id, controls a
// running play (stop, pause, resume, seek, speed, sound), takes snapshots and local
// recordings with their notices, forwards cloud-record downloads, turns the video player's
// callbacks into Qt signals and hands a traffic report to the user manager when a device
// record play ends.
//
// Play ids: exactly fourteen are served, 100-103 and 150-153 (time-axis windows, cloud and
// device), 200 (file list), 250 and 350-353 (alarm record player). Any operation given
// another id returns -1 and calls nothing.
//
// Times: start offsets and Seek are seconds from the begin of the record played, clamped to
// [0, end - begin - 1] of the play id's record span. The span is given by the owner with
// SetRecordSpan before a cloud or by-file start; a start by time (PlayDevRecord,
// PlayDevRecordStream) takes its own begin and end as the span. The video player reports
// positions from the record's begin; SignalPlayerTime carries them as seconds since 1970
// (begin added). Record times are 64-bit.
//
// Window handles are the play surface's sink pointer (void*, may be null).
//
// Threads: every operation on the GUI thread. The signals are emitted on the media SDK's
// threads (connect them queued or auto; the engine's own two slots run on the GUI thread).
// The callbacks touch nothing but the record spans, under their own lock. The destructor
// removes the callbacks first, so none reaches a deleted engine.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "Common/CaptureNames.h"
#include "Common/PlaybackWndInfo.h"

class TonePreview;

namespace ZRLogic {
class IVideoPlayer;
}

class PlayBackFunction : public QObject {
    Q_OBJECT
public:
    explicit PlayBackFunction(QObject* parent = nullptr);
    ~PlayBackFunction() override;
    PlayBackFunction(const PlayBackFunction&) = delete;
    PlayBackFunction& operator=(const PlayBackFunction&) = delete;

    // Takes the video player from the application object and registers the callbacks. Called
    // by the constructor; a second call does nothing.
    void Init();

    // True for the fourteen served play ids.
    static bool IsPlaybackId(int iPlayId);
    // Player statuses that ask for a key or password again: 7 (stream key or device password
    // refused) and 9 (device password refused).
    static bool IsKeyRefused(int iStatus);
    // "L" + local time to the millisecond + "." + extension: L20240302090503007.jpg.
    static QString CaptureFileName(const QDateTime& localTime, const QString& strExtension);
    // The offset clamped into [0, end - begin - 1]; only below at 0 when the span is empty.
    static int ClampOffset(int64_t llOffset, int64_t llBegin, int64_t llEnd);

    // ---- Record span ----
    // Begin and end (seconds since 1970) of the record the play id plays next; the base of
    // start offsets, Seek and SignalPlayerTime. -1 for an id not served.
    int SetRecordSpan(int iPlayId, int64_t llBegin, int64_t llEnd);
    // 0 with the span; -1 for an id not served.
    int GetRecordSpan(int iPlayId, int64_t* pBegin, int64_t* pEnd) const;

    // ---- Starts ----
    // Each creates the player on the window (the cloud start skips that when bKeepPlayer is
    // true), starts the play and completes the play record. -1 when the channel is unknown
    // after the start (the play is stopped again); otherwise the video player's result.
    int StartCloudPlayBack(int iPlayId, const std::string& strSN, int64_t llRecordId, int iRecordType,
                           const std::string& strRegion, const std::string& strRecordPath, int iHlsType,
                           int iOffsetTime, int iPlaySpeed, int iEncrypt, const std::string& strKey,
                           int iTimeout, const std::string& strUserName, const std::string& strPassword,
                           void* pWnd, int iChannelNo, bool bKeepPlayer);
    int PlayDevRecord(int iPlayId, const std::string& strSN, int iChannelNo, const std::string& strRecord,
                      int64_t llBeginTime, int64_t llEndTime, int iOffset, int iEncrypt,
                      const std::string& strKey, const std::string& strUserName,
                      const std::string& strPassword, int iPBSV1, void* pWnd);
    int PlayDevRecordStream(int iPlayId, const std::string& strSN, int iChannelNo, int iRecordKind,
                            int64_t llBeginTime, int64_t llEndTime, int iOffset, int iEncrypt,
                            const std::string& strKey, const std::string& strUserName,
                            const std::string& strPassword, int iPBSV1, void* pWnd);
    int PlayDevRecordStreamByFile(int iPlayId, const std::string& strSN, int iChannelNo,
                                  const std::string& strFileId, int iOffsetTime, int iEncrypt,
                                  const std::string& strKey, const std::string& strUserName,
                                  const std::string& strPassword, int iOption, void* pWnd);
    int playQVDevRecordStream(int iPlayId, const std::string& strSN, int iChannelNo, int iArg1, int iArg2,
                              int iArg3, int iArg4, void* pWnd);
    int PlayFile(int iPlayId, const QString& strPath, void* pWnd);

    // ---- Control ----
    int Stop(int iPlayId);                   // state -4 whatever the result; then the traffic report
    int StopKeepLastFrame(int iPlayId);      // state unchanged; then the traffic report
    int Pause(int iPlayId);                  // -2 on success
    int Resume(int iPlayId);                 // -1 on success
    int Seek(int iPlayId, int iOffsetTime);  // clamped offset; -1 (playing) on success
    int SetPlaySpeed(int iPlayId, int iSpeed);
    // One play id has sound at a time: the current one's is closed first.
    int OpenAudio(int iPlayId);
    int CloseAudio(int iPlayId);  // -1 unless the id has the sound
    int CloseCurrentAudio();      // -1 when no id has the sound
    int AudioPlayId() const { return m_iAudioPlayId; }
    int DestroyPlayer(int iPlayId);

    // ---- Snapshots and local recordings ----
    // The snapshot "L<stamp>.jpg" in the capture folder; the cover "L<stamp>.jpg" and the video
    // "L<stamp>.mp4" in the record folder. A name already taken (by a link too) gets "_2", "_3"
    // ... before the extension. A file the player could not write (disk full, or refused) is said
    // in a notice and the log; a refused cover starts no recording.
    // The account's capture or record folder that is not the person's alone (a link or another
    // user's folder planted at its name, a folder others may change above it) or cannot be
    // made: nothing is written, and the notice says so with the reason (StorageChecks).
    static QString SnapshotRefusedText();
    static QString RecordingRefusedText();
    int Capture(int iPlayId);
    int StartRecord(int iPlayId);
    int StopRecord(int iPlayId);

    // ---- Cloud-record downloads ----
    int StartDownload(const std::string& strSN, int64_t llRecordId, int iRecordType,
                      const std::string& strRegion, const std::string& strRecordPath, int iHlsType,
                      int iEncrypt, const std::string& strKey, const std::string& strFilePath, int iChannelNo,
                      const std::string& strUserName, const std::string& strPassword);
    int StopDownload(int64_t llRecordId);

    // ---- Play records and names ----
    int GetWndInfo(int iPlayId, PlaybackWndInfo_t& info) const;
    int SetWndInfo(int iPlayId, const PlaybackWndInfo_t& info);
    int ResetWndInfo(int iPlayId);
    void SetDeviceChannelName(const QString& strDeviceName, const QString& strChannelName);

signals:
    void SignalPlayResult(int iPlayId, int iStatus);
    void SignalSolutionChanged(int iPlayId, int iWidth, int iHeight);
    void SignalReceiveData(int iPlayId, int iLength);
    // Position of the play in seconds since 1970 (record begin + reported offset).
    void SignalPlayerTime(int iPlayId, qint64 llTime);
    void SignalFileTime(int iPlayId, qint64 llBegin, qint64 llEnd);
    void SignalPlayBegan(int iPlayId);
    void SignalPlayFinished(int iPlayId);
    void SignalDownloadCloudRecordData(int64_t llRecordId, int iValue);
    void SignalDownloadCloudRecordState(int64_t llRecordId, int iState);

public slots:
    void OnPlayBegan(int iPlayId);
    void OnReceiveData(int iPlayId, int iLength);

private:
    // A base name "L<stamp>" (or "L<stamp>_n") of now, free for every extension in the folder.
    QString FreeBaseName(const QString& strFolder, const QStringList& extensions);
    struct RecordSpan {
        int64_t llBegin = 0;
        int64_t llEnd = 0;
    };

    // The engine of a callback's context for a served play id, else null.
    static PlayBackFunction* Served(int iPlayId, void* pContext);
    // The video player's callbacks (media SDK threads).
    static int OnPlayerResultCb(int iPlayId, int iStatus, void* pContext);
    static int OnResolutionChangedCb(int iPlayId, int iWidth, int iHeight, void* pContext);
    static int OnReceiveDataCb(int iPlayId, int iLength, void* pContext);
    static int OnPlayerTimeCb(int iPlayId, int iTime, void* pContext);
    static int OnFileTimeCb(int iPlayId, int iBegin, int iEnd, void* pContext);
    static int OnPlayBeganCb(int iPlayId, void* pContext);
    static int OnPlayFinishedCb(int iPlayId, void* pContext);
    static int OnDownloadDataCb(int64_t llRecordId, int iValue, void* pContext);
    static int OnDownloadStateCb(int64_t llRecordId, int iState, void* pContext);

    PlaybackWndInfo_t* Record(int iPlayId) const;
    // A start by time: checks the id and the times, takes them as the span, creates the player.
    bool PrepareTimeStart(int iPlayId, int64_t llBeginTime, int64_t llEndTime, void* pWnd, int* pBegin,
                          int* pEnd);
    // The clamped start offset against the play id's span.
    int StartOffset(int iPlayId, int iOffset) const;
    // After a start: looks the channel up and fills the record; see the starts above.
    int CompleteStart(int iPlayId, int iResult, const char* szOperation, const QString& strPlayType,
                      const std::string& strSN, int iChannelNo, int iEncrypt, const std::string& strKey,
                      const std::string& strUserName, const std::string& strPassword, void* pWnd,
                      bool bSetStartTime, bool bSetEncrypt, bool bSetSecrets);
    void ReportTraffic(int iPlayId);
    qint64 NowMs() const;

    std::map<int, PlaybackWndInfo_t*> m_mapWndInfo;
    ZRLogic::IVideoPlayer* m_pVideoPlayer = nullptr;
    std::map<int, QString> m_mapRecordFile;
    CaptureNames m_names;
    QString m_strDeviceName;
    QString m_strChannelName;
    TonePreview* m_pCaptureSound = nullptr;
    int m_iAudioPlayId = -1;
    bool m_bInit = false;

    mutable std::mutex m_spanMutex;  // the spans are read on the media SDK's threads
    std::map<int, RecordSpan> m_mapSpan;
};
