#pragma once
// VideoItem: one record tile of the file list: the thumbnail (from the thumbnail loader) with
// rounded corners, a strip with the start time and duration, a play button on hover (a lock when
// the record needs a key or password: data role 4), the cloud download's state and the blue
// selection frame. A press on the play button emits SignalBtnPlaybackClicked(key); a press
// elsewhere toggles the selection. The tile keeps no picture: it reads the loader's
// tile-sized copy of its thumbnail each paint.
//
// Download states: 0 downloading, 1 none, 2 queued, 3 finished, 4 failed, 5 key refused,
// 6 not started because locked. A downloading tile shows a bar with a percentage when it knows
// the expected size, and the megabytes received when it does not.
//
// Data roles read: 1 thumbnail URL, 4 locked. Written: 99 key. GUI thread only.
#include <QGraphicsItem>
#include <QObject>
#include <QRectF>
#include <QString>
#include <cstdint>

#include "Monitor/Playback/RecordItemInfo.h"

class VideoItem : public QObject, public QGraphicsItem {
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    enum DownloadState {
        kDownloading = 0,
        kNoDownload = 1,
        kQueued = 2,
        kFinished = 3,
        kFailed = 4,
        kKeyRefused = 5,
        kLockedNotStarted = 6,
    };
    enum Look { kNormal = 0, kHovered = 1, kPressed = 2 };
    static constexpr int kUrlRole = 1;
    static constexpr int kLockedRole = 4;
    static constexpr int kKeyRole = 99;

    VideoItem(int width, int height);
    ~VideoItem() override;

    void SetInfo(const RecordItemInfo_t& info);
    // Sets the state and restarts the received bytes at 0 (and forgets a failure's cause).
    void SetDownloadState(int state);
    // A failed download's cause, shown under "Failed to download cloud record" (kFailed only).
    void SetFailureCause(const QString& cause);
    QString FailureCause() const { return m_strFailureCause; }
    // The expected size in bytes (0: unknown). No repaint.
    void SetDownloadSize(int64_t bytes);
    void AddDownloadedBytes(int64_t bytes);
    // A press at a point in item coordinates (from PlayBackRecordView).
    void PressAt(const QPointF& point);
    void ResetPlayButton();

    QString Key() const { return m_strKey; }
    QString DurationText() const { return m_strDuration; }
    QRectF PlayButtonRect() const { return m_rcPlayBtn; }
    int DownloadState() const { return m_iDownloadState; }
    int64_t ReceivedBytes() const { return m_llReceived; }
    int ButtonLook() const { return m_iLook; }
    bool IsHovering() const { return m_bHovering; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Pure geometry and texts of the tile, for painting and tests.
    // Width of the time strip: 117 under a minute, 145 under an hour, else 173.
    static int StripWidth(int durationSeconds);
    struct Progress {
        int fillWidth = 0;  // of a bar `barWidth` wide
        QString text;       // "42%", or "3.5 MB" without an expected size
    };
    static Progress DownloadProgress(int64_t received, int64_t expected, int barWidth);

signals:
    void SignalBtnPlaybackClicked(QString key);

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    int m_iWidth;
    int m_iHeight;
    QString m_strKey;
    QString m_strStartTime;
    int m_iDuration = 0;
    QString m_strDuration;
    QRectF m_rcPlayBtn;
    int m_iDownloadState = kNoDownload;
    QString m_strFailureCause;
    int64_t m_llReceived = 0;
    int64_t m_llExpected = 0;
    int m_iLook = kNormal;
    bool m_bHovering = false;
};
