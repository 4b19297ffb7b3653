/*
 * Registers the playback steps with the driver and carries them out on the client's live widgets,
 * by mouse events, button clicks and signals. A step looks at what the widgets show, acts at most
 * a little and returns kWait until the client has caught up; what it has already done is kept in
 * members, so the next entry goes on from there. Steps build on one another: playback-channel
 * lists the records that the tile, play and download steps need, and playback-play notes the
 * record's begin that playback-seek counts from. Results go out as lines through the driver's
 * Report, and a failure leaves its reason in *why.
 */
#include "PlaybackSteps.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QDate>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <cstdint>

#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/CenterTipWidget.h"
#include "Common/ProgressBar.h"
#include "Common/SinglePlayerDlg.h"
#include "Common/SinglePlayerWindow.h"
#include "Common/SingleVideoWidget.h"
#include "Common/Notify/MessageNotification.h"
#include "MainFrame/QGRTClientApp.h"
#include "MainFrame/MainFrame.h"
#include "Monitor/Monitor.h"
#include "Monitor/Playback/CloudRecordImageLoader.h"
#include "Monitor/Playback/PlayBackFunction.h"
#include "Monitor/Playback/PlayBackRecordView.h"
#include "Monitor/Playback/PlayBackView.h"
#include "Monitor/Playback/Playback.h"
#include "Monitor/Playback/PlaybackDateEditWidget.h"
#include "Monitor/Playback/RecordListRules.h"
#include "Monitor/Playback/VideoItem.h"
#include "Monitor/RealMonitor/RtspPasswordVerifyDlg.h"
#include "DevicePasswordUnlock.h"
#include "ProgramDriver.h"
#include "StepSupport.h"

namespace {

using Outcome = ProgramDriver::Outcome;

// How many days the channel step goes back for a day with records.
constexpr int kDaysBack = 8;
// A picture counts as a thumbnail when this share of its samples is clearly away from grey.
constexpr double kPictureShare = 0.2;
// The player's states: playing, loading, asking for the device password.
constexpr int kStatePlaying = 1;
constexpr int kStateLoading = 2;
constexpr int kStateDevicePassword = 14;
// Player states that end a play: failed (4), device failures (12, 14, 17), key refused (13).
bool PlayFailed(int state)
{
    // State 14 is also kStateDevicePassword, so a caller that accepts a password question has to
    // test for it before asking here, as PlayerOutcome does. Play makes no such test and takes the
    // question as a failed play.
    return state == 4 || state == 12 || state == 13 || state == 14 || state == 17;
}

// Keeps the progress of all playback steps between entries. An empty key, a false flag or -1 means
// the step has not acted yet. Most of these marks stay set once the step has acted, so a later
// entry looks at the result and does not click again; m_nextFrom and m_unlock are cleared on
// success, which lets playback-play-next and playback-unlock run again.
class PlaybackSteps : public QObject {
public:
    // The driver becomes the QObject parent and so deletes this object. The step functions below
    // capture `this`, which ties their use to that same lifetime.
    explicit PlaybackSteps(ProgramDriver* driver) : QObject(driver), m_driver(driver)
    {
        driver->AddStep("playback", [this](const QString&, QString* why) { return Open(why); });
        driver->AddStep("playback-channel", [this](const QString& name, QString* why) { return Channel(name, why); });
        // "playback-tiles:unlocked" also waits until no tile in view is locked (a key typed for the
        // channel reaches the tiles' pictures one by one).
        driver->AddStep("playback-tiles",
                        [this](const QString& what, QString* why) { return Tiles(what == "unlocked", why); });
        driver->AddStep("playback-play", [this](const QString&, QString* why) { return Play(why); });
        driver->AddStep("playback-play-asks-password",
                        [this](const QString&, QString* why) { return PlayAsksPassword(why); });
        driver->AddStep("playback-unlock", [this](const QString& file, QString* why) { return Unlock(file, why); });
        driver->AddStep("playback-play-next", [this](const QString&, QString* why) { return PlayNext(why); });
        driver->AddStep("playback-seek", [this](const QString& seconds, QString* why) { return Seek(seconds, why); });
        driver->AddStep("playback-download", [this](const QString&, QString* why) { return Download(why); });
        driver->AddStep("playback-download-refused",
                        [this](const QString&, QString* why) { return DownloadRefused(why); });
        driver->AddStep("playback-download-runs-out",
                        [this](const QString&, QString* why) { return DownloadRunsOut(why); });
        driver->AddStep("playback-download-folder-gone",
                        [this](const QString&, QString* why) { return DownloadFolderGone(why); });
    }

private:
    static Monitor* MonitorPage() { return driversteps::ShownMonitor(); }
    static Playback* Page()
    {
        Monitor* monitor = MonitorPage();
        // A dynamic_cast, so a page of another class gives null just as a missing monitor does,
        // and callers have one pointer to test.
        return monitor ? dynamic_cast<Playback*>(monitor->GetPlayback()) : nullptr;
    }
    static PlayBackView* FileList()
    {
        Playback* page = Page();
        return page ? page->FileView() : nullptr;
    }
    // The cloud tiles, in the grid's order.
    static QList<VideoItem*> CloudTiles(const PlayBackView* view)
    {
        QList<VideoItem*> tiles;
        // The scene may hold items that are not tiles; the cast leaves them out, so an index in
        // the result need not be an index in ItemList().
        for (QGraphicsItem* item : view->CloudView()->ItemList()) {
            if (auto* tile = dynamic_cast<VideoItem*>(item))
                tiles.append(tile);
        }
        return tiles;
    }
    // The tile's place in the grid's viewport; empty when it is not in view.
    static QRect InView(const PlayBackRecordView* grid, const QGraphicsItem* tile)
    {
        // The whole tile has to lie inside the viewport. With a viewport 600 pixels high, a tile
        // from 500 to 650 is cut off at the bottom and gives the empty rectangle, so it is neither
        // clicked nor counted.
        const QRect rect = grid->mapFromScene(tile->sceneBoundingRect()).boundingRect();
        return grid->viewport()->rect().contains(rect) ? rect : QRect();
    }

    // The first cloud tile, scrolled into view, and its place in the grid's viewport; null
    // while there is none or it is not in view yet.
    static VideoItem* FirstTile(const PlayBackView* view, QRect* place)
    {
        const QList<VideoItem*> tiles = CloudTiles(view);
        if (tiles.isEmpty())
            return nullptr;
        // Scrolls to the top before measuring, since the tile's place in the viewport depends on
        // the scroll position. If the tile is still not wholly visible the result is null, and the
        // caller tries again on its next entry.
        view->CloudView()->verticalScrollBar()->setValue(0);
        *place = InView(view->CloudView(), tiles.first());
        return place->isEmpty() ? nullptr : tiles.first();
    }

    // The record list while it lists cloud records (and, with `shown`, is shown); null with *why
    // set otherwise.
    static PlayBackView* CloudList(bool shown, QString* why)
    {
        PlayBackView* view = FileList();
        // The tile and play steps pass `shown` as true because they work on what is visible. The
        // download steps pass false and accept a list whose view is not visible at the moment.
        if (!view || (shown && !view->isVisible()) || view->CloudRecords().isEmpty()) {
            *why = QStringLiteral("no cloud records listed (playback-channel first)");
            return nullptr;
        }
        return view;
    }

    // The page may still be null when it is handed to ShowMonitorView; it is dereferenced only
    // after kDone, so that call must not answer kDone without a page.
    Outcome Open(QString* why)
    {
        Playback* page = Page();
        const Outcome shown =
            driversteps::ShowMonitorView(MonitorPage(), Monitor::kPlayback, page, QStringLiteral("playback"), why);
        if (shown != Outcome::kDone)
            return shown;
        QAbstractItemView* tree = driversteps::TreeOf(page->LeftBar());
        // An empty list also covers a missing tree, for which a null model is passed. Both count
        // as still loading, so the step waits and does not fail.
        const QStringList departments = ProgramDriver::DepartmentsOf(tree ? tree->model() : nullptr);
        if (departments.isEmpty())
            return Outcome::kWait;
        m_driver->Report(QStringLiteral("playback tree: ") + departments.join(QStringLiteral(", ")));
        return Outcome::kDone;
    }

    // Works in two phases. While m_channel is negative it finds and clicks the channel in the tree
    // and notes the day the date widget shows. After that it waits for the list to answer for that
    // channel and day, and goes back one day at a time while the answer is empty.
    Outcome Channel(const QString& name, QString* why)
    {
        Playback* page = Page();
        PlayBackView* view = FileList();
        if (!page || !view || !page->isVisible()) {
            *why = QStringLiteral("the playback page is not shown (playback first)");
            return Outcome::kFail;
        }
        if (m_channel < 0) {
            QAbstractItemView* tree = driversteps::TreeOf(page->LeftBar());
            if (!tree)
                return Outcome::kWait;
            const QModelIndex row = driversteps::FindChannel(
                tree->model(), [&](const QModelIndex& at) { return at.data(RoleName).toString() == name; });
            if (!row.isValid()) {
                *why = QStringLiteral("\"%1\" in the playback tree").arg(name);
                return Outcome::kWait;  // the tree may still be filling
            }
            // When the click does not succeed no member has been changed, so the next entry
            // searches the tree again with a fresh index.
            if (!driversteps::ClickRow(tree, row, true))
                return Outcome::kWait;
            // Setting the id ends the first phase. The day is read at the same moment, so the
            // search for records starts from the date the page already shows.
            m_channel = row.data(RoleId).toLongLong();
            m_day = view->DateWidget()->GetDate();
            m_daysBack = 0;
            return Outcome::kWait;
        }
        // The list answers for the channel and day asked, once its page has come.
        const RecordQuery_t& query = view->LastCloudQuery();
        // The query is compared as well as the pending flag, because right after the click the
        // view can still hold the previous channel's or day's query, whose records must not be
        // taken for this answer. The day matches on the first eight characters of the begin time:
        // year, month and day without separators.
        if (query.iChannelId != m_channel || !query.strBeginTime.startsWith(m_day.toString(QStringLiteral("yyyyMMdd"))) ||
            view->IsPageRequestPending(true))
            return Outcome::kWait;
        if (view->CloudRecords().isEmpty()) {
            // Has to come before the step to an earlier day: with the network tip showing, an
            // empty list says nothing about the day, and going back would end in a wrong "no cloud
            // records".
            if (view->CloudTip()->isVisible() && view->CloudTip()->GetTipType() == PlayBackView::kTipNetwork) {
                *why = QStringLiteral("the record list shows its network tip");
                return Outcome::kFail;
            }
            // With kDaysBack at 8 the search covers the first day D and then D-1 to D-8. The ninth
            // empty answer, the one for D-8, raises the count to 9 and fails the step.
            if (++m_daysBack > kDaysBack) {
                *why = QStringLiteral("%1 has no cloud records on the last %2 days").arg(name).arg(kDaysBack);
                return Outcome::kFail;
            }
            // The day before, as the calendar's confirmed day.
            m_day = m_day.addDays(-1);
            // m_day has moved already, so the query test above holds the step back until the view
            // has asked for the new day. The handler is called directly because no person confirms
            // the calendar here.
            view->DateWidget()->SetDate(m_day);
            view->DateWidget()->OnCalendarDateTimeRangeChanged();
            return Outcome::kWait;
        }
        m_driver->Report(QStringLiteral("playback records: %1 on %2 for %3%4")
                             .arg(view->CloudRecords().size())
                             .arg(m_day.toString(Qt::ISODate), view->ChannelLabel()->toolTip(),
                                  view->IsCloudListComplete() ? QString() : QStringLiteral(" (more to page in)")));
        return Outcome::kDone;
    }

    // Judges only the tiles that lie wholly in the viewport and does not scroll. It compares three
    // counts: tiles in view, those among them marked as locked, and those whose thumbnail is
    // really painted.
    Outcome Tiles(bool unlocked, QString* why)
    {
        PlayBackView* view = CloudList(true, why);
        if (!view)
            return Outcome::kFail;
        PlayBackRecordView* grid = view->CloudView();
        const QList<VideoItem*> tiles = CloudTiles(view);
        CloudRecordImageLoader* loader = CloudRecordImageLoader::GetInstance();
        // One picture of the viewport is taken before the loop, so all tiles are judged at the
        // same moment; each tile's part is then cut out by its viewport rectangle.
        const QImage seen = ProgramDriver::SeenPicture(grid->viewport());
        int inView = 0;
        int pictures = 0;
        int locked = 0;
        for (VideoItem* tile : tiles) {
            const QRect rect = InView(grid, tile);
            if (rect.isEmpty())
                continue;
            ++inView;
            locked += tile->data(PlayBackView::kRoleLocked).toBool() ? 1 : 0;
            // Loaded, and what the grid shows there (the thumbnail's middle) is a picture.
            const QRect middle(rect.center() - QPoint(rect.width() / 4, rect.height() / 4), rect.size() / 2);
            // Both tests are needed: the loader can have the image before the grid has painted it,
            // and a coloured area alone does not prove that this tile's image has come. The
            // sampled part has half the tile's width and height: for a tile of 160 by 120 at the
            // origin it starts at (39, 29) and measures 80 by 60.
            if (loader->IsImageLoaded(tile->data(PlayBackView::kRoleThumbUrl).toString()) &&
                ProgramDriver::ColouredShareOf(seen.copy(middle)) >= kPictureShare)
                ++pictures;
        }
        if (inView == 0)
            return Outcome::kWait;
        // With every tile in view locked there is no thumbnail to wait for, so the plain step
        // fails at once. The "unlocked" form goes on waiting, as the locks are expected to go.
        if (locked == inView && !unlocked) {
            *why = QStringLiteral("the %1 tiles in view are locked: the channel's records need its key").arg(inView);
            return Outcome::kFail;
        }
        // Locked tiles are not expected to show a picture. With 12 in view and 3 locked, 9
        // pictures are enough for the plain step; the "unlocked" form needs the 3 locks gone
        // first, and then 12 pictures.
        if (pictures < inView - locked || (unlocked && locked > 0))
            return Outcome::kWait;
        m_driver->Report(QStringLiteral("playback tiles: %1, in view %2, with pictures %3, locked %4")
                             .arg(tiles.size())
                             .arg(inView)
                             .arg(pictures)
                             .arg(locked));
        return Outcome::kDone;
    }

    // Opens the first tile on an early entry and then watches the player. A password question ends
    // this step as a failure; playback-play-asks-password is the step that accepts one.
    Outcome Play(QString* why)
    {
        PlayBackView* view = nullptr;
        if (const Outcome opened = FirstTileOpened(&view, why); opened != Outcome::kDone)
            return opened;
        SinglePlayerDlg* dialog = view->PlayerDialog();
        if (!dialog || !dialog->isVisible())
            return Outcome::kWait;
        if (PlayFailed(dialog->GetVideoState())) {
            *why = QStringLiteral("the record did not play (player state %1)").arg(dialog->GetVideoState());
            return Outcome::kFail;
        }
        // The playing state alone is not enough: m_video must also confirm the picture, and it
        // supplies the two times reported below.
        if (dialog->GetVideoState() != 1 || !m_video.Check(dialog->VideoWidget()))
            return Outcome::kWait;
        const ZRLogic::CloudRecordInfo_t* record = view->FindCloudRecord(view->CurrentKey());
        if (!record) {
            *why = QStringLiteral("the player plays no listed record");
            return Outcome::kFail;
        }
        // These times are kept for playback-seek, which refuses to start while m_begin is negative
        // and adds its seconds to it.
        m_begin = RecordListRules::ParseTime(record->strBeginTime);
        m_end = RecordListRules::ParseTime(record->strEndTime);
        m_driver->Report(QStringLiteral("playback playing record %1 from %2 to %3 (%4 to %5), first picture after ms: "
                                        "%6, moving after ms: %7")
                             .arg(view->CurrentKey())
                             .arg(m_begin)
                             .arg(m_end)
                             .arg(QString::fromStdString(record->strBeginTime), QString::fromStdString(record->strEndTime))
                             .arg(m_video.FirstPictureMs())
                             .arg(m_video.MovingMs()));
        return Outcome::kDone;
    }

    // Double-clicks the first cloud tile as a person does (away from its play button in the
    // middle); false while it is not in view.
    bool OpenFirstTile(PlayBackView* view)
    {
        PlayBackRecordView* grid = view->CloudView();
        QRect rect;
        VideoItem* first = FirstTile(view, &rect);
        if (!first)
            return false;
        // Twelve pixels in from the top left corner is still on the tile but well away from its
        // middle, where the play button would take the click.
        const QPoint at = rect.topLeft() + QPoint(12, 12);
        QCursor::setPos(grid->viewport()->mapToGlobal(at));
        // The key is noted and m_video reset before the events are sent, because sending them may
        // already open the player, and what was seen of an earlier record must not count for this
        // one.
        m_playedKey = first->Key();
        m_video.Reset();
        ProgramDriver::SendLeftMouse(grid->viewport(), QEvent::MouseButtonDblClick, at);
        // In Qt the double-click event stands in for the second press, so a release has to follow
        // to complete the gesture.
        ProgramDriver::SendLeftMouse(grid->viewport(), QEvent::MouseButtonRelease, at);
        return true;
    }

    // The shown record list once its first cloud tile has been opened in the player: kDone with
    // *view, kWait while the tile is being opened, kFail with *why when no cloud records are
    // listed.
    Outcome FirstTileOpened(PlayBackView** view, QString* why)
    {
        *view = CloudList(true, why);
        if (!*view)
            return Outcome::kFail;
        // m_playedKey tells whether the tile has been double-clicked. The result of OpenFirstTile
        // can be ignored: when the tile was not in view the key stays empty and the next entry
        // tries again. The mark is shared, so playback-play after playback-play-asks-password goes
        // on with the player already open and sends no second double-click.
        if (m_playedKey.isEmpty()) {
            OpenFirstTile(*view);
            return Outcome::kWait;
        }
        return Outcome::kDone;
    }

    // Where the player dialog stands once a record is opened: kDone with *asks set when it asks
    // for the device password (its text in *text), or with *asks clear when the record plays
    // moving video; kFail when it cannot play; kWait until one of those.
    Outcome PlayerOutcome(PlayBackView* view, bool* asks, QString* text, QString* why)
    {
        SinglePlayerDlg* dialog = view->PlayerDialog();
        if (!dialog || !dialog->isVisible())
            return Outcome::kWait;
        const int state = dialog->GetVideoState();
        SinglePlayerWindow* video = dialog->VideoWidget()->PlayWindow();
        // Tested before PlayFailed, which counts this state among the failures; in the other order
        // a password question could not be reported as one.
        if (state == kStateDevicePassword && video->IsPictureShown()) {
            *asks = true;
            *text = video->Text();
            return Outcome::kDone;
        }
        if (PlayFailed(state)) {
            *why = QStringLiteral("the record did not play (player state %1, \"%2\")").arg(state).arg(video->Text());
            return Outcome::kFail;
        }
        // Loading and other passing states end up here and wait, as does a player that says it
        // plays but whose video m_video has not confirmed yet.
        if (state != kStatePlaying || !m_video.Check(dialog->VideoWidget()))
            return Outcome::kWait;
        *asks = false;
        return Outcome::kDone;
    }

    // Once the player stands (PlayerOutcome): reports whether the record it opened (`what`, then
    // its key, in the line) asks for the device password or plays without asking.
    Outcome ReportAsks(PlayBackView* view, const QString& what, QString* why)
    {
        bool asks = false;
        QString text;
        const Outcome outcome = PlayerOutcome(view, &asks, &text, why);
        if (outcome != Outcome::kDone)
            return outcome;
        // The texts go in through one arg() call, which fills all places in a single pass. Chained
        // calls would treat a percent sign with a digit inside the player's text as another place
        // to fill.
        m_driver->Report(asks ? QStringLiteral("%1 %2 asks for the device password: \"%3\"")
                                    .arg(what, view->CurrentKey(), text)
                              : QStringLiteral("%1 %2 plays without asking").arg(what, view->CurrentKey()));
        return Outcome::kDone;
    }

    // Opens the first cloud tile and reports whether the player asks for the device password
    // (or plays at once).
    Outcome PlayAsksPassword(QString* why)
    {
        PlayBackView* view = nullptr;
        if (const Outcome opened = FirstTileOpened(&view, why); opened != Outcome::kDone)
            return opened;
        return ReportAsks(view, QStringLiteral("playback record"), why);
    }

    // With the player asking for the device password: clicks its picture, types the password
    // read from `file` in the prompt and confirms it; done once the record plays.
    Outcome Unlock(const QString& file, QString* why)
    {
        // Relies on a player that an earlier step left open; this step does not open a record
        // itself. It has two stages, the password prompt driven by m_unlock and then the wait for
        // the record to play, and both can take several entries.
        PlayBackView* view = FileList();
        SinglePlayerDlg* dialog = view ? view->PlayerDialog() : nullptr;
        if (!dialog || !dialog->isVisible()) {
            *why = QStringLiteral("no player is shown (playback-play-asks-password first)");
            return Outcome::kFail;
        }
        const Outcome opened = m_unlock.Step(dialog, view->PasswordDialog(), file, QStringLiteral("playback-unlock"),
                                             QStringLiteral("the player does not ask for the device password"),
                                             &m_video, why);
        if (opened != Outcome::kDone)
            return opened;
        bool asks = false;
        QString text;
        const Outcome outcome = PlayerOutcome(view, &asks, &text, why);
        if (outcome != Outcome::kDone)
            return outcome;
        // Reset only at the end: while the player is still loading after the password, each entry
        // passes through Step again, and it must remember that the prompt is dealt with. A later
        // playback-unlock then starts afresh.
        m_unlock.Reset();
        m_driver->Report(QStringLiteral("playback unlocked: record %1 plays").arg(view->CurrentKey()));
        return Outcome::kDone;
    }

    // The player's next button: reports whether the next record plays at once or asks for the
    // device password.
    Outcome PlayNext(QString* why)
    {
        PlayBackView* view = FileList();
        SinglePlayerDlg* dialog = view ? view->PlayerDialog() : nullptr;
        if (!dialog || !dialog->isVisible()) {
            *why = QStringLiteral("no player is shown (play a record first)");
            return Outcome::kFail;
        }
        // An empty m_nextFrom means the button has not been pressed yet. While the button is
        // disabled the step waits and puts what it is waiting for in *why.
        if (m_nextFrom.isEmpty()) {
            if (!dialog->NextButton()->isEnabled()) {
                *why = QStringLiteral("the player's next button to be enabled");
                return Outcome::kWait;
            }
            // The current key is noted before the click, as it is the one means of telling later
            // that the player has moved on.
            m_nextFrom = view->CurrentKey();
            m_video.Reset();
            // The click runs from the event loop after this step has returned, so whatever it sets
            // off does not run inside the step. The QPointer turns null if the button is deleted
            // in the meantime, and the click is then left out.
            QPointer<QPushButton> next(dialog->NextButton());
            QTimer::singleShot(0, this, [next] {
                if (next)
                    next->click();
            });
            return Outcome::kWait;
        }
        // Until the key has changed and loading is over, the player's state may still belong to
        // the record being left, and its playing picture would be reported as the next one's.
        if (view->CurrentKey() == m_nextFrom || dialog->GetVideoState() == kStateLoading)
            return Outcome::kWait;
        const Outcome reported = ReportAsks(view, QStringLiteral("playback next record"), why);
        if (reported != Outcome::kDone)
            return reported;
        m_nextFrom.clear();
        return Outcome::kDone;
    }

    // The argument is an offset from the beginning of the record, not from the place now playing.
    // The first entry sends the seek; later entries wait for a player time that reaches the
    // target.
    Outcome Seek(const QString& argument, QString* why)
    {
        PlayBackView* view = FileList();
        SinglePlayerDlg* dialog = view ? view->PlayerDialog() : nullptr;
        bool number = false;
        // toInt clears `number` for empty text, text that is no number and values too large for an
        // int, so these are refused together with negative offsets.
        const int seconds = argument.toInt(&number);
        if (!number || seconds < 0) {
            *why = QStringLiteral("playback-seek needs a number of seconds");
            return Outcome::kFail;
        }
        if (!dialog || !dialog->isVisible() || m_begin < 0) {
            *why = QStringLiteral("no record plays (playback-play first)");
            return Outcome::kFail;
        }
        if (!m_seekAsked) {
            auto* bar = dialog->findChild<ProgressBar*>();
            if (!bar) {
                *why = QStringLiteral("the player has no progress bar");
                return Outcome::kFail;
            }
            m_seekAsked = true;
            m_reported = -1;
            // With a record that begins at 1000 and an argument of 30 the target is 1030. A player
            // time of 1029 is passed over, while a first later time of 1031 is taken and reported
            // as an offset of 31 s.
            m_seekTarget = m_begin + seconds;
            m_seekClock.start();
            // Every time the player reports from now on; the first at or past the place is it.
            connect(view->Engine(), &PlayBackFunction::SignalPlayerTime, this, [this](int playId, qint64 time) {
                // The connection outlives the seek, so the test for a negative m_reported is what
                // keeps the first matching time from being overwritten by those that follow. Times
                // of other plays on the same engine are left out by their id.
                if (playId == PlayBackView::kPlayId && m_reported < 0 && time >= m_seekTarget) {
                    m_reported = time;
                    m_reportedAfterMs = m_seekClock.elapsed();
                }
            });
            // Comes last because directly connected slots run inside the emit: the target, the
            // clock and the listener have to be in place by then.
            emit bar->SignalSeek(seconds);  // what a click on the bar at that place sends
            return Outcome::kWait;
        }
        if (PlayFailed(dialog->GetVideoState())) {
            *why = QStringLiteral("the player stopped after the seek (state %1)").arg(dialog->GetVideoState());
            return Outcome::kFail;
        }
        if (m_reported < 0)
            return Outcome::kWait;
        m_driver->Report(QStringLiteral("playback seek: player time %1, record begin %2, offset %3 s, after ms: %4")
                             .arg(m_reported)
                             .arg(m_begin)
                             .arg(m_reported - m_begin)
                             .arg(m_reportedAfterMs));
        return Outcome::kDone;
    }

    static MessageNotification* Notices()
    {
        return dynamic_cast<MessageNotification*>(theClientApp.m_pMessageNotification);
    }
    // The notification pop-up shows `text`.
    static bool NoticeShown(const QString& text)
    {
        MessageNotification* popup = Notices();
        // The text must match exactly, and the pop-up must be visible, so a message it still holds
        // while hidden does not count.
        return popup && popup->isVisible() && popup->CurrentMessage().strText == text;
    }

    // The player closed and the first tile selected (a press away from its play button); false
    // while that is under way. *key: the tile's key.
    static bool FirstTileSelected(PlayBackView* view, QString* key)
    {
        // Does one thing per call, closing the player or pressing the tile, and then returns
        // false, so the effect is checked on the next entry and not assumed.
        SinglePlayerDlg* dialog = view->PlayerDialog();
        if (dialog && dialog->isVisible()) {
            if (auto* close = dialog->findChild<QPushButton*>(QStringLiteral("btnClose")))
                close->click();
            return false;
        }
        PlayBackRecordView* grid = view->CloudView();
        QRect rect;
        VideoItem* first = FirstTile(view, &rect);
        if (!first)
            return false;
        if (!first->isSelected()) {
            const QPoint at = rect.topLeft() + QPoint(12, 12);
            QCursor::setPos(grid->viewport()->mapToGlobal(at));
            ProgramDriver::SendLeftMouse(grid->viewport(), QEvent::MouseButtonPress, at);
            ProgramDriver::SendLeftMouse(grid->viewport(), QEvent::MouseButtonRelease, at);
            return false;
        }
        *key = first->Key();
        // Selection alone is not enough: the caller clicks the download button next, and
        // QAbstractButton::click() does nothing on a disabled button. *key is filled in even when
        // the result is false, so it counts only with true.
        return view->DownloadButton()->isEnabled();
    }

    // A download asked for with too little free space: no question, nothing started, the notice.
    Outcome DownloadRefused(QString* why)
    {
        // Needs the disk to be short of space beforehand; the step does not bring that about. It
        // clicks once and then waits for the notice.
        PlayBackView* view = CloudList(false, why);
        if (!view)
            return Outcome::kFail;
        if (!m_refusalAsked) {
            QString key;
            if (!FirstTileSelected(view, &key))
                return Outcome::kWait;
            m_refusalAsked = true;
            // Must exist before the click, since click() runs the connected slots, and any modal
            // question they open, before it returns. The other download steps depend on the same
            // order.
            driversteps::AcceptMessageBoxes person([this](const QString& line) { m_driver->Report(line); });
            view->DownloadButton()->click();
            // Here an accepted question is itself the failure: the refusal has to come before the
            // person is asked, so the count must be zero right after the click.
            if (person.Accepted() != 0 || view->IsDownloading()) {
                *why = QStringLiteral("the download went ahead (asked %1, downloading %2)")
                           .arg(person.Accepted())
                           .arg(view->IsDownloading());
                return Outcome::kFail;
            }
            return Outcome::kWait;
        }
        if (!NoticeShown(DiskFullText()))
            return Outcome::kWait;
        m_driver->Report(QStringLiteral("playback download refused: notice \"%1\", downloading %2")
                             .arg(Notices()->CurrentMessage().strText)
                             .arg(view->IsDownloading()));
        return Outcome::kDone;
    }

    // A download that runs out of space: it started, and ends with its tile as before, no file
    // and the notice.
    Outcome DownloadRunsOut(QString* why)
    {
        // The first part starts the download and notes what is needed to judge its end; later
        // entries follow the tile by its key. A normal finish and the failed state both count as
        // the wrong ending here.
        PlayBackView* view = CloudList(false, why);
        if (!view)
            return Outcome::kFail;
        if (m_outKey.isEmpty()) {
            QString key;
            if (!FirstTileSelected(view, &key))
                return Outcome::kWait;
            driversteps::AcceptMessageBoxes person([this](const QString& line) { m_driver->Report(line); });
            view->DownloadButton()->click();
            // The tile is looked up again by key after the click instead of using an earlier
            // pointer, and the same is done on later entries.
            VideoItem* tile = view->CloudTile(key);
            if (person.Accepted() == 0 || !tile || tile->DownloadState() != VideoItem::kDownloading) {
                *why = QStringLiteral("the download did not start");
                return Outcome::kFail;
            }
            m_outKey = key;
            // The pop-up's count at the start of the download. If it had taken 3 messages by then,
            // the notice counts only once the total is 4 or more.
            m_outNotices = Notices() ? Notices()->MessagesTaken() : 0;
            m_outPath = tile->data(PlayBackView::kRoleDownloadPath).toString();
            return Outcome::kWait;
        }
        VideoItem* tile = view->CloudTile(m_outKey);
        if (!tile) {
            *why = QStringLiteral("the downloading tile left the list");
            return Outcome::kFail;
        }
        const int state = tile->DownloadState();
        if (state == VideoItem::kFinished || state == VideoItem::kFailed) {
            *why = QStringLiteral("the download ended with tile state %1, not out of space").arg(state);
            return Outcome::kFail;
        }
        // A sample taken while the tile is still downloading, so the reported figure is the last
        // one seen on an entry and can lie below what was received in the end.
        if (state == VideoItem::kDownloading)
            m_outBytes = tile->ReceivedBytes();
        // Three things must come together: the download is over, the pop-up has taken a new
        // message, and that message is the disk notice. Without the count, the same notice left
        // showing by playback-download-refused would pass for this one.
        if (view->IsDownloading() || !Notices() || Notices()->MessagesTaken() <= m_outNotices ||
            !NoticeShown(DiskFullText()))
            return Outcome::kWait;
        // "File left" looks for both the final name and the name with ".part", and prints 1 if
        // either exists, otherwise 0.
        m_driver->Report(QStringLiteral("playback download ran out of space: after %1 bytes, tile state %2, "
                                        "file left %3, notice \"%4\"")
                             .arg(m_outBytes)
                             .arg(state)
                             .arg(QFileInfo::exists(m_outPath) || QFileInfo::exists(m_outPath + QStringLiteral(".part")))
                             .arg(Notices()->CurrentMessage().strText));
        return Outcome::kDone;
    }

    // A download whose folder goes away while it writes: it started, and ends.
    Outcome DownloadFolderGone(QString* why)
    {
        // The folder has to be removed from outside while this step waits. The step does not judge
        // the ending; it reports the tile's state and what is left on disk.
        PlayBackView* view = CloudList(false, why);
        if (!view)
            return Outcome::kFail;
        if (m_goneKey.isEmpty()) {
            QString key;
            if (!FirstTileSelected(view, &key))
                return Outcome::kWait;
            // Every byte the download reports, counted as the view hears it (before its state).
            connect(view->Engine(), &PlayBackFunction::SignalDownloadCloudRecordData, this,
                    [this, key](int64_t recordId, int bytes) {
                        // The signal carries a number and the tile a text key, so the id is
                        // compared in decimal: 42 matches "42". The listener is connected before
                        // the click, so the first bytes are counted too.
                        if (QString::number(static_cast<qlonglong>(recordId)) == key)
                            m_goneBytes += bytes;
                    });
            driversteps::AcceptMessageBoxes person([this](const QString& line) { m_driver->Report(line); });
            view->DownloadButton()->click();
            VideoItem* tile = view->CloudTile(key);
            if (person.Accepted() == 0 || !tile || tile->DownloadState() != VideoItem::kDownloading) {
                *why = QStringLiteral("the download did not start");
                return Outcome::kFail;
            }
            m_goneKey = key;
            m_gonePath = tile->data(PlayBackView::kRoleDownloadPath).toString();
            return Outcome::kWait;
        }
        VideoItem* tile = view->CloudTile(m_goneKey);
        if (!tile) {
            *why = QStringLiteral("the downloading tile left the list");
            return Outcome::kFail;
        }
        const int state = tile->DownloadState();
        // A queued tile counts as still under way, so a download put back in the queue does not
        // end the step. Other states end it, whether they mean success or failure.
        if (view->IsDownloading() || state == VideoItem::kDownloading || state == VideoItem::kQueued)
            return Outcome::kWait;
        // The folder is the path part of the download's name: for "/a/b/c.mp4" it is "/a/b".
        m_driver->Report(QStringLiteral("playback download with its folder gone: after %1 bytes, tile state %2, "
                                        "file left %3, folder left %4")
                             .arg(m_goneBytes)
                             .arg(state)
                             .arg(QFileInfo::exists(m_gonePath) || QFileInfo::exists(m_gonePath + QStringLiteral(".part")))
                             .arg(QFileInfo::exists(QFileInfo(m_gonePath).path())));
        return Outcome::kDone;
    }

    // Compared for equality with the pop-up's message, so it must stay identical to the client's
    // wording, punctuation included; otherwise the two disk space steps wait without end.
    static QString DiskFullText() { return QStringLiteral("The disk is insufficient, you need to free space!"); }

    // Passes through three stages over several entries: the player closed, the tile selected and
    // its download confirmed, then the tile followed until the video and its picture are both on
    // disk.
    Outcome Download(QString* why)
    {
        PlayBackView* view = CloudList(false, why);
        if (!view)
            return Outcome::kFail;
        // The player is closed first, as its close button does: the list is behind it.
        SinglePlayerDlg* dialog = view->PlayerDialog();
        if (dialog && dialog->isVisible()) {
            if (auto* close = dialog->findChild<QPushButton*>(QStringLiteral("btnClose")))
                close->click();
            return Outcome::kWait;
        }
        if (m_downloadKey.isEmpty()) {
            QString key;
            if (!FirstTileSelected(view, &key))
                return Outcome::kWait;
            // Set before the click, so the download is asked for once and later entries go
            // straight to following this tile.
            m_downloadKey = key;
            driversteps::AcceptMessageBoxes person([this](const QString& line) { m_driver->Report(line); });
            view->DownloadButton()->click();
            // Opposite to the refused download: here a question must have been asked and accepted
            // during the click.
            if (person.Accepted() == 0) {
                *why = QStringLiteral("the download asked for no confirmation");
                return Outcome::kFail;
            }
            return Outcome::kWait;
        }
        VideoItem* tile = view->CloudTile(m_downloadKey);
        if (!tile) {
            *why = QStringLiteral("the downloading tile left the list");
            return Outcome::kFail;
        }
        const int state = tile->DownloadState();
        // These states are taken as final, so waiting longer would not help. States not named
        // here, apart from finished, count as progress.
        if (state == VideoItem::kFailed || state == VideoItem::kKeyRefused || state == VideoItem::kLockedNotStarted ||
            state == VideoItem::kNoDownload) {
            *why = QStringLiteral("the download did not finish (tile state %1)").arg(state);
            return Outcome::kFail;
        }
        if (state != VideoItem::kFinished) {
            // Progress now and then, for whoever reads along.
            if (!m_progressClock.isValid() || m_progressClock.elapsed() >= 10000) {
                // The clock is invalid until it is first started, so the first line comes at once;
                // after that at least 10000 ms lie between two lines, however often the step is
                // entered.
                m_progressClock.start();
                m_driver->Report(QStringLiteral("playback download: tile state %1, %2 bytes received")
                                     .arg(state)
                                     .arg(tile->ReceivedBytes()));
            }
            return Outcome::kWait;
        }
        const QString video = tile->data(PlayBackView::kRoleDownloadPath).toString();
        const QString picture = RecordListRules::ThumbnailPath(video);
        if (!QFileInfo(video).isFile() || !QFileInfo(picture).isFile())
            return Outcome::kWait;  // the thumbnail is written beside it just after
        m_driver->Report(QStringLiteral("playback downloaded: %1 (%2 bytes), picture: %3")
                             .arg(video)
                             .arg(QFileInfo(video).size())
                             .arg(picture));
        return Outcome::kDone;
    }

    // Also this object's parent, so it is used here but not owned.
    ProgramDriver* m_driver;
    // playback-channel
    int64_t m_channel = -1;
    // The day now being asked for; it moves back together with m_daysBack.
    QDate m_day;
    int m_daysBack = 0;
    // playback-play
    QString m_playedKey;
    // Shared by the steps that wait for moving video: opening a tile and pressing the next button
    // reset it, and playback-unlock hands it to m_unlock.
    driversteps::MovingVideo m_video;
    int64_t m_begin = -1;
    int64_t m_end = -1;
    // playback-unlock, playback-play-next
    driversteps::DevicePasswordUnlock m_unlock{this};
    // Key of the record that was playing when the next button was used; empty while no such move
    // is under way.
    QString m_nextFrom;
    // playback-seek
    bool m_seekAsked = false;
    qint64 m_seekTarget = -1;
    // Stays -1 until a player time reaches the target, which is how the step knows it still has to
    // wait.
    qint64 m_reported = -1;
    qint64 m_reportedAfterMs = -1;
    QElapsedTimer m_seekClock;
    // playback-download
    QString m_downloadKey;
    QElapsedTimer m_progressClock;
    // playback-download-refused
    bool m_refusalAsked = false;
    // playback-download-runs-out
    QString m_outKey;
    QString m_outPath;
    int64_t m_outBytes = 0;
    int m_outNotices = 0;  // messages the pop-up had taken before
    // playback-download-folder-gone
    QString m_goneKey;
    QString m_gonePath;
    // A running sum of the sizes the engine signals, unlike m_outBytes, which copies the tile's
    // own total.
    qint64 m_goneBytes = 0;
};

}  // namespace

void AddPlaybackSteps(ProgramDriver* driver)
{
    // The pointer need not be kept: the constructor makes the driver the parent, which then owns
    // the object.
    new PlaybackSteps(driver);
}
