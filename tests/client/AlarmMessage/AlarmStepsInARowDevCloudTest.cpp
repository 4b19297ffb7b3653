// Two things a person does in a row on the alarm side of the whole program, over the real logic
// library against devcloud with its MQTT broker and media server, offscreen ("Lobby entrance"
// records all day in the cloud, so every alarm has its record):
//   - an alarm's record plays in the alarm record player's dialog: pause, resume, pause leaves
//     it paused, the record button offered again while it played;
//   - three pushed alarms pop up, a snapshot taken in that dialog shows its notice, and the
//     alarm pushed next pops up itself (NEW (4/4)), its Open Alarm Record opening that alarm;
//   - with the cloud slow to answer, an alarm's record button pressed and the live view chosen
//     at once: when the answer comes, no player opens over the live view.
//
// The steps run in order on one session (the library object cannot come back after UnInstance).
#include <QAbstractItemView>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <memory>

#include "../PlaybackPage/PlaybackDevCloudSession.h"
#include "ChannelRows.h"
#include "AllDayRecordsFixture.h"
#include "CloudWithBroker.h"
#include "Common/Notify/MessageNotification.h"
#include "Common/SinglePlayerDlg.h"
#include "Common/SingleVideoWidget.h"
#include "IZRLogicObserver.h"
#include "Monitor/AlarmMessage/AlarmGraphicsView.h"
#include "Monitor/AlarmMessage/AlarmMessage.h"
#include "Monitor/AlarmMessage/AlarmMsgItem.h"
#include "Monitor/AlarmMessage/AlarmMsgView.h"
#include "Monitor/AlarmMessage/AlarmRecordPlayer.h"
#include "Monitor/Playback/PlaybackDateEditWidget.h"
#include "PauseResumePause.h"
#include "PictureChecks.h"
#include "RecordManager/IRecordManager.h"
#include "RecordManagerEvents.h"
#include "vtl/JsonText.h"

using playback_devcloud::kWaitMs;

namespace {

const char* const kLobbyChannel = "c-0001";  // "Lobby entrance"
// The days before today tried for one with alarms of the lobby.
constexpr int kDaysBack = 8;

// Tells when the record manager has handed an answer to the record search by token to its
// observers (on the bus thread).
class TokenAnswers final : public ZRLogic::IZRLogicObserver {
public:
    int OnLogicEvent(ZRLogic::ZRLogicEvent* e) override
    {
        if (e && e->iType == ZRLogic::RecordManagerGetCloudRecordByTokenEvent::kTypeId)
            ++m_count;
        return 0;
    }
    int OnNotifyEvent(ZRLogic::ZRLogicEvent*) override { return 0; }
    int Count() const { return m_count; }

private:
    std::atomic<int> m_count{0};
};

}  // namespace

class AlarmStepsInARowDevCloudTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The push identity is made from the machine id, before the session installs its own
        // double of the same id.
        m_previousId = DesktopServices::Install(&m_machine);
        QVERIFY(m_files.isValid());
        const QString fixture = m_files.filePath(QStringLiteral("all-day.json"));
        QVERIFY(WriteAllDayRecordsFixture(fixture, QString::fromLatin1(kLobbyChannel)));
        std::vector<std::string> args = devcloudtest::DevCloudFixture::SignInArgs();
        args.insert(args.end(), {"--fixture", fixture.toStdString()});
        m_pushed = std::make_unique<CloudWithBroker>(args, devcloudtest::DevCloudFixture::Media::kOn);
        QVERIFY2(m_pushed->Started(), m_pushed->Error());
        playback_devcloud::Session::Options options;
        options.cloud = &m_pushed->Cloud();
        options.keepPopup = true;
        // Alarms pop up only with the prompt on.
        options.systemConfig = "[NormalConfig]\nMessagePrompt=1\n";
        m_session = std::make_unique<playback_devcloud::Session>(options);
    }

    void cleanupTestCase()
    {
        if (m_session && m_session->prompts)
            QCOMPARE(m_session->prompts->Unexpected(), QStringList());
        m_session.reset();
        m_pushed.reset();
        DesktopServices::Install(m_previousId);
    }

    void signInShowsTheLobbysAlarms()
    {
        const std::string failed = m_session->SignIn();
        QVERIFY2(failed.empty(), failed.c_str());
        QVERIFY(QTest::qWaitFor([this] { return m_pushed->Subscribed(Cloud().DemoAccount()); }, kWaitMs));
        m_popup = dynamic_cast<MessageNotification*>(theClientApp.m_pMessageNotification);
        QVERIFY(m_popup);
        QVERIFY(QSystem::Instance()->MessagePrompt);
        // The person's capture folder.
        QVERIFY(QDir().mkpath(QSystem::Instance()->strCurCapPath));
        ClickTab(Monitor::kAlarm);
        m_page = dynamic_cast<AlarmMessage*>(m_session->window->MonitorPage()->GetAlarmMessage());
        QVERIFY(m_page);
        QVERIFY(m_page->isVisible());
        m_lobby = playback_devcloud::Session::ChannelId("DEMO00000001", 1);
        QVERIFY(m_lobby >= 0);

        // The latest day before today with alarms of the lobby.
        View()->DateEdit()->SetDate(QDate::currentDate().addDays(-1));
        ClickInTree(QStringLiteral("Lobby entrance"));
        for (int back = 0;; ++back) {
            QTRY_VERIFY_WITH_TIMEOUT(Loaded(m_lobby), kWaitMs);
            if (View()->ViewState() == 0 && View()->MessageCount() > 1)
                break;
            QVERIFY2(back < kDaysBack, "the lobby has no alarms on the days before today");
            View()->DateEdit()->SetDate(View()->DateEdit()->GetDate().addDays(-1));
            View()->OnDateTimeRangeChanged();
        }
    }

    // Pause, resume, pause in the alarm record player's dialog: paused, as its button shows.
    void aRecordPausesAgainAfterItsResume()
    {
        QVERIFY(m_page);
        PressRecordButton(View()->Messages().first());
        WaitForMovingVideo();
        SinglePlayerDlg* dialog = Player()->Dialog();
        const QString paused = player_checks::PauseResumePause(dialog, Player()->Engine(), AlarmRecordPlayer::kPlayId);
        QVERIFY2(paused.isEmpty(), qPrintable(paused));
        // And it plays on at a fourth click.
        QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("btnPause")), Qt::LeftButton);
        QVERIFY(dialog->IsPlaying());
        QCOMPARE(player_checks::EngineState(Player()->Engine(), AlarmRecordPlayer::kPlayId),
                 int(PlaybackWndInfo_t::kPlaying));
    }

    // Three alarms pop up; a snapshot of the playing record shows its notice; the next alarm
    // pops up itself, and its Open Alarm Record opens that alarm.
    void anAlarmAfterASnapshotPopsUpItself()
    {
        QVERIFY(m_page);
        // A record playing in the dialog, whatever the step before left.
        CloseDialog();
        PressRecordButton(View()->Messages().first());
        WaitForMovingVideo();
        SinglePlayerDlg* dialog = Player()->Dialog();
        for (int i = 1; i <= 3; ++i) {
            const int64_t id = PushAlarm();
            QVERIFY(id > 0);
            QTRY_VERIFY_WITH_TIMEOUT(m_popup->isVisible() && m_popup->CurrentMessage().iMsgId == id, kWaitMs);
            QCOMPARE(m_popup->CardTitle(), QStringLiteral("NEW (%1/%1)").arg(i));
        }
        // Held open as by a hovering pointer: the steps below take their time.
        Hover(true);

        QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("btnCapture")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_popup->CurrentMessage().iMsgKind, 1, kWaitMs);
        QVERIFY(!m_popup->findChild<QPushButton*>(QStringLiteral("btnPrev"))->isVisible());

        const int64_t fourth = PushAlarm();
        QVERIFY(fourth > 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_popup->CurrentMessage().iMsgKind, 3, kWaitMs);
        QCOMPARE(m_popup->CurrentMessage().iMsgId, fourth);
        QCOMPARE(m_popup->CardTitle(), QStringLiteral("NEW (4/4)"));
        QCOMPARE(m_popup->CurrentMessage().strChannelName, QStringLiteral("Lobby entrance"));

        // Its own record opens from the pop-up (the dialog closed first: it is window-modal).
        CloseDialog();
        auto* open = m_popup->findChild<QPushButton*>(QStringLiteral("m_btnOpenAlarmRecord"));
        QVERIFY(open->isVisible());
        QTest::mouseClick(open, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(Player()->GetAlarmId(), QString::number(fourth), kWaitMs);
        QVERIFY(m_page->isVisible());
        WaitForMovingVideo();
        Hover(false);
        CloseDialog();
    }

    // The cloud slow with its answer; the record button pressed and the live view chosen at
    // once: once the answer has come, no player shows over the live view and none plays.
    void aSlowAnswerAfterThePageWasLeftOpensNoPlayer()
    {
        QVERIFY(m_page);
        CloseDialog();
        QTRY_VERIFY_WITH_TIMEOUT(!Player()->IsBusy(), kWaitMs);
        // Back on the lobby's day with alarms.
        ClickTab(Monitor::kAlarm);
        QTRY_VERIFY_WITH_TIMEOUT(Loaded(m_lobby) && View()->MessageCount() > 0, kWaitMs);

        devcloudtest::DevCloudFault slow;
        slow.group = "smbCloud";
        slow.operation = "GetCloudRecordByToken";
        slow.delayMs = 600000;  // held until the test lets it go, however slowly it gets there
        slow.times = 1;
        QVERIFY(Cloud().InjectFault(slow));
        TokenAnswers answers;
        ZRLogic::IRecordManager* records = theClientApp.m_pRecordManager;
        QVERIFY(records);
        records->AddObserver(&answers);

        PressRecordButton(View()->Messages().first());
        QVERIFY(Player()->IsBusy());
        ClickTab(Monitor::kLive);
        QVERIFY(!m_page->isVisible());
        // The answer is let go now that the page was left.
        QVERIFY(Cloud().ClearFaults());
        QTRY_VERIFY_WITH_TIMEOUT(answers.Count() > 0, kWaitMs);
        // Every observer has had it once no delivery runs (removing waits for one), and what the
        // player's observer passed on to this thread is handled before a call queued after it.
        records->RemoveObserver(&answers);
        bool handled = false;
        QMetaObject::invokeMethod(this, [&handled] { handled = true; }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(handled, kWaitMs);

        QVERIFY(!Player()->Dialog()->isVisible());
        QVERIFY(!Player()->IsBusy());
        QCOMPARE(player_checks::EngineState(Player()->Engine(), AlarmRecordPlayer::kPlayId),
                 int(PlaybackWndInfo_t::kStopped));
        QVERIFY(m_session->window->MonitorPage()->Button(Monitor::kLive)->isChecked());
    }

private:
    devcloudtest::DevCloudFixture& Cloud() { return m_pushed->Cloud(); }
    AlarmMsgView* View() const { return m_page->View(); }
    AlarmRecordPlayer* Player() const { return View()->Player(); }

    // The channel on show with its first page shown (or its emptiness).
    bool Loaded(int64_t channel) const
    {
        return View()->GetCurrentChannel() == channel && !View()->IsPagePending() && View()->ViewState() != 1 &&
               View()->ViewState() != 2;
    }

    // A click on the monitor's tab of a view, as a person's.
    void ClickTab(int view)
    {
        QRadioButton* tab = m_session->window->MonitorPage()->Button(view);
        QVERIFY(tab && tab->isVisible() && tab->isEnabled());
        tab->click();
        QVERIFY(tab->isChecked());
    }

    void ClickInTree(const QString& name)
    {
        QVERIFY(ClickChannel(m_page->LeftBar()->Panel()->MainTree()->View(), name, kWaitMs));
    }

    // The record button of an alarm's tile, pressed through the grid as a person's press is.
    void PressRecordButton(const ZRLogic::AlarmMsgInfo_t& alarm)
    {
        AlarmMsgItem* tile = View()->Tile(QString::fromStdString(alarm.strAlarmId));
        QVERIFY(tile);
        AlarmGraphicsView* grid = View()->Grid();
        grid->ensureVisible(tile);
        const QPoint at = grid->mapFromScene(tile->mapToScene(tile->ButtonRect().center()));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(Player()->GetAlarmId(), QString::fromStdString(alarm.strAlarmId));
    }

    // The player's dialog closed as its close button does (nothing when it is not shown).
    void CloseDialog()
    {
        SinglePlayerDlg* dialog = Player()->Dialog();
        if (!dialog->isVisible())
            return;
        dialog->OnClose();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), kWaitMs);
    }

    // The player's dialog shows moving pictures in colour.
    void WaitForMovingVideo()
    {
        SinglePlayerDlg* dialog = Player()->Dialog();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->GetVideoState(), 1, kWaitMs);
        QVERIFY(dialog->isVisible());
        QWidget* surface = dialog->VideoWidget();
        QImage first;
        QTRY_VERIFY_WITH_TIMEOUT(ColouredShare(first = surface->grab().toImage()) > 0.2, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(surface->grab().toImage() != first, kWaitMs);
    }

    // An alarm of the lobby pushed through devcloud's control call; its id (-1 when refused).
    // devcloud numbers a channel's alarms by the second they are pushed in: each push waits for
    // a second after the one before.
    int64_t PushAlarm()
    {
        if (!QTest::qWaitFor([&] { return QDateTime::currentSecsSinceEpoch() > m_lastPushSecond; }, kWaitMs))
            return -1;
        m_lastPushSecond = QDateTime::currentSecsSinceEpoch();
        std::string answer;
        if (Cloud().Control("POST", "/_control/alarm/push",
                            std::string("{\"channel\":\"") + kLobbyChannel + "\",\"account\":\"" +
                                Cloud().DemoAccount() + "\"}",
                            &answer) != 200)
            return -1;
        vtl::Json::Value v;
        if (!vtl::JsonText::Read(answer, &v, vtl::JsonReadOptions::Strict(100)))
            return -1;
        m_lastPushSecond = qMax(m_lastPushSecond, static_cast<qint64>(v["alert"]["msgTime"].asInt64()));
        return v["alert"]["msgId"].asInt64();
    }

    void Hover(bool over)
    {
        QEvent event(over ? QEvent::Enter : QEvent::Leave);
        QCoreApplication::sendEvent(m_popup, &event);
    }

    desktop::MachineIdDouble m_machine{QStringLiteral("0123456789abcdef0123456789abcdef")};
    desktop::MachineId* m_previousId = nullptr;
    QTemporaryDir m_files;
    std::unique_ptr<CloudWithBroker> m_pushed;
    std::unique_ptr<playback_devcloud::Session> m_session;
    AlarmMessage* m_page = nullptr;
    MessageNotification* m_popup = nullptr;
    int64_t m_lobby = -1;
    qint64 m_lastPushSecond = 0;
};

QTEST_MAIN(AlarmStepsInARowDevCloudTest)
#include "AlarmStepsInARowDevCloudTest.moc"
