#pragma once
// PlayBackView: the file list of the playback page. For one channel and one day (with a time
// range) it lists the cloud records or the device's own records as tiles (VideoItem in a
// PlayBackRecordView), pages further records in when a grid is scrolled to its end, marks the
// month's record days in the date widget's calendar, loads the tiles' thumbnails, selects,
// deletes and downloads cloud records, and opens a record in the single-record player dialog
// (play id 200 of its own record-play engine).
//
// Requests: one list page at a time. A new query forgets the answers of every earlier one (their
// ids leave the pending list, so a late answer is dropped), and a scroll to the end while a page
// is still on its way asks nothing more. A request that could not be posted (-1) shows the
// network tip at once instead of loading for ever.
//
// Downloads run one at a time from a queue into the account's record folder; the file name is
// made of the record id (a 64-bit number), "C" and the local start time to the millisecond, so
// nothing the network sends becomes part of a path. The thumbnail is saved beside it as .jpg.
// A download starts only with 50 MiB free there; one whose disk runs out while it is written
// (the engine's state 4) stops every download and shows the "disk insufficient" notice.
//
// Threads: everything on the GUI thread, except OnLogicEvent and OnNotifyEvent, which run on
// the logic library's bus thread and only check the pending-request list under its lock and
// emit the internal signals that queued connections carry to the GUI thread. The engine's and
// the thumbnail loader's reports arrive queued from their own threads.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMutex>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "IZRLogicObserver.h"
#include "Monitor/Playback/RecordQuery.h"
#include "ZRLogicRecords.h"

namespace ZRLogic {
struct ChannelInfo_t;
}

namespace Ui {
class PlayBackView;
}
class DownloadPictureFile;
class LoadingLayer;
class PlayBackFunction;
class PlayBackRecordView;
class PlaybackDateEditWidget;
class QCheckBox;
class QPushButton;
class QStackedWidget;
class QTimer;
class RealLeftBar;
class RtspPasswordVerifyDlg;
class SinglePlayerDlg;
class UnlockVideoDlg;
class VideoItem;
class CenterTipWidget;
class QLabel;

// The device record last opened in the player.
struct PlayingDeviceRecord_t {
    QString strBeginTime;
    QString strEndTime;
    int iChannelNo = 0;
    QString strDeviceId;
};

class PlayBackView : public QWidget, public ZRLogic::IZRLogicObserver {
    Q_OBJECT
public:
    static constexpr int kPlayId = 200;
    static constexpr int kPageSize = 50;
    static constexpr int kTileWidth = 192;
    static constexpr int kTileHeight = 108;
    static constexpr int kKeepAwakeMs = 10000;
    // The media library's answer to a picture whose key (and device password) it refused.
    static constexpr int kKeyRefused = -3;

    // Tile data roles.
    enum Role {
        kRoleThumbUrl = 1,
        kRoleThumbFile = 2,
        kRoleTypedKey = 3,
        kRoleLocked = 4,
        kRoleEncrypted = 5,
        kRoleDownloadPath = 6,
        kRoleDownloadStart = 7,
        kRoleCloud = 8,
        kRoleKey = 99,
    };
    enum Mode { kCloud = 0, kDevice = 1 };
    // Tip kinds of the empty grid.
    enum Tip {
        kTipSelectDevice = 0,
        kTipNoCloudRecord = 1,
        kTipNoDeviceRecord = 2,
        kTipDeviceOffline = 3,
        kTipNoSdCard = 4,
        kTipNoRight = 7,
        kTipNetwork = 9,
        kTipDeviceDeleted = 11,
    };

    explicit PlayBackView(QWidget* parent = nullptr);
    ~PlayBackView() override;

    // ---- The playback page's entry points ----
    void SetMode(int iMode);
    int Mode() const { return m_iMode; }
    void Reset();
    // A channel was chosen in the device tree (its full 64-bit id).
    void SelectChannel(int64_t iChannelId);
    void SetForceRequery(bool bForce);
    void SetLeftBar(RealLeftBar* pLeftBar);
    void UpdatePopupPosition();
    bool UseCloudCalendar() const { return true; }
    // True when the user kept the running downloads (the caller must not go on); the channel's
    // name, the calendar and the tree are then back on the downloading list's channel and day.
    bool CheckDownloadTasks();
    // Every download stopped, the queue emptied, the player's local recording stopped.
    void StopAllTasks();
    void SetActive(bool bActive);
    bool IsDownloading() const;

    // ---- Queries ----
    // False when it asked and the user kept the running downloads (nothing was queried).
    bool QueryRecords(int64_t iChannelId, bool bAsk);
    void QueryRecordBitmap(int64_t iChannelId);
    void ClearCloudList();
    void ClearDeviceList();
    void ShowTip(int iKind, int64_t iChannelId);
    void ShowView();
    void StartLoading();
    void StopLoading();
    void LoadVisibleThumbnails();

    // ---- Downloads ----
    void DownloadSelected();
    void StartQueuedDownloads();
    bool StartDownload(const QString& strKey);
    void StopDownload(const QString& strKey, int iFinalState);

    // ---- The player ----
    void OpenRecord(bool bUnlock, bool bResume);
    void SetPlayerMode(bool bCloud);
    void UpdatePrevNext(bool bCloudList);
    QString GetCloudRecordKey(const QString& strKey);
    QString GetDeviceRecordKey();

    // ---- Lookups ----
    const ZRLogic::CloudRecordInfo_t* FindCloudRecord(const QString& strKey) const;
    int FindCloudRecordIndex(const QString& strKey) const;
    int FindCloudRecordByPicture(const QString& strUrl) const;

    // ---- Inspection (tests, the page) ----
    PlayBackRecordView* CloudView() const;
    PlayBackRecordView* LocalView() const;
    CenterTipWidget* CloudTip() const;
    CenterTipWidget* LocalTip() const;
    PlaybackDateEditWidget* DateWidget() const;
    QStackedWidget* Stack() const;
    QCheckBox* CheckAll() const;
    QPushButton* DownloadButton() const;
    QPushButton* DeleteButton() const;
    QPushButton* RefreshButton() const;
    QLabel* ChannelLabel() const;
    SinglePlayerDlg* PlayerDialog() const { return m_pPlayerDlg; }
    UnlockVideoDlg* UnlockDialog() const { return m_pUnlockDlg; }
    RtspPasswordVerifyDlg* PasswordDialog() const { return m_pPwdDlg; }
    PlayBackFunction* Engine() const { return m_pPlayFunc; }
    LoadingLayer* Loading() const { return m_pLoading; }
    VideoItem* CloudTile(const QString& strKey) const;
    VideoItem* LocalTile(const QString& strKey) const;
    const QList<ZRLogic::CloudRecordInfo_t>& CloudRecords() const { return m_listCloudRecord; }
    const QList<ZRLogic::LocalRecordInfo_t>& DeviceRecords() const { return m_listDeviceRecord; }
    bool IsCloudListComplete() const { return m_bCloudComplete; }
    bool IsDeviceListComplete() const { return m_bDeviceComplete; }
    const RecordQuery_t& CurrentQuery() const { return m_queryCurrent; }
    const RecordQuery_t& LastCloudQuery() const { return m_queryCloud; }
    const RecordQuery_t& LastDeviceQuery() const { return m_queryDevice; }
    QString CurrentKey() const { return m_strCurKey; }
    bool IsPlaying() const { return m_bPlaying; }
    bool IsPlayerCloudMode() const { return m_bPlayerCloud; }
    const QList<QString>& DownloadQueue() const { return m_listDownloadQueue; }
    const QList<QString>& RunningDownloads() const { return m_listDownloading; }
    int PendingCount() const;
    // A list page of the cloud (true) or device list is on its way.
    bool IsPageRequestPending(bool bCloud) const { return (bCloud ? m_iCloudPage : m_iDevicePage) != -1; }
    bool IsActive() const { return m_bActive; }
    // The keep-awake request the last timer tick made: 0 none yet, 1 released, 2 display kept on.
    int KeepAwakeState() const { return m_iKeepAwake; }

    // ZRLogic::IZRLogicObserver (bus thread).
    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override;

signals:
    void SignalSelectChannelID(int64_t iChannelId);
    void SignalQuitStopDownload(QDate date);
    void SignalToCloudStorage(QString strParam);
    void SignalToDeviceDetail();
    void SignalShowDevAddWgt();
    void SignalQueryBitmap(int64_t iChannelId);
    void SignalRefresh();
    void SignalClearCalendarMark();
    void SignalClearAllRecordMark();

    // Internal: answers of the bus thread continue on the GUI thread.
    void SignalQueryCloudRecordResponse(int iRequest, int iResult, std::vector<ZRLogic::CloudRecordInfo_t> vecRecord);
    void SignalDeleteCloudRecordResponse(int iResult);
    void SignalUpdateRecordDate(int iRequest, int iResult, std::map<std::string, std::string> mapBitmap);
    void SignalDeviceOperatingResponse(int iRequest, int iResult, std::string strOperation, std::string strRequest,
                                       std::string strResponse);

public slots:
    void OnCloud();
    void OnLocal();
    void OnCheckAllStateChanged(int iState);
    void OnChangeCheckAllState(bool bAllSelected);
    void OnDelete();
    void OnRefresh();
    void OnDateTimeRangeChanged();
    void OnCalendarMonthChanged(int iYear, int iMonth);
    void OnSliderValueChanged(int iValue);
    void PictureDownloadFinishByPath(int iError, QString strUrl, QString strPath);
    void OnLoadImageFinished(QString strUrl, int iResult);
    void OnQueryCloudRecordResponse(int iRequest, int iResult, std::vector<ZRLogic::CloudRecordInfo_t> vecRecord);
    void OnDeleteCloudRecordResponse(int iResult);
    void OnUpdateRecordDate(int iRequest, int iResult, std::map<std::string, std::string> mapBitmap);
    void OnDeviceOperatingResponse(int iRequest, int iResult, std::string strOperation, std::string strRequest,
                                   std::string strResponse);
    void OnQueryLocalRecordResponse(int iRequest, int iResult, const std::string& strJson);

    // Downloads.
    void OnDownload();
    void OnDownloadCloudRecordState(int64_t llRecordId, int iState);
    void OnDownloadCloudRecordData(int64_t llRecordId, int iBytes);

    // The player.
    void OnBtnPlaybackClicked(QString strKey);
    void OnDoubleClicked(QString strKey);
    void OnPause();
    void OnResume();
    void OnStop();
    void OnSeek(int iPosition);
    void OnSetPlaySpeed(int iSpeed);
    void OnPrev();
    void OnNext();
    void OnCapture();
    void OnSound(bool bOn);
    void OnRecord(bool bOn);
    void OnPlayDlgRefreshBtnClicked();
    void OnPlayDlgReplayBtnClicked();
    void OnPlayDlgUnlockBtnClicked();
    void OnContinuePlay();
    void OnSolutionChanged(int iPlayId, int iWidth, int iHeight);
    void OnPlayerTime(int iPlayId, qint64 llTime);
    void OnPlayBegan(int iPlayId);
    void OnPlayFinished(int iPlayId);
    void OnPlayResult(int iPlayId, int iStatus);
    void OnVideoTimerOut();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Sends a request under the pending-list lock; its id joins the list unless it is -1.
    template <typename Send>
    int SendTracked(Send send);
    // Takes a request out of the pending list (its answer will be dropped) and sets it to -1.
    void Forget(int& iRequest);
    // A page of the cloud list from the record after `fromId` ("-1": the first page) of the
    // last cloud query; false (network tip shown) when it could not be sent.
    bool SendCloudPage(const std::string& strFromId);
    bool SendDevicePage(const QString& strBegin);
    // The tip of one tab over its grid; the tab shown stays as it is (a late answer for the
    // other tab is seen when that tab is shown).
    void ShowTipIn(bool bCloud, int iKind);
    void StartOverlays();
    // Whether the tab of that source is the one shown.
    bool IsTabShown(bool bCloud) const { return (m_iMode != kDevice) == bCloud; }
    // After an answer: the loading veil stays only while the tab shown waits for its page.
    void SettleLoading();
    // A tab shown again without a new query: the veil as its own page asks (on its way or not).
    void FollowShownPage();
    // A tile with its text, its play button connected.
    VideoItem* NewTile(const QString& strKey, const std::string& strBegin, const std::string& strEnd);
    void AddCloudTile(const ZRLogic::CloudRecordInfo_t& record);
    void AddDeviceTile(const ZRLogic::LocalRecordInfo_t& record);
    bool ChannelOf(int64_t iChannelId, ZRLogic::ChannelInfo_t* pChannel) const;
    void SetDownloadButtonsEnabled();
    void StartNextDownloads();
    // Every download stopped (tiles back to no download, partial files removed), the queue emptied.
    void StopAllDownloads();
    void KeepAwake(bool bDisplay);
    // The prompt for a locked record's key; false when cancelled. *pKey: the device password on
    // a "TCM" channel, else the text as typed for a cloud record and the stream key made from it
    // for a device record.
    bool AskKey(bool bCloud, const QString& strChannelName, QString* pKey);
    // The dialog's title, time range (unless resuming), disabled controls and neighbour buttons.
    void PrepareDialog(const QString& strTitle, int64_t llBegin, int64_t llEnd, bool bResume, int iIndex, int iCount);
    void OpenCloudRecord(bool bUnlock, bool bResume, int iOffset, int iEncrypt, const std::string& strUser,
                         const std::string& strPassword);
    void OpenDeviceRecord(bool bUnlock, bool bResume, int iOffset, int iEncrypt, const std::string& strUser,
                          const std::string& strPassword);
    // Previous (-1) or next (+1) record of the player's list; the same one again at either end.
    void StepRecord(int iStep);
    // The usage report of every open.
    void ReportPlayClick();
    // The chosen channel's name over the list (cut to the label's width).
    void ShowChannelName(int64_t iChannelId);
    // The channel's name and the calendar (day, times and record marks) of the cloud list's
    // query, which becomes the current one again.
    void ShowCloudQuery();
    // The JPEG bytes of the picture saved beside a downloaded record; empty when there is none.
    QByteArray DownloadThumbnail(VideoItem* pTile, const ZRLogic::CloudRecordInfo_t& record, const QString& strKey);
    // A download that cannot start or go on for its files: the tile fails and the person is told why.
    void RefuseDownload(VideoItem* pTile, const QString& strWhy);
    // A download that failed: its tile (null: no longer listed) shows `strCause` and is no
    // longer selected; the person is told (`strToast`, else the cause once a Download) while the
    // page is shown to them, else by a desktop notification as a finished download is.
    void FailDownload(VideoItem* pTile, const QString& strCause, const QString& strToast);
    // A device user name or password as the channel stores it, decrypted (empty stays empty).
    static QString Credential(const std::string& strSerial, const std::string& strStored);
    PlayBackRecordView* GridOfMode() const;
    CenterTipWidget* TipOfMode() const;

    Ui::PlayBackView* ui;
    const int m_iPlayId = kPlayId;
    bool m_bPlaying = false;
    PlayBackFunction* m_pPlayFunc = nullptr;
    SinglePlayerDlg* m_pPlayerDlg = nullptr;
    UnlockVideoDlg* m_pUnlockDlg = nullptr;
    RtspPasswordVerifyDlg* m_pPwdDlg = nullptr;
    LoadingLayer* m_pLoading = nullptr;
    QList<ZRLogic::CloudRecordInfo_t> m_listCloudRecord;
    bool m_bCloudComplete = false;
    QList<ZRLogic::LocalRecordInfo_t> m_listDeviceRecord;
    bool m_bDeviceComplete = false;
    QString m_strCurKey;
    bool m_bPlayerCloud = true;
    PlayingDeviceRecord_t m_playingDevice;
    RecordQuery_t m_queryCloud;
    RecordQuery_t m_queryDevice;
    RecordQuery_t m_queryCurrent;
    QList<int> m_listRequestId;
    mutable QMutex m_mutexRequest;
    // Requests on their way whose answers the view still wants (GUI thread); -1 none.
    int m_iCloudPage = -1;
    int m_iDevicePage = -1;
    int m_iBitmapRequest = -1;
    QList<QString> m_listDownloadQueue;
    QList<QString> m_listDownloading;
    // The picture beside each running download's record, by record key.
    std::map<QString, std::shared_ptr<DownloadPictureFile>> m_downloadPictures;
    RealLeftBar* m_pLeftBar = nullptr;
    bool m_bDownloadToast = false;
    bool m_bActive = false;
    QTimer* m_pVideoTimer = nullptr;
    bool m_bProgressUpdates = true;
    int m_iCloudSpeed = 1;
    bool m_bForceRequery = false;
    int m_iMode = kCloud;
    int m_iKeepAwake = 0;
};
