#pragma once
// PlaybackTimeAxis: the time-axis mode of the playback page. Two pages, cloud records (mode 0)
// and device records (mode 1), each with a four-cell video window and a bottom bar with one day
// axis per window. A channel dropped on a window is queried for today: its month of record
// days and its day's records, which the window's axis shows and the window plays from the
// first. The axis's double click and indicator choose the record and offset to play; when a
// record ends the next one of the day follows.
//
// Play ids: 100 + window (cloud), 150 + window (device). The engine (PlayBackFunction) keeps
// the windows' play records; the page copies one out, changes it and stores it back.
//
// Requests: cloud days and months go to the record manager (pages of 50 records, continued
// after the last record's id); device days and months are device operations through the cloud
// ("LOCAL_RECORD_LIST" in pages of 50 continued one second after the last record's end, and
// "LOCAL_RECORD_BIT_MAP"). Every request belongs to the window it was made for: closing or
// re-querying the window forgets it, and its late answer is dropped.
//
// Threads: OnLogicEvent and OnNotifyEvent run on the logic's bus thread; they only look at the
// pending requests under their lock and emit signals queued to the GUI thread. Everything else
// runs on the GUI thread; the engine's reports arrive queued from the media library's threads.
#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QMutex>
#include <QWidget>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Common/PlaybackWndInfo.h"
#include "IZRLogicObserver.h"
#include "Monitor/RealMonitor/DeviceOperation.h"
#include "ZRLogicRecords.h"

namespace Ui {
class PlaybackTimeAxis;
}
class FullScreenFocus;
class MessageTip;
class PlayBackFunction;
class PlaybackBottomBar;
class QVideoWindow;
class UnlockVideoDlg;

class PlaybackTimeAxis : public QWidget, public ZRLogic::IZRLogicObserver {
    Q_OBJECT
public:
    static constexpr int kWindows = 4;
    static constexpr int kCloudPage = 50;   // records per cloud list page
    static constexpr int kDevicePage = 50;  // records per device list page ("1-50")
    static constexpr int kCloudBase = 100;
    static constexpr int kDeviceBase = 150;

    explicit PlaybackTimeAxis(QWidget* parent = nullptr);
    ~PlaybackTimeAxis() override;

    // 0 cloud records, 1 device records: shows that page; each page keeps its windows.
    void SetMode(int iMode);
    int Mode() const { return m_iMode; }

    // Puts a channel into a window (-1: the selected one) and queries it for today.
    void DoQuery(int64_t llChannelId, int iWindow);
    void QueryCloudDay(int64_t llChannelId, const QDate& day, int iWindow);
    void QueryCloudBitmap(int64_t llChannelId);
    // Device windows: the channel's day list, or the offline state for an offline channel.
    void PrepareDeviceDay(int64_t llChannelId, const QDate& day, int iWindow);
    void QueryDeviceBitmap(int64_t llChannelId);
    void CloseCloudWindow(int iWindow);
    void CloseDeviceWindow(int iWindow);
    // Ends local recording and the play of a window; `bFinal` false keeps the last picture.
    void StopWindow(int iWindow, bool bCloud, bool bFinal);
    // The selected window of the current mode: its play record, axis and record days to its bar.
    void UpdateBottomBar();
    // Start a window's current record; whether the engine took the start.
    bool PlayCloudRecord(int iWindow, int64_t llChannelId, int iOffset, bool bAskKey, bool bKeepPlayer);
    bool PlayDeviceRecord(int iWindow, int64_t llChannelId, int iOffset, bool bAskKey);

    // The parts, for the page and tests.
    PlayBackFunction* Engine() const { return m_pPlayBackFunction; }
    UnlockVideoDlg* UnlockDialog() const { return m_pUnlockVideoDlg; }
    MessageTip* FullScreenTip() const { return m_pMessageTip; }
    QVideoWindow* VideoWindow(int iMode) const;
    PlaybackBottomBar* BottomBar(int iMode) const;
    // A copy of a window's play record in a mode (0 cloud, 1 device).
    PlaybackWndInfo_t WindowRecord(int iMode, int iWindow) const;
    bool IsFullScreen() const { return m_bFullScreen; }
    // Requests still waited for (record manager and device operations).
    int PendingCount() const;

    // Logic observer (bus thread).
    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override;

signals:
    // iWindow: the window the request was made for; -1 when the answer names none (the first
    // window showing the channel takes it).
    void SignalQueryCloudRecordResponse(int iResult, int64_t llChannelId,
                                        std::vector<ZRLogic::CloudRecordInfo_t> vecRecord, int iWindow);
    void SignalQueryLocalRecordResponse(int iResult, int64_t llChannelId,
                                        std::vector<ZRLogic::LocalRecordInfo_t> vecRecord, int iWindow);
    void SignalUpdateRecordDate(int iResult, int64_t llChannelId, std::map<std::string, std::string> mapBitmap,
                                bool bCloud);
    void SignalDeleteChannel(int64_t llChannelId);

public slots:
    void OnAcceptDropEvent(QByteArray data, int iKind);
    void OnCloseRecord(int iWindow);
    void OnSelWndChanged();
    void OnQueryRecord(QDate& date);
    void OnMonthChanged(int iYear, int iMonth);
    void OnSplitChanged(int iSplit);
    void OnQueryCloudRecordResponse(int iResult, int64_t llChannelId,
                                    std::vector<ZRLogic::CloudRecordInfo_t> vecRecord, int iWindow);
    void OnQueryLocalRecordResponse(int iResult, int64_t llChannelId,
                                    std::vector<ZRLogic::LocalRecordInfo_t> vecRecord, int iWindow);
    void OnUpdateRecordDate(int iResult, int64_t llChannelId, std::map<std::string, std::string> mapBitmap,
                            bool bCloud);

    // Playing, seeking and controls.
    void OnClick(int iWindow, int iX, int iY);
    void OnVideoWindowEvent(int iWindow, int iState, bool bReserved = false);
    void OnPlaybackResult(int iPlayId, int iResult);
    void OnPlaybackSolutionChanged(int iPlayId, int iWidth, int iHeight);
    void OnPlaybackTime(int iPlayId, qint64 llTime);
    void OnPlaybackBegin(int iPlayId);
    void OnPlaybackFinished(int iPlayId);
    void OnProgressDoubleClicked(qint64 llMs);
    void OnPlayIndicatorValueChanged(qint64 llMs);
    void OnPlayBackPause();
    void OnPlayBackResume();
    void OnPlayBackOpenSound();
    void OnPlayBackCloseSound();
    void OnPlayBackSetSpeed(int iSpeed);
    void OnPlayBackCapture();
    void OnPlayBackStartRecord();
    void OnPlayBackStopRecord();
    void OnFullScreen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A request this page waits for: the mode and window it was made for, and its kind.
    struct Pending {
        enum Kind { kCloudDay, kCloudMonth, kDeviceDay, kDeviceMonth };
        Kind eKind = kCloudDay;
        int iWindow = -1;  // -1 for month requests (they follow the channel)
        int64_t llChannelId = -1;
    };

    void InitConnections();
    void ConnectBar(PlaybackBottomBar* pBar);
    void ConnectVideoWindow(QVideoWindow* pWindow);
    QVideoWindow* CurrentVideoWindow() const;
    PlaybackBottomBar* CurrentBar() const;
    int SelectedWindow(int iMode) const;
    static int PlayId(bool bCloud, int iWindow) { return (bCloud ? kCloudBase : kDeviceBase) + iWindow; }
    bool GetRecord(bool bCloud, int iWindow, PlaybackWndInfo_t* pInfo) const;
    void SetRecord(bool bCloud, int iWindow, const PlaybackWndInfo_t& info);
    // The window's day list has come and started its playback.
    void MarkListArrived(bool bCloud, int iWindow);
    // The window of a play id and its mode; false for ids of no time-axis window.
    static bool WindowOfPlayId(int iPlayId, int* pWindow, bool* pCloud);
    // The first window of a mode whose record shows the channel, else -1.
    int WindowOfChannel(bool bCloud, int64_t llChannelId) const;
    // Forgets every request made for a window (its later answers are dropped).
    void ForgetWindowRequests(bool bCloud, int iWindow);
    void RequestCloudPage(int64_t llChannelId, const QDate& day, const std::string& strLastId, int iWindow);
    void RequestDevicePage(int64_t llChannelId, const QDateTime& begin, const QDate& day, int iWindow);
    // The title and bar of a window whose list has come (or failed); false when the channel is
    // no longer known.
    bool ShowWindowTitle(QVideoWindow* pVideo, int iWindow, int64_t llChannelId);
    // A list request that could not be posted: the window's error state at once.
    void ShowRequestFailed(bool bCloud, int iWindow, int64_t llChannelId);
    // Plays a window's current record of its mode from `iOffset`.
    void PlayCurrent(bool bCloud, int iWindow, int iOffset, bool bAskKey);
    // A time on the axis chosen by double click or indicator.
    void SeekTo(qint64 llMs, bool bIndicator);
    // Asks the unlock prompt; false when it was not confirmed (the window then shows 13).
    bool AskKey(QVideoWindow* pVideo, int iWindow, const QString& strChannelName);
    // Keeps the bar's day on `day` without dropping the other windows' records.
    void SetBarDay(bool bCloud, const QDate& day);
    void ApplyFullScreen(bool bOn);
    // Starts or stops the selected window's local recording; the window's mark follows it.
    void ChangeRecording(bool bStart);
    // Opens or closes the selected window's sound; its sound flag follows.
    void ChangeSound(bool bOpen);

    Ui::PlaybackTimeAxis* ui = nullptr;
    PlayBackFunction* m_pPlayBackFunction = nullptr;
    UnlockVideoDlg* m_pUnlockVideoDlg = nullptr;
    MessageTip* m_pMessageTip = nullptr;
    FullScreenFocus* m_pScreenFocus = nullptr;  // the keyboard in full screen
    // Requests waited for, by sequence number: of the record manager, and device operations
    // (each manager counts its own numbers). Guarded by m_mutex.
    QMap<int, Pending> m_mapRecordPending;
    QMap<int, Pending> m_mapDevicePending;
    mutable QMutex m_mutex;
    DeviceOperation m_deviceOperation;
    int m_iMode = 0;
    bool m_bFullScreen = false;
    int m_iFullScreenMode = 0;
    bool m_bObserving = false;
};
