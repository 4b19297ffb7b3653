/*
 * Drives the alarm pop-up, the monitor's alarm page and the alarm record player through named
 * steps. A step that returns kWait is entered again from its top, so progress is kept in member
 * fields that each call checks to see how far it got. alarm-wait-popup comes first in one chain:
 * it stores the pushed alarm's id and channel, which alarm-page and alarm-play then look for.
 * alarm-record starts a second chain without a pushed alarm: it picks a tile by channel name and
 * opens the player that alarm-asks-password and alarm-unlock work on.
 */
#include "AlarmSteps.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGraphicsItem>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <cstdint>

#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/Notify/MessageNotification.h"
#include "Common/SinglePlayerDlg.h"
#include "Common/SinglePlayerWindow.h"
#include "Common/SingleVideoWidget.h"
#include "MainFrame/MainFrame.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/AlarmMessage/AlarmGraphicsView.h"
#include "Monitor/AlarmMessage/AlarmMessage.h"
#include "Monitor/AlarmMessage/AlarmMsgItem.h"
#include "Monitor/AlarmMessage/AlarmMsgView.h"
#include "Monitor/AlarmMessage/AlarmRecordPlayer.h"
#include "Monitor/Monitor.h"
#include "Monitor/Playback/PlaybackDateEditWidget.h"
#include "Monitor/RealMonitor/RtspPasswordVerifyDlg.h"
#include "DevicePasswordUnlock.h"
#include "ProgramDriver.h"
#include "StepSupport.h"

namespace {

using Outcome = ProgramDriver::Outcome;

// How long the pop-up's picture may take before it is reported as the placeholder.
constexpr qint64 kPictureWaitMs = 20000;
// The smallest coloured share at which a loaded picture counts as the alarm's own. The test is >=,
// so 0.2 passes and 0.19 is reported as the placeholder.
constexpr double kPictureShare = 0.2;
// alarm-record: the days before the one shown that are tried when it lists no alarm.
constexpr int kAlarmDaysBack = 2;
// The player dialog's video states: playing, loading, and asking for the device's password.
constexpr int kStatePlaying = 1;
constexpr int kStateLoading = 2;
constexpr int kStateDevicePassword = 14;

// Whether the alarm list has its page (its states: 0 listed, 3 no alarms, 6 network error;
// others still loading): kDone once it has, kWait while it loads, kFail with *why on the
// network error.
Outcome PageAnswered(AlarmMsgView* view, QString* why)
{
    // The state is looked at only when no page is pending, so a network error fails the step only
    // after the request has ended.
    if (view->IsPagePending())
        return Outcome::kWait;
    if (view->ViewState() == 6) {
        *why = QStringLiteral("the alarm list shows its network error");
        return Outcome::kFail;
    }
    // Every state but 6 ends up here, including those still loading. Page and Record therefore
    // test for 0 and 3 themselves and wait on anything else.
    return Outcome::kDone;
}

class AlarmSteps : public QObject {
public:
    // The step lambdas capture this object, so it must live as long as the driver can call them;
    // having the driver as its QObject parent ties the two lifetimes together.
    explicit AlarmSteps(ProgramDriver* driver) : QObject(driver), m_driver(driver)
    {
        // Steps whose text argument has no name here ignore it. The others take a picture name, a
        // channel name and a file.
        driver->AddStep("alarm-wait-popup", [this](const QString&, QString* why) { return WaitPopup(why); });
        driver->AddStep("popup-shot", [this](const QString& name, QString* why) { return PopupShot(name, why); });
        driver->AddStep("alarm-page", [this](const QString&, QString* why) { return Page(why); });
        driver->AddStep("alarm-play", [this](const QString&, QString* why) { return Play(why); });
        driver->AddStep("alarm-record", [this](const QString& channel, QString* why) { return Record(channel, why); });
        driver->AddStep("alarm-asks-password", [this](const QString&, QString* why) { return AsksPassword(why); });
        driver->AddStep("alarm-unlock", [this](const QString& file, QString* why) { return Unlock(file, why); });
    }

private:
    // The cast gives null both when there is no pop-up and when the member holds another class, so
    // callers test the result before use.
    static MessageNotification* Popup() { return dynamic_cast<MessageNotification*>(theClientApp.m_pMessageNotification); }
    static Monitor* MonitorPage() { return driversteps::ShownMonitor(); }
    static AlarmMessage* AlarmPage()
    {
        Monitor* monitor = MonitorPage();
        return monitor ? dynamic_cast<AlarmMessage*>(monitor->GetAlarmMessage()) : nullptr;
    }
    static QList<AlarmMsgItem*> AlarmTiles(const AlarmMsgView* view)
    {
        // The grid's list may hold items that are not alarm tiles. Those are dropped and the order
        // is kept, so first() is the first alarm in the grid's own list.
        QList<AlarmMsgItem*> tiles;
        for (QGraphicsItem* item : view->Grid()->ItemList()) {
            if (auto* tile = dynamic_cast<AlarmMsgItem*>(item))
                tiles.append(tile);
        }
        return tiles;
    }
    // The pop-up stays while the pointer is over it; the driver tells it so without moving the
    // pointer, which later steps need elsewhere.
    static void Hover(QWidget* popup, bool over)
    {
        // sendEvent delivers the event before it returns and does not take ownership, so the event
        // can live on the stack.
        QEvent event(over ? QEvent::Enter : QEvent::Leave);
        QCoreApplication::sendEvent(popup, &event);
    }

    // Waits for a visible pop-up with a message, holds it open, then gives its picture time to
    // load. A picture that never comes does not fail the step: it is reported as the placeholder,
    // and the alarm is stored all the same.
    Outcome WaitPopup(QString* why)
    {
        MessageNotification* popup = Popup();
        if (!popup) {
            *why = QStringLiteral("the program has no alarm pop-up");
            return Outcome::kFail;
        }
        // The step is called again while it waits, and the flag keeps this line from being
        // reported on each call.
        if (!m_waitingSaid) {
            m_waitingSaid = true;
            m_driver->Report(QStringLiteral("alarm-wait-popup waiting"));
        }
        // A negative message id means the pop-up carries no alarm, so being visible is not enough.
        if (!popup->isVisible() || popup->CurrentMessage().iMsgId < 0)
            return Outcome::kWait;
        // The clock starts when the pop-up is first seen, not when the step starts. A pop-up that
        // comes after 45 s still gets its full 20 s for the picture.
        if (!m_holding) {
            Hover(popup, true);
            m_holding = true;
            m_shownClock.start();
        }
        const MessageInfo_t& message = popup->CurrentMessage();
        if (!message.bPicLoaded && m_shownClock.elapsed() < kPictureWaitMs)
            return Outcome::kWait;
        // Comparing QImages takes their format into account, so both are brought to RGB32 first;
        // otherwise the placeholder held in another format could pass as a different picture.
        const QImage placeholder(QString::fromLatin1(MessageNotification::kPlaceholder));
        const QImage& picture = popup->Image();
        const bool own = message.bPicLoaded && !picture.isNull() &&
                         picture.convertToFormat(QImage::Format_RGB32) != placeholder.convertToFormat(QImage::Format_RGB32) &&
                         ProgramDriver::ColouredShareOf(picture) >= kPictureShare;
        m_alarmId = message.iMsgId;
        m_channel = message.iChannelUID;
        m_channelName = message.strChannelName;
        m_driver->Report(QStringLiteral("alarm pop-up: title \"%1\", alarm %2, channel \"%3\", picture: %4")
                             .arg(popup->CardTitle())
                             .arg(m_alarmId)
                             .arg(m_channelName, own ? QStringLiteral("the alarm's own") : QStringLiteral("placeholder")));
        return Outcome::kDone;
    }

    Outcome PopupShot(const QString& name, QString* why)
    {
        MessageNotification* popup = Popup();
        // Refuses an empty name, any slash and a leading dot: "popup" is accepted, "a/b", "../x"
        // and ".x" are not.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) {
            *why = QStringLiteral("a shot needs a plain file name");
            return Outcome::kFail;
        }
        // Visibility alone is not enough: the pop-up must also be held open, or it could close
        // before the picture is taken.
        if (!popup || !popup->isVisible() || !m_holding) {
            *why = QStringLiteral("no alarm pop-up is shown (alarm-wait-popup first)");
            return Outcome::kFail;
        }
        const QImage picture = ProgramDriver::SeenPicture(popup);
        if (picture.isNull())
            return Outcome::kWait;
        return m_driver->SaveShot(QPixmap::fromImage(picture), name, why) ? Outcome::kDone : Outcome::kFail;
    }

    // Brings up the alarm page, selects the pushed alarm's channel in the tree, waits for the list
    // and reports the number of tiles and the first one. Each call goes through these stages again
    // and stops at the first that is not finished.
    Outcome Page(QString* why)
    {
        if (m_channel < 0) {
            *why = QStringLiteral("no alarm was pushed (alarm-wait-popup first)");
            return Outcome::kFail;
        }
        AlarmMessage* page = AlarmPage();
        const Outcome shown =
            driversteps::ShowMonitorView(MonitorPage(), Monitor::kAlarm, page, QStringLiteral("alarm"), why);
        if (shown != Outcome::kDone)
            return shown;
        AlarmMsgView* view = page->View();
        // The tree is clicked only if the page is on another channel. After a successful click,
        // later calls just wait for the view to change; a click that did not succeed leaves the
        // flag false and is tried again.
        if (view->GetCurrentChannel() != m_channel) {
            if (m_channelClicked)
                return Outcome::kWait;
            QAbstractItemView* tree = driversteps::TreeOf(page->LeftBar());
            if (!tree)
                return Outcome::kWait;
            const QModelIndex row = driversteps::FindChannel(
                tree->model(), [&](const QModelIndex& at) { return at.data(RoleId).toLongLong() == m_channel; });
            if (!row.isValid())
                return Outcome::kWait;  // the tree may still be filling
            m_channelClicked = driversteps::ClickRow(tree, row, false);
            return Outcome::kWait;
        }
        if (const Outcome answered = PageAnswered(view, why); answered != Outcome::kDone)
            return answered;
        const QList<AlarmMsgItem*> tiles = AlarmTiles(view);
        // State 3 passes with an empty list and is reported as 0 alarms. State 0 needs at least
        // one tile, so a page that is listed but not yet filled keeps waiting.
        if (view->ViewState() != 3 && (view->ViewState() != 0 || tiles.isEmpty()))
            return Outcome::kWait;
        QString first;
        if (!tiles.isEmpty()) {
            const AlarmMsgItem* tile = tiles.first();
            first = QStringLiteral(", first: \"%1 %2\" (alarm %3%4), %5")
                        .arg(tile->Title(), tile->Time(), tile->Key(),
                             tile->Key() == QString::number(m_alarmId) ? QStringLiteral(", the pushed one") : QString(),
                             tile->data(AlarmMsgItem::kReadRole).toBool() ? QStringLiteral("read")
                                                                          : QStringLiteral("unread"));
        }
        // Both texts go into one arg call, which replaces them in a single pass, so a channel name
        // containing "%3" is not taken for a placeholder.
        m_driver->Report(QStringLiteral("alarm page: %1 alarms of \"%2\"%3").arg(tiles.size()).arg(m_channelName, first));
        return Outcome::kDone;
    }

    // Works in two phases told apart by m_pressed: while it is empty the record button is looked
    // for and pressed, afterwards the player is watched until the record plays.
    Outcome Play(QString* why)
    {
        AlarmMessage* page = AlarmPage();
        if (!page || m_alarmId < 0) {
            *why = QStringLiteral("no alarm to play (alarm-wait-popup first)");
            return Outcome::kFail;
        }
        AlarmMsgView* view = page->View();
        if (m_pressed.isEmpty()) {
            m_video.Reset();
            // The pushed alarm's own record button: on its tile when the page lists it, else
            // on the pop-up that has been held open since it came.
            AlarmMsgItem* tile = view->isVisible() ? view->Tile(QString::number(m_alarmId)) : nullptr;
            MessageNotification* popup = Popup();
            auto* popupButton = popup ? popup->findChild<QPushButton*>(QStringLiteral("m_btnOpenAlarmRecord")) : nullptr;
            // If the press does not succeed, m_pressed stays empty and the next call looks for the
            // button again.
            if (tile) {
                if (!driversteps::PressTileRecordButton(view->Grid(), tile))
                    return Outcome::kWait;
                m_pressed = QStringLiteral("its tile");
            } else if (popup && popup->isVisible() && popup->CurrentMessage().iMsgId == m_alarmId && popupButton &&
                       popupButton->isVisible() && popupButton->isEnabled()) {
                // The pop-up's button is used only while it still shows the stored alarm id; with
                // another alarm in the pop-up, the click would open the wrong record.
                popupButton->click();
                m_pressed = QStringLiteral("the pop-up");
            } else {
                *why = QStringLiteral("neither the alarm page nor the pop-up shows the pushed alarm's record button");
                return Outcome::kFail;
            }
            // The hold ends only after a press, because until then the pop-up's button may still
            // be needed.
            if (popup && m_holding) {
                Hover(popup, false);
                m_holding = false;
            }
            return Outcome::kWait;
        }
        AlarmRecordPlayer* player = view->Player();
        SinglePlayerDlg* dialog = player ? player->Dialog() : nullptr;
        // Where the search stands now and then, for whoever reads along.
        if (!m_progressClock.isValid() || m_progressClock.elapsed() >= 10000) {
            // The clock is invalid before its first start, so one line is reported at once and the
            // next no sooner than 10000 ms later. State -1 in that line means there is no dialog.
            m_progressClock.start();
            m_driver->Report(QStringLiteral("alarm-play: pressed on %1; searching %2, player %3, state %4")
                                 .arg(m_pressed)
                                 .arg(player && player->IsBusy() ? 1 : 0)
                                 .arg(dialog && dialog->isVisible() ? QStringLiteral("shown") : QStringLiteral("not shown"))
                                 .arg(dialog ? dialog->GetVideoState() : -1));
        }
        QString record;
        const Outcome plays = driversteps::AlarmRecordPlays(player, &m_video, &record, why);
        if (plays != Outcome::kDone)
            return plays;
        m_driver->Report(QStringLiteral("alarm playing: alarm %1 by the record button of %2, %3, first picture after ms: "
                                        "%4, moving after ms: %5")
                             .arg(player->GetAlarmId(), m_pressed, record)
                             .arg(m_video.FirstPictureMs())
                             .arg(m_video.MovingMs()));
        return Outcome::kDone;
    }

    // ---- alarm-record, alarm-asks-password, alarm-unlock ----

    static AlarmRecordPlayer* ShownPlayer()
    {
        AlarmMessage* page = AlarmPage();
        AlarmRecordPlayer* player = page ? page->View()->Player() : nullptr;
        // Callers that get a player from here can use its dialog without testing it again; a
        // hidden dialog counts as no player.
        return player && player->Dialog()->isVisible() ? player : nullptr;
    }
    static SinglePlayerWindow* VideoArea(AlarmRecordPlayer* player)
    {
        return player->Dialog()->VideoWidget()->PlayWindow();
    }

    // Finds the channel by name, goes back day by day until alarms are listed, presses the first
    // tile's record button and waits for the player's dialog. It does not wait for the video,
    // whose outcome the following steps check.
    Outcome Record(const QString& channel, QString* why)
    {
        AlarmMessage* page = AlarmPage();
        const Outcome shown =
            driversteps::ShowMonitorView(MonitorPage(), Monitor::kAlarm, page, QStringLiteral("alarm"), why);
        if (shown != Outcome::kDone)
            return shown;
        AlarmMsgView* view = page->View();
        // Once a tile has been pressed only the dialog matters, so this comes before the tree and
        // list checks, which could otherwise press a second time.
        if (!m_recordPressed.isEmpty()) {
            if (!view->Player()->Dialog()->isVisible()) {
                *why = QStringLiteral("the alarm record player's dialog");
                return Outcome::kWait;
            }
            m_driver->Report(QStringLiteral("alarm-record: alarm %1 (\"%2\") of \"%3\" on %4")
                                 .arg(view->Player()->GetAlarmId(), m_recordPressed, channel,
                                      view->DateEdit()->GetDate().toString(Qt::ISODate)));
            // Cleared together so that the step can run again for another channel, with a new
            // click and the full number of days.
            m_recordPressed.clear();
            m_recordChannelClicked = false;
            m_recordDaysBack = 0;
            return Outcome::kDone;
        }
        QAbstractItemView* tree = driversteps::TreeOf(page->LeftBar());
        if (!tree)
            return Outcome::kWait;
        const QModelIndex row = driversteps::FindChannel(
            tree->model(), [&](const QModelIndex& at) { return at.data(RoleName).toString() == channel; });
        // The text is set along with kWait, so it names what is still awaited rather than a
        // failure.
        if (!row.isValid()) {
            *why = QStringLiteral("%1 in the alarm page's tree").arg(channel);
            return Outcome::kWait;  // the tree may still be filling
        }
        if (view->GetCurrentChannel() != row.data(RoleId).toLongLong()) {
            if (!m_recordChannelClicked)
                m_recordChannelClicked = driversteps::ClickRow(tree, row, false);
            return Outcome::kWait;
        }
        if (const Outcome answered = PageAnswered(view, why); answered != Outcome::kDone)
            return answered;
        const QList<AlarmMsgItem*> tiles = AlarmTiles(view);
        if (view->ViewState() == 3) {
            // Counts the empty days. With kAlarmDaysBack at 2, the first gives 1 and the second 2,
            // each moving one day back; the third gives 3 and fails. Three days are looked at,
            // hence the + 1 in the message.
            if (++m_recordDaysBack > kAlarmDaysBack) {
                *why = QStringLiteral("%1 has no alarms on the last %2 days").arg(channel).arg(kAlarmDaysBack + 1);
                return Outcome::kFail;
            }
            // The day before, as the calendar's confirmed day.
            view->DateEdit()->SetDate(view->DateEdit()->GetDate().addDays(-1));
            view->DateEdit()->OnCalendarDateTimeRangeChanged();
            return Outcome::kWait;
        }
        if (view->ViewState() != 0 || tiles.isEmpty())
            return Outcome::kWait;
        AlarmMsgItem* tile = tiles.first();
        if (!driversteps::PressTileRecordButton(view->Grid(), tile))
            return Outcome::kWait;
        // The space makes this text non-empty even if title and time are both empty, so it also
        // serves as the mark that the press was made.
        m_recordPressed = tile->Title() + QLatin1Char(' ') + tile->Time();
        return Outcome::kWait;
    }

    Outcome AsksPassword(QString* why)
    {
        AlarmRecordPlayer* player = ShownPlayer();
        if (!player) {
            *why = QStringLiteral("no alarm record player is shown (alarm-record first)");
            return Outcome::kFail;
        }
        const int state = player->Dialog()->GetVideoState();
        // Neither loading nor a running search is a final answer, so the state is judged only when
        // both are over.
        if (state == kStateLoading || player->IsBusy()) {
            *why = QStringLiteral("the player to leave its loading state");
            return Outcome::kWait;
        }
        SinglePlayerWindow* video = VideoArea(player);
        // Both are required: the state that asks for the password, and a picture shown in the
        // video area. Any other settled state fails with its number and text.
        if (state != kStateDevicePassword || !video->IsPictureShown()) {
            *why = QStringLiteral("the player shows state %1 (\"%2\") instead of asking for the device password")
                       .arg(state)
                       .arg(video->Text());
            return Outcome::kFail;
        }
        m_driver->Report(QStringLiteral("alarm record asks for the device password: \"%1\", %2")
                             .arg(video->Text(), player->IsCloud() ? QStringLiteral("cloud record")
                                                                   : QStringLiteral("device record")));
        return Outcome::kDone;
    }

    Outcome Unlock(const QString& file, QString* why)
    {
        AlarmRecordPlayer* player = ShownPlayer();
        if (!player) {
            *why = QStringLiteral("no alarm record player is shown (alarm-record first)");
            return Outcome::kFail;
        }
        // The prompt is handled first, over as many calls as it needs. The flag then keeps later
        // calls away from it, so they only watch whether the record plays.
        if (!m_unlockOpened) {
            const Outcome opened = m_unlock.Step(
                player->Dialog(), player->PasswordPrompt(), file, QStringLiteral("alarm-unlock"),
                QStringLiteral("the player does not ask for the device password (alarm-asks-password first)"),
                &m_unlockVideo, why);
            if (opened != Outcome::kDone)
                return opened;
            m_unlockOpened = true;
        }
        QString record;
        const Outcome plays = driversteps::AlarmRecordPlays(player, &m_unlockVideo, &record, why);
        if (plays != Outcome::kDone)
            return plays;
        // Resets the prompt handling and the flag, so that the next alarm-unlock starts at the
        // prompt again.
        m_unlock.Reset();
        m_unlockOpened = false;
        m_driver->Report(QStringLiteral("alarm unlocked: %1 plays, state %2").arg(record).arg(kStatePlaying));
        return Outcome::kDone;
    }

    ProgramDriver* m_driver;
    // alarm-record, alarm-unlock
    QString m_recordPressed;  // the pressed tile's title and time
    bool m_recordChannelClicked = false;
    int m_recordDaysBack = 0;
    driversteps::DevicePasswordUnlock m_unlock{this};
    bool m_unlockOpened = false;  // the prompt closed, the record opening with the password
    driversteps::MovingVideo m_unlockVideo;
    bool m_waitingSaid = false;
    // True from the Enter event sent to the pop-up until the matching Leave.
    bool m_holding = false;
    QElapsedTimer m_shownClock;
    // -1 until a pop-up was seen; alarm-play refuses to start on a negative id, as alarm-page does
    // on a negative channel.
    int64_t m_alarmId = -1;
    int64_t m_channel = -1;
    QString m_channelName;
    bool m_channelClicked = false;
    // Names the button that was pressed, for the reports; empty means that none was pressed yet.
    QString m_pressed;
    driversteps::MovingVideo m_video;
    QElapsedTimer m_progressClock;
};

}  // namespace

void AddAlarmSteps(ProgramDriver* driver)
{
    // The pointer need not be kept: the constructor registers the steps, and the driver deletes
    // the object as its child.
    new AlarmSteps(driver);
}
