#pragma once
// The desktop notification pop-up: a small frameless window at the bottom right of the screen
// for every notification (an alarm with its picture and tone, a saved snapshot or recording, a
// notice of the program, a pushed system message). It stays five seconds, fades during the
// last one, stays while the mouse is over it, can be dragged, pages through the alarms gathered
// since it was last dismissed (the newest 200 at most), and offers per kind the alarm's record,
// its channel's live video, the saved file in the file manager or a detail page. Alarms also go
// to the alarm page through the main window.
//
// Pictures: a remote picture is asked of the picture downloader; a failed download is asked
// once more 2 s later (MessageTimer). A picture file is loaded, and decrypted when the camera
// stored it encrypted, on a worker (NotifyPictureLoader), straight to the card's picture size;
// the placeholder shows meanwhile. The card's picture is scaled and rounded once when it
// arrives; painting only draws it.
//
// A flood of messages: each one changes the lists, the shown message and its buttons at once
// (counts stay exact), but the card is repainted and its picture asked for at most once a frame
// (kFrameMs): the first message of a quiet time at once, the rest by the frame's refresh. The
// push centre hands over the messages of a burst together (AddMessages), so the per-message
// work is only the lists'.
//
// GUI thread only (the downloader's and the loader's answers arrive queued).
#include <QImage>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "Common/Notify/INotificationPopup.h"
#include "Common/Notify/MessageInfo.h"

class MessageTimer;
class NotifyPictureLoader;
class QCheckBox;
class QPainter;
class QPushButton;
class QTimer;
class TonePreview;

namespace Ui {
class MessageNotification;
}

class MessageNotification : public QWidget, public INotificationPopup {
    Q_OBJECT
public:
    static constexpr int kMaxAlarms = 200;        // gathered alarms kept, the newest
    static constexpr int kTickMs = 100;           // countdown period
    static constexpr int kLifeMs = 5000;          // display time
    static constexpr int kRetrySeconds = 2;       // a failed picture download is asked again once
    static constexpr int kFrameMs = 16;           // one refresh of the card a frame at most
    static constexpr const char* kPlaceholder = "./Skin/theme1/playback/default.png";

    explicit MessageNotification(QWidget* parent = nullptr);
    ~MessageNotification() override;

    // ---- INotificationPopup ----
    QWidget* Widget() override { return this; }
    void AddMessage(const MessageInfo_t& msg, int screen) override;
    // Messages that arrived together end as they would one by one (lists, counts, the shown
    // message and its buttons), but the tone sounds, the window is placed and the card is
    // refreshed once for all, the alarms go on to the main window together
    // (IMainWindow::AddAlarmMessages), and only the alarms still listed at the end have their
    // pictures asked for.
    void AddMessages(const QList<MessageInfo_t>& msgs, int screen) override;

    // Draws the card of the shown message (content widget coordinates).
    void PaintContent(QPainter* painter);
    // Loads the picture of the shown message (the placeholder meanwhile, or for good).
    void LoadingPicture();

    // Where the window goes on a work area: 3 pixels inside its bottom-right corner.
    static QPoint PopupPosition(const QRect& area, const QSize& size);
    // The file that "Open Location" shows for a message of kind 1 or 2 (the recording beside
    // its ".jpg" cover for kind 2).
    static QString LocationPath(const QString& strPicPath, int iMsgKind);
    // Whether "Look Detail" opens this address in the browser (else SignalShowDetail).
    static bool OpensInBrowser(const QString& strDetailUrl);

    // ---- Seams and state for tests (the program leaves them alone) ----
    // The work area of a screen number (-1: the default screen); the screen's available
    // geometry unless set.
    void SetWorkAreaSource(std::function<QRect(int)> source) { m_workArea = std::move(source); }
    QTimer* HideTimer() const { return m_pHideTimer; }
    const QList<MessageInfo_t>& ShowList() const { return m_listShow; }
    const QList<MessageInfo_t>& AlarmList() const { return m_listAlarm; }
    const MessageInfo_t& CurrentMessage() const { return m_curMsg; }
    int CurrentIndex() const { return m_iCurIndex; }
    int LifeMs() const { return m_iLifeMs; }
    const QImage& Image() const { return *m_pImage; }
    // Refreshes of the card (repaint and picture request) so far, and whether one waits for the
    // frame's end.
    int RefreshCount() const { return m_iRefreshes; }
    bool RefreshPending() const { return m_bRefreshDue; }
    // Messages taken since construction (shown or not).
    int MessagesTaken() const { return m_iSeqCounter; }
    bool IsRetrying(const QString& strUrl) const { return m_mapRetry.contains(strUrl); }
    MessageTimer* RetryTimer(const QString& strUrl) const { return m_mapRetry.value(strUrl); }
    NotifyPictureLoader* PictureLoader() const { return m_pPictureLoader; }
    // The title the card shows ("NEW", "NEW (2/4)", the channel name ...).
    QString CardTitle() const;
    // The text line beside the picture of a snapshot or recording card (kinds 1 and 2): the
    // message's text, ended by "..." where it is wider than the line (the whole text is the
    // card's tooltip); other kinds' text as it stands.
    QString CardLine() const;
    static constexpr int kCardLineWidth = 160;
    static constexpr int kCardLinePixels = 18;

Q_SIGNALS:
    void SignalAcceptFriendRequest(int64_t iFriendId);
    void SignalRejectFriendRequest(int64_t iFriendId);
    void SignalUpdateVersion();
    void SignalGetDetail(int64_t iMsgId);
    void SignalShowDetail(int64_t iMsgId, QString strTitle, QString strText, int iType);
    void SignalQueryAlarmRecord(MessageInfo_t msg);
    void SignalRealVideoByAlarm(MessageInfo_t msg);
    void SignalVideoTalkByAlarm(MessageInfo_t msg);
    void SignalUpdateMyFriend(bool bHas);

public Q_SLOTS:
    void OnHideTimeOut();
    void OnBtnPrev();
    void OnBtnNext();
    void OnBtnClose();
    void OnOpenLocation();
    void OnAccept();
    void OnReject();
    void OnNotPrompt(int iState);
    void OnOpenAlarmRecord();
    void OnBtnRealVideo();
    void OnBtnVideoTalk();
    void OnOpenDetailInfo();
    void OnClearNotDealFriend();
    void OnReGetPicture(QString strUrl);
    void PictureDownloadFinishByPath(int iError, QString strUrl, QString strFilePath);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void CreateButtons();
    void ConnectMainWindow();
    void ShowMessageAt(int index);
    void ResetCountdown();
    void StartCountdown();
    void StopCountdown();
    void PlayTone();
    void SetPlaceholder();
    // The card's picture and its scaled, rounded form.
    void ShowPicture(const QImage& picture);
    // Asks the loader for the shown message's picture.
    void RequestPicture();
    void OnFrameGate();
    void Refresh();
    void OnPictureLoaded(int iTicket, QString strPath, QImage image, bool bDecrypted);
    QRect WorkArea(int screen) const;
    void RemoveFriendRequest(const QString& strTitle);

    Ui::MessageNotification* ui;
    QList<MessageInfo_t> m_listShow;
    QList<MessageInfo_t> m_listAlarm;
    QList<MessageInfo_t> m_listFriend;
    int m_iSeqCounter = 0;
    MessageInfo_t m_curMsg;
    int m_iCurIndex = 0;
    int m_iLifeMs = 0;
    QTimer* m_pHideTimer = nullptr;
    QImage* m_pImage = nullptr;
    QPixmap m_pixCard;              // m_pImage at the card's picture size, rounded
    QTimer* m_pFrameGate = nullptr;  // runs for a frame after each refresh
    bool m_bRefreshDue = false;      // a message came while the gate ran
    bool m_bPictureDue = false;      // the shown message's picture waits for the refresh
    bool m_bCoalescing = false;      // inside AddMessage
    int m_iRefreshes = 0;
    QPoint m_ptDrag;
    bool m_bDragging = false;
    bool m_bHover = false;
    bool m_bUserPaged = false;
    QPushButton* m_pBtnClose = nullptr;
    QPushButton* m_pBtnPrev = nullptr;
    QPushButton* m_pBtnNext = nullptr;
    QCheckBox* m_pChkNotPrompt = nullptr;
    QPushButton* m_pBtnAccept = nullptr;
    QPushButton* m_pBtnReject = nullptr;
    QPushButton* m_pBtnNewVersion = nullptr;
    QPushButton* m_btnOpenAlarmRecord = nullptr;
    QPushButton* m_btnRealVideo = nullptr;
    QPushButton* m_btnVideoTalk = nullptr;
    QPushButton* m_pBtnDetail = nullptr;
    QPushButton* m_pBtnFileLocation = nullptr;
    QMap<QString, MessageTimer*> m_mapRetry;

    NotifyPictureLoader* m_pPictureLoader = nullptr;
    int m_iLoadTicket = 0;         // the latest load asked; older answers are dropped
    bool m_bLoadPending = false;   // a load of the shown message is under way
    QString m_strFailedPath;       // a file that gave no picture (not loaded again by the ticks)
    TonePreview* m_pTone = nullptr;
    std::function<QRect(int)> m_workArea;
};
