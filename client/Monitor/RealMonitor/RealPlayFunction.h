#pragma once
// RealPlayFunction: the live view's play engine. It keeps the play record of each of the 25
// live windows (RealPlayWndInfo_t), makes a player of the video player for a window's render
// surface, opens and closes live streams, and does the window functions that talk to the
// player: snapshot, local recording, sound, two-way talk, pause, digital zoom. It posts the
// user notices of capture, recording and talk, and writes the usage reports of streams and
// talks. The play id it gives the video player is the window index.
//
// Player callbacks arrive on the media library's threads. Each copies what it needs (the IVS
// bytes into a QByteArray) and emits one signal with the window's stream generation, read at
// that moment. The generation of a window is bumped by StartRealPlay and by StopPlay (so also by
// CloseWindow), before the player is asked anything: a receiver compares the generation a
// report carries with StreamGeneration(window) (or IsCurrentStream) and drops a report of an
// earlier stream. Reports of play ids outside 0..24 carry generation 0 (only IVS passes them).
//
// The application-wide talk flag (QGRTClientApp::m_bRealTalking) is kept here: after every
// change of a record's bTalking (StartTalk, StopTalk, SetWndInfo, CloseWindow, SwapWndInfo,
// ClearTalking) it is true exactly while some record talks. Callers never write it.
//
// Lifetime: the page calls Shutdown() before its video window goes (it closes every stream and
// destroys the 25 players, so no player draws into a deleted cell). The destructor removes the
// callbacks (the video player waits for a delivery in progress) and deletes the records.
//
// Threads: the callbacks on any thread; StreamGeneration and IsCurrentStream on any thread;
// everything else on the GUI thread.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <map>
#include <set>

#include "Common/CaptureNames.h"
#include "Monitor/RealMonitor/RealPlayParam.h"
#include "Monitor/RealMonitor/RealPlayWndInfo.h"
#include "Monitor/RealMonitor/TalkFlowInfo.h"

class TonePreview;

namespace ZRLogic {
class IVideoPlayer;
struct ChannelInfo_t;
}  // namespace ZRLogic

class RealPlayFunction : public QObject {
    Q_OBJECT
public:
    static constexpr int kWindowCount = 25;
    // The snapshot sound, relative to the program folder.
    static const char* const kCaptureSound;  // "./AlarmSounds/capture.wav"

    explicit RealPlayFunction(QObject* parent = nullptr);
    ~RealPlayFunction() override;
    RealPlayFunction(const RealPlayFunction&) = delete;
    RealPlayFunction& operator=(const RealPlayFunction&) = delete;

    // Takes the video player of the application object, registers the callbacks, connects the
    // talk slots and makes the 25 records. Called by the constructor.
    void Init();

    // Every operation taking a window returns -1 and does nothing for an index outside 0..24.
    int SetWndHandle(int iWindowIndex, void* hWnd);
    int GetWndInfo(int iWindowIndex, RealPlayWndInfo_t* pInfo) const;
    int SetWndInfo(int iWindowIndex, const RealPlayWndInfo_t* pInfo);
    // First window whose record holds the channel id (low 32 bits); copies its record into
    // *pInfo when given. -1 when none.
    int FindWindowIndex(int iChannelId, RealPlayWndInfo_t* pInfo = nullptr) const;
    int GetWndIndex(int iChannelId) const;

    // Stops what the window did, bumps its generation, makes its player for the record's
    // handle and opens the stream. The record is filled whatever the open answers; the
    // answer is returned.
    int StartRealPlay(RealPlayParam_t param);
    // Stops talk, recording and sound of the window, bumps its generation, closes the stream
    // and makes its usage report.
    int StopPlay(int iWindowIndex);
    // StopPlay, then the record back to its defaults (handle included).
    int CloseWindow(int iWindowIndex);
    // Destroys the window's player (after its stream is closed). The player's answer.
    int DestroyPlayer(int iWindowIndex);
    // Closes every window and destroys the 25 players, then removes the callbacks: the page's
    // destructor calls it before its cells are deleted. Idempotent.
    void Shutdown();

    // Snapshot into the capture folder ("L<yyyyMMddHHmmsszzz>.jpg"; a name already taken, by a
    // link too, gets "_2", "_3" ... before the extension), notice and sound on success; a file
    // the player could not write (disk full, or refused) is said in a notice and the log.
    // The account's capture or record folder that is not the person's alone (a link or another
    // user's folder planted at its name, a folder others may change above it) or cannot be
    // made: nothing is written, and the notice says so with the reason (StorageChecks).
    static QString SnapshotRefusedText();
    static QString RecordingRefusedText();
    int Capture(int iWindowIndex);
    // Snapshot into the temporary folder ("Cache_Capture_<n>.jpg"); the path, empty for a bad
    // index. The snapshot's answer is not looked at.
    QString CaptureToCache(int iWindowIndex);
    // Cover picture and MP4 of one base name in the record folder; on success bRecording and
    // the window's file entry (replacing any earlier one). A cover or video file the player could
    // not write (disk full, or refused) is said in a notice and the log; a refused cover starts
    // no recording.
    int StartRecord(int iWindowIndex);
    // On success bRecording off, the file entry taken out, notice with the cover picture.
    // -1 without asking the player when the window neither records nor has a file entry.
    int StopRecord(int iWindowIndex);
    int OpenAudio(int iWindowIndex);
    int CloseAudio(int iWindowIndex);
    // Talk with the window's channel using its stream key; notice either way.
    int StartTalk(int iWindowIndex);
    // Stops the talk; notice either way; closes the talk usage record once.
    int StopTalk(int iWindowIndex);
    int StartTalkAudio();
    int StopTalkAudio();
    int QueryTalkStatus();  // -1 without a video player
    int Pause(int iWindowIndex);  // keeps the last picture; on success iPlayState -2
    int SetScaleMode(int iWindowIndex, int iMode);
    // -1 before the window knows its picture size; else asks the player and answers 0.
    int SetDisplayRegion(int iWindowIndex, double x, double y, double width, double height);
    int QueryStreamMode(int iWindowIndex);  // 0 P2P, 1 relay
    int SwapWndInfo(int iWindowA, int iWindowB);

    // ---- Talk results (the page's talk-result handling) ----
    // The notice text of a talk result: 4 "Success to open talk", 1 "Failed to open talk",
    // 6 "Finish talk"; empty for any other code.
    static QString TalkResultText(int iCode);
    // Posts the notice of a known code; an unknown code posts nothing and is logged.
    void PostTalkResult(int iCode);
    // Clears bTalking of the lowest-numbered talking window (a failed talk); its index or -1.
    int ClearTalking();
    // True when some record talks; QGRTClientApp::m_bRealTalking follows it.
    bool IsAnyTalking() const;

    // ---- Stream generations (any thread) ----
    quint32 StreamGeneration(int iWindowIndex) const;
    bool IsCurrentStream(int iWindowIndex, quint32 uGeneration) const;

    // ---- Keys ----
    // The key an edition uses when none was typed or remembered: the serial (domestic), else
    // the record key generated from the serial.
    static QString DefaultStreamKey(const QString& strDeviceId, bool bNative);
    // Whether the first picture should remember the record's key: only a user-defined key
    // (iEncryptMode 1) that is not the edition's default key.
    static bool IsKeyToRemember(const RealPlayWndInfo_t& info, bool bNative);
    // The record's encryption mode for a channel: 3 device password (TCM ability), 1 a
    // user-defined key (the channel's encryption mode 1), 0 none.
    static int StreamEncryptMode(const ZRLogic::ChannelInfo_t& channel);

    // Player callbacks (context = the engine). 0 when a signal was emitted, -1 when ignored.
    static int OnPlayerResultCallback(int iPlayId, int iStatus, void* pContext);
    static int OnResolutionCallback(int iPlayId, int iWidth, int iHeight, void* pContext);
    static int OnReceiveDataCallback(int iPlayId, int iLength, void* pContext);
    static int OnIvsCallback(int iPlayId, const char* pBuf, int iType, int iLength, int iRealLength,
                             void* pContext);
    static int OnPlayBeganCallback(int iPlayId, void* pContext);
    static int OnTalkResultCallback(int iResult, void* pContext);
    static int OnTalkDataLenCallback(int iLength, void* pContext);

signals:
    void SignalPlayerResult(int iWindowIndex, int iError, quint32 uGeneration);
    void SignalSolutionChanged(int iWindowIndex, int iWidth, int iHeight, quint32 uGeneration);
    void SignalPlayBegan(int iWindowIndex, quint32 uGeneration);
    void SignalReceiveData(int iWindowIndex, int iLen, quint32 uGeneration);
    // The IVS payload as a copy of its iLen bytes.
    void SignalPlayerIvs(int iPlayID, QByteArray data, long lType, long lLen, long lReallen, quint32 uGeneration);
    void SignalTalkResult(int iError);
    void SignalTalkDataLenResult(int iLen);
    // A window's bRecording changed (StartRecord, StopRecord): the record indicator follows it.
    void SignalRecordStateChanged(int iWindowIndex, bool bRecording);

public slots:
    void OnTalkResult(int iError);
    void OnTalkDataLenResult(int iLen);

private:
    static bool ValidWindow(int iWindowIndex) { return iWindowIndex >= 0 && iWindowIndex < kWindowCount; }
    RealPlayWndInfo_t* Record(int iWindowIndex) const;
    void BumpGeneration(int iWindowIndex);
    void UpdateTalkingFlag();
    void ReportLiveFlow(RealPlayWndInfo_t* pInfo);
    void ReportFlow(const QString& strDeviceId, int iChannelNo, const char* szOperation, int64_t llOpenTime,
                    int64_t llBeginTime, int64_t llEndTime, double dFlowMB, const QString& strProtocol);
    void PostNotice(int iKind, const QString& strText, const QString& strPicture, const QString& strChannelName);
    bool LookUpChannel(int iChannelId, ZRLogic::ChannelInfo_t* pChannel) const;
    QString ChannelName(int iChannelId) const;
    QString DeviceName(int iChannelId) const;
    // A base name "L<stamp>" (or "L<stamp>_n") free for every extension in the folder (CaptureNames).
    QString FreeBaseName(const QString& strFolder, const QStringList& extensions);

    std::map<int, RealPlayWndInfo_t*> m_mapWndInfo;
    TalkFlowInfo_t m_talkFlowInfo;
    std::map<int, QString> m_mapRecordFile;
    ZRLogic::IVideoPlayer* m_pVideoPlayer = nullptr;
    int m_iCacheCaptureIndex = 0;
    TonePreview* m_pCaptureSound = nullptr;
    std::array<std::atomic<quint32>, kWindowCount> m_generation{};
    // Names handed out within the current millisecond (a player may write its file later).
    CaptureNames m_names;
    bool m_bShutdown = false;
};
