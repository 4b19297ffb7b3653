#pragma once
// AlarmMsgView: the alarm messages of one channel for one day and time range, as a grid of
// tiles, 100 messages a page in the order the cloud returns them (never more than a page at
// once, at most kMaxMessages in all). It pages on with the cursor when the grid is scrolled to
// the bottom (one page request at a time), puts alarms pushed for the channel on show first (at
// most one layout a frame under a flood), deletes the selected messages in the cloud, clears the
// channel's new-alarm mark in the device manager and the unread database, and switches between
// the grid and a tip (states: 0 list, 1 first page loading, 2 no channel, 3 no message, 6 failed).
//
// Pictures: only the tiles in view plus two rows above and below are downloaded and then
// decrypted by the alarm picture loader; a tile asks when it comes into view. A tile is locked
// (role 3) from creation when it has a picture URL, until its download fails or its picture
// decrypts; the loader's wrong-key code locks it again.
//
// Records: a tile's play button or a double click plays the alarm's record in the record player;
// when there is no record or no playback right the view offers live view (SignalShowView).
//
// Threads: GUI thread, but OnLogicEvent (the logic's bus thread), which touches only the
// pending request numbers under their lock and emits the queued answer signals.
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "IZRLogicObserver.h"
#include "ZRLogicRecords.h"

namespace Ui {
class AlarmMsgView;
}
struct MessageInfo_t;
class AlarmGraphicsView;
class AlarmMsgItem;
class AlarmRecordPlayer;
class CenterTipWidget;
class LoadingLayer;
class PlaybackDateEditWidget;
class QCheckBox;
class QGraphicsItem;
class QTimer;
class QLabel;
class QPushButton;
class RealLeftBar;

class AlarmMsgView : public QWidget, public ZRLogic::IZRLogicObserver {
    Q_OBJECT
public:
    static constexpr int kPageSize = 100;
    static constexpr int kMaxMessages = 10000;  // messages kept; paging ends, pushed ones push out the oldest
    static constexpr int kFrameMs = 16;          // pushed alarms join the grid at most once a frame

    explicit AlarmMsgView(QWidget* parent = nullptr);
    ~AlarmMsgView() override;

    void Reset();
    // Shows the messages of a channel; the channel already shown reloads only with `force`
    // or when it has a new alarm.
    void ShowChannel(int64_t channelUid, bool force);
    // A pushed alarm: first in the list when it is of the channel shown and inside the range.
    void AddAlarmMessage(const MessageInfo_t& msg);
    int64_t GetCurrentChannel() const { return m_iCurrentChannel; }
    void SetLeftBar(RealLeftBar* bar);
    void UpdatePopupPosition();
    void SetActive(bool active);
    void StopRecording();
    // An alarm from outside the list: its record plays; the list is not changed.
    void PlayAlarmRecord(int64_t channelUid, QString alarmId, QString token, int64_t alarmTime);
    // Requeues the pictures of the tiles in view plus two rows.
    void LoadVisibleImages();

    int FindMessageById(const QString& alarmId, ZRLogic::AlarmMsgInfo_t* out) const;
    int FindMessageByPicture(const QString& url, ZRLogic::AlarmMsgInfo_t* out) const;
    // The seconds since 1970 of a local "yyyyMMddTHHmmss" text; -1 when it does not parse.
    static int64_t ParseAlarmTime(const char* text);

    // Inspection.
    int ViewState() const { return m_iViewState; }
    QString Cursor() const { return m_strCursor; }
    bool NoMore() const { return m_bNoMore; }
    int MessageCount() const { return m_listMessages.size(); }
    const QList<ZRLogic::AlarmMsgInfo_t>& Messages() const { return m_listMessages; }
    int PendingCount() const;
    bool IsPagePending() const;
    // Pictures asked of the downloader and handed to the loader since construction.
    int DownloadsAsked() const { return m_iDownloadsAsked; }
    int DecryptsAsked() const { return m_iDecryptsAsked; }
    AlarmGraphicsView* Grid() const;
    CenterTipWidget* Tip() const;
    PlaybackDateEditWidget* DateEdit() const;
    QCheckBox* CheckAll() const;
    QPushButton* DeleteButton() const;
    QPushButton* MarkReadButton() const;
    QPushButton* RefreshButton() const;
    QLabel* ChannelLabel() const;
    LoadingLayer* Loading() const { return m_pLoading; }
    AlarmRecordPlayer* Player() const { return m_pPlayer; }
    AlarmMsgItem* Tile(const QString& alarmId) const;

    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override;

signals:
    // Asks the monitor module for sub-page iView (0 live view) playing the channel.
    void SignalShowView(int iView, int64_t iChannelId);
    void SignalQueryAlarmMessageListResponse(int iResult, ZRLogic::AlarmMsgListInfo_t info);
    void SignalDeleteAlarmMessageResponse(int iResult);

public slots:
    void OnCheckAllStateChanged(int state);
    void OnMarkReaded();
    void OnDelete();
    void OnRefresh();
    void OnSliderValueChanged(int value);
    void OnAllSelected(bool bAll);
    void OnDateTimeRangeChanged();
    void OnCalendarMonthChanged(int year, int month);
    void OnQueryAlarmMessageListResponse(int iResult, ZRLogic::AlarmMsgListInfo_t info);
    void OnDeleteAlarmMessageResponse(int iResult);
    void PictureDownloadFinishByPath(int iError, QString strUrl, QString strFilePath);
    void OnLoadImageFinished(QString strUrl, int iResult);
    void OnBtnPlaybackClicked(QString alarmId);
    void OnDoubleClicked(QString alarmId);
    void OnPlayPrevAlarmRecord();
    void OnPlayNextAlarmRecord();
    void OnNoAlarmRecord(int64_t channelUid);
    void OnNoRecordRight();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The index of the first message whose `field` equals `value` (copied into out), else -1.
    int FindMessage(const std::string ZRLogic::AlarmMsgInfo_t::*field, const QString& value,
                    ZRLogic::AlarmMsgInfo_t* out) const;
    void Clear();
    void SetViewState(int state);
    void UpdateControls(int state);
    void QueryAlarmMessageList(int64_t channelUid);
    void ShowLoading(bool on);
    void UpdateChannelName();
    // Puts the tiles of the alarms pushed since the last frame first in the grid (one layout):
    // the first of a quiet time at once, the rest when the frame's gate ends.
    void FlushPushedTiles();
    void OnTopFlushGate();
    void SetReadState(const QString& alarmId, bool read);
    AlarmMsgItem* MakeTile(const ZRLogic::AlarmMsgInfo_t& message, bool read);
    // The downloaded file or, before that, one download request of a tile in view.
    void RequestPicture(QGraphicsItem* item);
    // Asks "jump to live preview?"; true when accepted (and remembers "No prompt").
    bool AskJumpToLive(const QString& text);
    // `needed`: an outcome the person must hear of (a failure), held while the page is not shown.
    void Toast(const QString& text, bool success, bool needed = false);

    Ui::AlarmMsgView* ui;
    LoadingLayer* m_pLoading = nullptr;
    mutable QMutex m_mutex;
    QList<int> m_listPending;
    int m_iPageSeq = 0;  // the page request in flight (0: none)
    RealLeftBar* m_pLeftBar = nullptr;
    int64_t m_iCurrentChannel = -1;
    QString m_strChannelName;
    QString m_strCursor = QStringLiteral("-1");
    bool m_bNoMore = false;
    QList<ZRLogic::AlarmMsgInfo_t> m_listMessages;
    QSet<QString> m_setDownloadAsked;
    int m_iDownloadsAsked = 0;
    int m_iDecryptsAsked = 0;
    int m_iViewState = 2;
    QList<QGraphicsItem*> m_pendingTop;  // tiles of pushed alarms waiting for the frame, newest first
    QTimer* m_pTopFlush = nullptr;
    AlarmRecordPlayer* m_pPlayer = nullptr;
};
