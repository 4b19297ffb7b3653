// The player dialogs driven as their owners drive them, with the real logic library's video
// player against devcloud and its media server, signed in as the demo account: the single
// player plays a cloud record and a device record (pictures that are not grey and change, time
// reports that move the bar, a seek that lands, a pause that keeps the picture, the end that
// shows state 15); the multi-player dialog plays four records and its bar follows the
// selected cell.
#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include <DevCloudFixture.h>

#include "../VideoWindow/VideoTestSupport.h"
#include "DevCloudConnect.h"
#include "Common/MultiPlayerDlg.h"
#include "Common/PlaybackWndInfo.h"
#include "Common/ProgressBar.h"
#include "Common/SinglePlayerDlg.h"
#include "Common/SinglePlayerWindow.h"
#include "Common/SingleVideoWidget.h"
#include "VideoWindow/QPlayWndVideoDraw.h"
#include "VideoWindow/QSinglePlayMnger.h"
#include "VideoWindow/QVideoWindow.h"
#include "VideoWindow/QWndManager.h"
#include "ZRLogicInterface.h"

using namespace ZRLogic;
using namespace VideoTest;

namespace {

constexpr const char* kCorp = "corp-demo";
// The channel lookup and both kinds of playback use this one serial, so the records found in
// initTestCase belong to the device that the players are asked for.
constexpr const char* kSerial = "DEMO00000001";

// Copies of the logic's responses by sequence number (bus thread in, test thread out).
class Answers final : public IZRLogicObserver {
public:
    // Records and result are stored under one lock, so a test thread released by the result finds
    // the records already in place. For events of another type the cast gives null and just the
    // result is kept.
    int OnLogicEvent(ZRLogicEvent* e) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (auto* records = dynamic_cast<RecordManagerQueryCloudRecordEvent*>(e))
            m_records[records->iSeq] = records->vecRecord;
        m_results[e->iSeq] = e->iResult;
        m_cond.notify_all();
        return 0;
    }
    int OnNotifyEvent(ZRLogicEvent*) override { return 0; }
    // The result of request `seq` (-100 after a minute without answer).
    int Result(int seq)
    {
        // The predicate is tested before sleeping, so an answer that arrived before this call
        // returns at once. The second count() matters after a timeout: indexing the map for a
        // missing key would insert 0, which the tests read as success.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cond.wait_for(lock, std::chrono::seconds(60), [&] { return m_results.count(seq) > 0; });
        return m_results.count(seq) ? m_results[seq] : -100;
    }
    std::vector<CloudRecordInfo_t> Records(int seq)
    {
        // Result takes and releases the mutex itself, so it has to run before the lock here;
        // std::mutex can't be locked twice by one thread. Its value is dropped: without an answer
        // the map yields an empty list, which the caller's size check turns into a failure.
        Result(seq);
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records[seq];
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::map<int, int> m_results;
    std::map<int, std::vector<CloudRecordInfo_t>> m_records;
};

// The text carries no zone, so Qt reads it as local time; the result is in seconds since the
// epoch, the unit in which Play keeps begin and end.
int64_t Seconds(const std::string& text)
{
    return QDateTime::fromString(QString::fromStdString(text), QStringLiteral("yyyyMMdd'T'HHmmss"))
        .toUTC()
        .toSecsSinceEpoch();
}

// What an owner keeps of one play: its play id and the record's begin and end. The player's
// times and seeks are offsets into the record for every kind of play.
struct Play {
    // Begin and end are absolute seconds. With iBegin 1000, a time report of 12 stands for 1012 on
    // the bar, while a seek to the same place is sent as 12.
    int iPlayId = 0;
    int iBegin = 0;
    int iEnd = 0;
};

// The owner of the dialogs, as the record view and the alarm record player own the single
// player: registers with the video player, turns its callbacks (media threads) into queued
// calls on the GUI thread, and answers the dialogs' signals.
class Owner : public QObject {
public:
    // The object passes itself as the context that each static callback receives as its last
    // argument. The destructor must take the registrations back, since the video player outlives
    // each owner.
    explicit Owner(IVideoPlayer* video) : m_video(video)
    {
        video->SetPlayBeganCallback(this, &Owner::Began);
        video->SetPlayerTimeCallback(this, &Owner::Time);
        video->SetPlayFinishedCallback(this, &Owner::Finished);
        video->SetPlayerResultCallback(this, &Owner::Result);
        video->SetResolutionChangedCallback(this, &Owner::Resolution);
    }
    ~Owner() override
    {
        // No callback runs once this returns; the players go before the surfaces.
        m_video->RemoveCallbacks(this);
        // The map holds the id of every play opened through OpenSingle or OpenMulti. In the tests
        // the dialog is declared before the owner, so it is destroyed after this loop and the
        // surfaces are still there while the players go.
        for (const auto& play : m_plays)
            m_video->DestoryPlayer(play.first);
    }

    // ---- The single player, in the owners' order of calls ----
    void OpenSingle(SinglePlayerDlg* dlg, const Play& play, bool cloud, const CloudRecordInfo_t& record,
                    int64_t channel, int channelNo)
    {
        // The dialog has to be remembered before a queued callback is handled, because OnBegan,
        // OnTime and OnFinished act on m_single only if it is set and the id matches m_singleId.
        m_single = dlg;
        m_plays[play.iPlayId] = play;
        dlg->SetTitle(QStringLiteral("Record %1").arg(QString::fromStdString(record.strRecordId)),
                      QDateTime::fromSecsSinceEpoch(play.iBegin).toString(QStringLiteral("yyyy/M/d HH:mm:ss")));
        // The bar is given absolute seconds, which is why OnTime adds the record's begin to each
        // reported offset.
        dlg->SetTimeRange(play.iBegin, play.iEnd, true);
        // The controls stay off from here until OnBegan turns them on, so the user can't seek or
        // pause a play that has not begun. OnFinished turns them off again.
        dlg->SetControlsEnabled(false);
        dlg->SetStatusVisible(cloud);
        dlg->SetPrevBtnEnabled(false);
        dlg->SetNextBtnEnabled(false);
        dlg->SetControlVisible(2, true);
        dlg->SetControlVisible(3, true);
        if (!dlg->isVisible())
            dlg->show();
        // The player is bound to the dialog's surface here; the start calls below name it by play
        // id alone, so it must exist first.
        m_video->CreatePlayer(play.iPlayId, dlg->GetPlayWndHandle());
        // Only the cloud start takes the speed. The device start has no such argument here, so its
        // speed comes from the SetPlaybackSpeed call in OnBegan.
        const int speed = dlg->GetPlaySpeed();
        if (cloud)
            m_video->StartCloudPlayBack(play.iPlayId, kSerial, record.iRecordId, 0, record.strRecordId,
                                        record.strRecordPath, 0, 0, speed, record.iEncryptMode, "", 10, "", "",
                                        channelNo);
        else
            m_video->PlayDevRecordStream(play.iPlayId, kSerial, channelNo, 0, play.iBegin, play.iEnd, 0, 0, "", "",
                                         "", 0);
        Q_UNUSED(channel);
        // State 2 covers the wait for the stream. OnBegan replaces it with 1 and OnFinished with
        // 15, and PlayAndCheck waits for those two values.
        dlg->SetVideoState(2);
        // Opening a second record in the same dialog must not connect again: each further
        // connection would run the handlers once more, so one click would pause the player twice.
        if (m_connected.contains(dlg))
            return;
        m_connected << dlg;
        // The lambda reads m_singleId when the signal comes, not when it is connected, so a later
        // SetSingleId also redirects these handlers. With the owner as context object, the
        // connections end when the owner is destroyed.
        connect(dlg, &SinglePlayerDlg::SignalSeek, this, [this](int offset) {
            m_video->Seek(m_singleId, offset);
        });
        // As the record view and the alarm record player answer them: the dialog hears the
        // outcome only when the player did pause or resume.
        connect(dlg, &SinglePlayerDlg::SignalPause, this, [this] {
            if (m_video->Pause(m_singleId) == 0)
                m_single->SetPlaying(false);
        });
        connect(dlg, &SinglePlayerDlg::SignalResume, this, [this] {
            if (m_video->Resume(m_singleId) == 0)
                m_single->SetPlaying(true);
        });
        connect(dlg, &SinglePlayerDlg::SignalStop, this, [this] { m_video->Stop(m_singleId); });
    }
    // Call this before OpenSingle with the id of the play. Left at the default 200, a play with id
    // 201 would start, but its callbacks would match no dialog and its seeks would go to player
    // 200.
    void SetSingleId(int id) { m_singleId = id; }

    // ---- The multi-player dialog ----
    void OpenMulti(MultiPlayerDlg* dlg, int cell, const Play& play, const CloudRecordInfo_t& record, int channelNo)
    {
        m_multi = dlg;
        m_plays[play.iPlayId] = play;
        // Callbacks carry just the play id, and this map leads them back to the cell: ids 350 to
        // 353 stand for cells 0 to 3 in the test.
        m_cells[play.iPlayId] = cell;
        // Indexing creates the entry on first use. A reference into a std::map stays valid when
        // other cells are added later.
        PlaybackWndInfo_t& info = m_infos[cell];
        info.iWndHandle = dlg->GetWndHandle(cell);
        info.strPlayType = QStringLiteral("cloud");
        info.iPlayState = PlaybackWndInfo_t::kStarting;
        dlg->GetProgressBar(cell)->SetRange(play.iBegin, play.iEnd, true);
        dlg->SetWndTitle(cell, QString::fromStdString(record.strRecordId), false);
        dlg->SetVideoState(cell, 2);
        m_video->CreatePlayer(play.iPlayId, info.iWndHandle);
        m_video->StartCloudPlayBack(play.iPlayId, kSerial, record.iRecordId, 0, record.strRecordId,
                                    record.strRecordPath, 0, 0, 1, record.iEncryptMode, "", 10, "", "", channelNo);
        // The selection signal belongs to the dialog, not to a cell, so it is connected with the
        // first of the four plays and not again.
        if (!m_multiConnected) {
            m_multiConnected = true;
            connect(dlg, &MultiPlayerDlg::SignalSelWndChanged, this, [this] { UpdateMulti(); });
        }
    }
    void UpdateMulti()
    {
        // A selected cell without a play has no entry, and then the dialog's bar is left as it is.
        // The count() check also keeps the lookup from creating an empty entry.
        const int cell = m_multi->GetSelectedWnd();
        if (m_infos.count(cell))
            m_multi->UpdateStatus(m_infos[cell]);
    }

    QStringList Results() const { return m_results; }
    int Finished() const { return m_finished; }

private:
    template <typename F>
    static void OnGui(void* context, F&& call)
    {
        // The work is posted to the event loop of the owner's thread and the media thread goes on
        // without waiting. So nothing arrives unless the test keeps that loop running, which the
        // QTRY macros do while they wait. The pointer is checked again when the call runs, as the
        // owner may be gone by then.
        QPointer<Owner> owner(static_cast<Owner*>(context));
        QMetaObject::invokeMethod(
            static_cast<Owner*>(context),
            [owner, call] {
                if (owner)
                    call(owner.data());
            },
            Qt::QueuedConnection);
    }
    // The video player takes plain function pointers, hence static functions that find their
    // object through the context. Values are captured by copy because the call runs after the
    // callback has returned.
    static int Began(int id, void* context)
    {
        OnGui(context, [id](Owner* o) { o->OnBegan(id); });
        return 0;
    }
    static int Time(int id, int time, void* context)
    {
        OnGui(context, [id, time](Owner* o) { o->OnTime(id, time); });
        return 0;
    }
    static int Finished(int id, void* context)
    {
        OnGui(context, [id](Owner* o) { o->OnFinished(id); });
        return 0;
    }
    static int Result(int id, int status, void* context)
    {
        // Each report is kept as text, so status 3 for player 200 becomes "200:3".
        OnGui(context, [id, status](Owner* o) { o->m_results << QStringLiteral("%1:%2").arg(id).arg(status); });
        return 0;
    }
    static int Resolution(int id, int w, int h, void* context)
    {
        // Only the single player follows the size of the picture; a report for a cell of the
        // multi-player dialog is dropped.
        OnGui(context, [id, w, h](Owner* o) {
            if (o->m_single && id == o->m_singleId)
                o->m_single->SetVideoSize(w, h);
        });
        return 0;
    }

    void OnBegan(int id)
    {
        // The single player is matched by id first, then the cells. Playing is set before the
        // state, so a test that has seen state 1 can rely on IsPlaying at once.
        if (m_single && id == m_singleId) {
            if (m_single->IsSoundOn())
                m_video->OpenAudio(id);
            m_single->SetPlaying(true);
            m_single->SetVideoState(1);
            m_single->SetVideoUpdatesEnabled(false);
            m_single->SetControlsEnabled(true);
            // The speed chosen in the dialog is applied once the play has begun, which is the one
            // place where a device record gets it.
            m_video->SetPlaybackSpeed(id, m_single->GetPlaySpeed());
            return;
        }
        if (m_multi && m_cells.count(id)) {
            const int cell = m_cells[id];
            m_infos[cell].iPlayState = PlaybackWndInfo_t::kPlaying;
            m_multi->SetVideoState(cell, 1);
            m_multi->SetWndUpdatesEnabled(cell, false);
            m_multi->SetWndTitle(cell, QStringLiteral("cell %1").arg(cell), true);
            // The bar shows the selected cell, whose play state may just have changed. If another
            // cell began, this repeats the status already shown.
            UpdateMulti();
        }
    }
    void OnTime(int id, int time)
    {
        // The player reports an offset into the record. For a begin of 1000 and a report of 30,
        // the bar is set to 1030.
        const Play& play = m_plays[id];
        const int absolute = play.iBegin + time;
        if (m_single && id == m_singleId)
            m_single->SetCurrentTime(absolute);
        else if (m_multi && m_cells.count(id))
            m_multi->GetProgressBar(m_cells[id])->SetPosition(absolute);
    }
    void OnFinished(int id)
    {
        // The end of any player is counted, also of a cell in the multi-player dialog, while the
        // dialog is changed just for the single one. State and text are set in one call on the GUI
        // thread, so a test that sees state 15 also finds the text.
        ++m_finished;
        if (m_single && id == m_singleId) {
            m_single->ResetControls(true);
            m_single->SetControlsEnabled(false);
            m_single->SetVideoState(15);
            m_single->SetVideoText(QStringLiteral("Playback finished"));
        }
    }

    // Not owned: the logic library keeps the video player, and the test passes the same one to
    // each owner.
    IVideoPlayer* m_video;
    // Guarded pointers turn null when a dialog is destroyed, so a late queued call skips it.
    QPointer<SinglePlayerDlg> m_single;
    QPointer<MultiPlayerDlg> m_multi;
    QList<SinglePlayerDlg*> m_connected;
    bool m_multiConnected = false;
    int m_singleId = 200;
    std::map<int, Play> m_plays;
    std::map<int, int> m_cells;
    std::map<int, PlaybackWndInfo_t> m_infos;
    QStringList m_results;
    int m_finished = 0;
};

bool IsGrey(const QColor& c)
{
    // Each channel may be off by up to 3 from 102: 99 and 105 still count as grey, 98 and 106
    // don't.
    return qAbs(c.red() - 102) < 4 && qAbs(c.green() - 102) < 4 && qAbs(c.blue() - 102) < 4;
}

// A picture of the video area: not the grey of the mask, and not one flat colour.
bool ShowsVideo(const QImage& image)
{
    int grey = 0;
    // The centre pixel is the reference for the flat-colour check; a single sample that differs
    // from it is enough to count as varied.
    QColor first = image.pixelColor(image.width() / 2, image.height() / 2);
    bool varied = false;
    for (int y = 8; y < image.height(); y += 16) {
        for (int x = 8; x < image.width(); x += 16) {
            const QColor c = image.pixelColor(x, y);
            grey += IsGrey(c) ? 1 : 0;
            varied = varied || c != first;
        }
    }
    // This repeats the loops' count, rounding up. An image of 640 by 480 gives 40 by 30, so 1200
    // samples, and fewer than 600 of them may be grey.
    const int samples = ((image.height() - 8 + 15) / 16) * ((image.width() - 8 + 15) / 16);
    return varied && grey < samples / 2;
}

}  // namespace

class PlayerDialogsDevCloudTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each step needs the one before it, so the answer to every request is awaited before going
    // on. If a check fails here, Qt Test skips the test functions but still runs cleanupTestCase.
    void initTestCase()
    {
        FixTimeZone();
        m_sandbox = MakeSkinSandbox();
        m_cloud = std::make_unique<devcloudtest::DevCloudFixture>(std::vector<std::string>{},
                                                                  devcloudtest::DevCloudFixture::Media::kOn);
        QVERIFY2(m_cloud->Started(), m_cloud->StartError().c_str());
        QVERIFY(m_dir.isValid());

        m_logic = ::ZRLogic::ZRLogic::Instance();
        QVERIFY(m_logic);
        LogicParam_t param;
        param.strPublicDir = m_dir.path().toStdString();
        param.iLogLevel = 4;
        QCOMPARE(m_logic->Init(param), 0);
        // The module pointers come back as const base pointers, while the calls below change
        // state. The downcast is unchecked, so the module id has to match the interface; a null
        // stays null and is caught by the check below.
        auto manager = [this](int id) { return const_cast<IZRLogic*>(m_logic->GetLogicMdl(id)); };
        m_user = static_cast<IUserManager*>(manager(MODULE_USER));
        m_device = static_cast<IDeviceManager*>(manager(MODULE_DEVICE));
        m_records = static_cast<IRecordManager*>(manager(MODULE_RECORD));
        m_video = static_cast<IVideoPlayer*>(manager(MODULE_VIDEO_PLAYER));
        QVERIFY(m_user && m_device && m_records && m_video);
        // The observer has to be in place before the first request, or its answer could be missed.
        // The video player is not in the list because its reports reach the owner through
        // callbacks.
        for (IZRLogic* m : std::vector<IZRLogic*>{m_user, m_device, m_records})
            m->AddObserver(&m_answers);

        ConnectParam_t connect = devcloudtest::ConnectParam(*m_cloud, "02:00:00:00:00:23");
        QCOMPARE(m_answers.Result(m_user->Connect(&connect)), 0);
        m_logic->SetCurCorpId(kCorp, "", "");
        const std::string account = m_cloud->DemoAccount();
        const std::string password = m_cloud->DemoPassword();
        QCOMPARE(m_answers.Result(m_user->LoginAccount("", account.c_str(), password.c_str())), 0);
        // The directory is created before its path is handed over. It lies in the temporary
        // directory, so it is removed with it.
        QDir(m_dir.path()).mkpath(QStringLiteral("user"));
        m_logic->SetCurUserDataDir((m_dir.path() + QStringLiteral("/user")).toStdString());
        QCOMPARE(m_answers.Result(m_device->ChangeCorp(kCorp, false)), 0);
        // Each retry asks again and stores the answer, so the channel id is in m_channel once the
        // wait succeeds. The value -1 means the device list has not brought the channel yet.
        QTRY_VERIFY_WITH_TIMEOUT((m_channel = m_device->GetChannelUID(kSerial, 1)) != -1, 60000);

        // Cloud records of a month a year ago (the channel records most days).
        const QDateTime month = QDateTime::currentDateTimeUtc().addMonths(-13);
        // The quoted part of the format is copied as it stands. Run in March 2025, the range is
        // 20240201T000000 to 20240228T235959; day 28 exists in every month, so the end is a valid
        // date.
        const std::string begin = month.toString(QStringLiteral("yyyyMM'01T000000'")).toStdString();
        const std::string end = month.toString(QStringLiteral("yyyyMM'28T235959'")).toStdString();
        const int seq = m_records->QueryCloudRecord(m_channel, "", begin.c_str(), end.c_str(), "-1", 10);
        m_list = m_answers.Records(seq);
        // The multi-player test needs four entries, one for each cell; the single-player tests use
        // the first two.
        QVERIFY(m_list.size() >= 4);
    }
    void cleanupTestCase()
    {
        if (m_logic) {
            // The pointers may still be null when initTestCase failed part of the way. The
            // observer leaves before the library is shut down.
            for (IZRLogic* m : std::vector<IZRLogic*>{m_user, m_device, m_records})
                if (m)
                    m->RemoveObserver(&m_answers);
            m_logic->UnInit();
        }
    }

    void singlePlayerPlaysACloudRecord()
    {
        const CloudRecordInfo_t& record = m_list.at(0);
        Play play{200, static_cast<int>(Seconds(record.strBeginTime)),
                  static_cast<int>(Seconds(record.strEndTime))};
        QVERIFY(play.iEnd > play.iBegin);
        // The dialog lives outside the owner's block, so the owner destroys its player while the
        // surface still exists.
        SinglePlayerDlg dlg;
        {
            Owner owner(m_video);
            owner.SetSingleId(200);
            owner.OpenSingle(&dlg, play, true, record, m_channel, 1);
            PlayAndCheck(dlg, owner, play);
            // Closing happens inside the block, so signals sent by the dialog on closing still
            // have a receiver. It also runs after a failed check, since the check macros return
            // from PlayAndCheck only.
            dlg.OnClose();
        }
    }

    void singlePlayerPlaysADeviceRecord()
    {
        // The cloud record lends just its begin and end here. The device is asked for that time
        // span by serial and channel, not for the record's path.
        const CloudRecordInfo_t& record = m_list.at(1);
        Play play{201, static_cast<int>(Seconds(record.strBeginTime)),
                  static_cast<int>(Seconds(record.strEndTime))};
        SinglePlayerDlg dlg;
        {
            Owner owner(m_video);
            owner.SetSingleId(201);
            owner.OpenSingle(&dlg, play, false, record, m_channel, 1);
            PlayAndCheck(dlg, owner, play);
            dlg.OnClose();
        }
    }

    void multiPlayerPlaysFourRecords()
    {
        MultiPlayerDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.StartTimer();
        Owner owner(m_video);
        std::vector<Play> plays;
        for (int cell = 0; cell < 4; ++cell) {
            const CloudRecordInfo_t& record = m_list.at(static_cast<size_t>(cell));
            plays.push_back(Play{350 + cell, static_cast<int>(Seconds(record.strBeginTime)),
                                 static_cast<int>(Seconds(record.strEndTime))});
            // OpenMulti copies the play into its own map, so it doesn't matter that the vector may
            // move its elements when the next one is added.
            owner.OpenMulti(&dlg, cell, plays.back(), record, 1);
        }
        QVideoWindow* grid = dlg.VideoWindow();
        // All four must have begun at the same time; a cell gets state 1 from OnBegan.
        QTRY_VERIFY_WITH_TIMEOUT(grid->GetVideoState(0) == 1 && grid->GetVideoState(1) == 1 &&
                                     grid->GetVideoState(2) == 1 && grid->GetVideoState(3) == 1,
                                 60000);
        for (int cell = 0; cell < 4; ++cell) {
            QPlayWndVideoDraw* surface = grid->Manager()->Cell(cell)->GetDrawWnd();
            QTRY_VERIFY_WITH_TIMEOUT(surface->PaintedFrames() > 2, 30000);
            QVERIFY2(ShowsVideo(surface->grab().toImage()), qPrintable(QString::number(cell)));
            QTRY_VERIFY_WITH_TIMEOUT(dlg.GetProgressBar(cell)->GetPosition() > plays[cell].iBegin, 30000);
        }
        SaveShot(&dlg, QStringLiteral("multi-player-four-records"));
        // The bar speaks for the selected cell.
        grid->SetSelectedWnd(2);
        // The page of the bar has the same number as the selected cell, so changing the selection
        // must change the page without waiting.
        QCOMPARE(dlg.CurrentPage(), 2);
        QVERIFY(dlg.findChild<QWidget*>(QStringLiteral("btnPause"))->isEnabled());
        grid->SetSelectedWnd(3);
        QCOMPARE(dlg.CurrentPage(), 3);
        QCOMPARE(dlg.GetProgressBar(dlg.GetSelectedWnd()), dlg.GetProgressBar(3));
        QVERIFY(dlg.GetProgressBar(3)->GetPosition() >= plays[3].iBegin);
        // The players are stopped explicitly while owner and dialog are alive; the owner's
        // destructor then destroys them.
        for (const Play& play : plays)
            m_video->Stop(play.iPlayId);
    }

private:
    void PlayAndCheck(SinglePlayerDlg& dlg, Owner& owner, const Play& play)
    {
        // The checks build on each other in one play: the seek to the end has to come last,
        // because it finishes the record and the controls are off afterwards.
        SinglePlayerWindow* surface = dlg.VideoWidget()->PlayWindow();
        QTRY_COMPARE_WITH_TIMEOUT(dlg.GetVideoState(), 1, 60000);
        QVERIFY(dlg.IsPlaying());
        // Pictures arrive, are not grey and change.
        QTRY_VERIFY_WITH_TIMEOUT(surface->PaintedFrames() > 2, 30000);
        SaveShot(&dlg, QStringLiteral("single-player-%1").arg(play.iPlayId));
        const QImage first = surface->grab().toImage();
        QVERIFY(ShowsVideo(first));
        // Every retry takes a new picture and compares it with the first, so a stream stuck on one
        // frame runs into the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(surface->grab().toImage() != first, 30000);
        // Time reports move the bar.
        QTRY_VERIFY_WITH_TIMEOUT(dlg.GetCurrentTime() > play.iBegin, 30000);
        // A seek lands.
        dlg.OnSeek(12);
        QTRY_VERIFY_WITH_TIMEOUT(dlg.GetCurrentTime() >= play.iBegin + 12, 30000);
        // A pause keeps the picture.
        dlg.OnBtnPlay();
        // No wait is needed: the owner's handler runs within the click. It reports the pause to
        // the dialog only when the player returned 0, so this also checks that the player accepted
        // it.
        QVERIFY(!dlg.IsPlaying());
        QVERIFY(!surface->IsOwnLook());
        QVERIFY(ShowsVideo(surface->grab().toImage()));
        dlg.OnBtnPlay();
        QVERIFY(dlg.IsPlaying());
        // And pauses again after that resume.
        dlg.OnBtnPlay();
        QVERIFY(!dlg.IsPlaying());
        dlg.OnBtnPlay();
        QVERIFY(dlg.IsPlaying());
        // The end of the record (20 minutes: sought to 3 s before it) shows state 15.
        dlg.OnSeek(play.iEnd - play.iBegin - 3);
        // For a record of 1200 s the seek goes to offset 1197 and the check accepts 1195 or later,
        // which leaves 2 s for a seek that lands a little early.
        QTRY_VERIFY_WITH_TIMEOUT(dlg.GetCurrentTime() >= play.iEnd - 5, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(dlg.GetVideoState(), 15, 60000);
        // Each test has its own owner, so the count starts at 0 and a second end report would show
        // here.
        QCOMPARE(owner.Finished(), 1);
        QCOMPARE(surface->Text(), QStringLiteral("Playback finished"));
        QVERIFY(!dlg.IsPlaying());
    }

    std::unique_ptr<SettingsSandbox> m_sandbox;
    std::unique_ptr<devcloudtest::DevCloudFixture> m_cloud;
    QTemporaryDir m_dir;
    const ::ZRLogic::ZRLogic* m_logic = nullptr;
    IUserManager* m_user = nullptr;
    IDeviceManager* m_device = nullptr;
    IRecordManager* m_records = nullptr;
    IVideoPlayer* m_video = nullptr;
    Answers m_answers;
    int64_t m_channel = -1;
    std::vector<CloudRecordInfo_t> m_list;
};

// The dialogs are widgets, so the test needs the main function that creates a full application
// object.
QTEST_MAIN(PlayerDialogsDevCloudTest)
#include "PlayerDialogsDevCloudTest.moc"
