// The SOS alarm and incoming-call dialogs on the fake device manager (delivering from its own
// thread), a recording main window with its live view, and the hand-moved clock: the queue and
// its 60-second rule, each action, the ring, and which responses count.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "Common/CallEventDlg.h"
#include "Common/SoundClip.h"
#include "Common/SoundLibrary.h"
#include "Common/SosAlarmDlg.h"
#include "FakeLogic.h"
#include "KitTestSupport.h"
#include "LogLines.h"
#include "ManualClock.h"
#include "System/QSystem.h"
#include "ZRLogicInterface.h"

using kit_test::KitMainWindow;

namespace {

// The event time is two seconds before the time of receipt, so a test can tell which of the two
// the code uses: the label shows iMsgTime, while the 60-second rule counts from iRecvTime.
MessageInfo_t Notice(const QString& device, const QString& channelName, int64_t received)
{
    MessageInfo_t msg;
    msg.strDeviceId = device;
    msg.strChannelName = channelName;
    msg.iChannelNo = 1;
    msg.iMsgTime = received - 2;
    msg.iRecvTime = received;
    return msg;
}

// Registers a channel that the dialogs can find by device id and channel number. The tests then
// recognise it by uid in the recorded plays and talks.
void AddChannel(FakeLogic& logic, int64_t uid, const std::string& device, int number)
{
    ZRLogic::ChannelInfo_t channel;
    channel.iUniqueID = uid;
    channel.strDeviceId = device;
    channel.iChannelId = number;
    logic.Device().AddChannel(channel);
}

// The name must be that of a QLabel inside the dialog, since the result of findChild is used
// directly.
QString Text(QWidget& dialog, const char* label)
{
    return dialog.findChild<QLabel*>(QString::fromLatin1(label))->text();
}

QPushButton* Button(QWidget& dialog, const char* name)
{
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
}

// Seconds of the application clock, the one the tests move through world.clock. Notices stamped
// with it age when a test advances that clock, without real waiting.
int64_t Now()
{
    return AppClock::Instance().NowMs() / 1000;
}

// Everything a test of the two dialogs needs, installed into the application object.
struct World {
    // The constructor's body runs after the members are built, so the fake device manager exists
    // when its address is published. The dialogs are created after this, with the pointer already
    // set.
    World() { theClientApp.m_pDeviceManager = &logic.Device(); }
    // Runs before the members are destroyed, so the global pointer is cleared while the manager
    // still exists.
    ~World() { theClientApp.m_pDeviceManager = nullptr; }

    kit_test::SkinSandbox sandbox;
    FakeLogic logic;
    KitMainWindow main;
    ManualClock clock;
    // Records toasts instead of showing them, so tests can read their text, success flag and
    // parent.
    kit_test::ScriptedPresenter prompts;
};

}  // namespace

// Each slot creates its World first and the dialog after it. Locals go in reverse order, so the
// dialog is destroyed while the device manager is still installed, which CallEventDlg needs to
// remove itself as an observer.
class SosAndCallDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The dialog works through a queue: the oldest alarm is on show, later ones wait, and each
    // button removes the shown one and brings up the next. It becomes visible with the first alarm
    // and hides, with its animation stopped, when the queue is empty.
    void sosShowsTheOldestAlarm()
    {
        World world;
        SosAlarmDlg dialog;
        QVERIFY(dialog.isHidden());
        QVERIFY(dialog.isModal());
        MessageInfo_t first = Notice(QStringLiteral("SN1"), QStringLiteral("Gate"), Now());
        // One related item is enough to enable the live view button; its content doesn't matter
        // here.
        first.vecRelated.resize(1);
        dialog.AddSosAlarm(first);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.IsAnimating());
        QCOMPARE(Text(dialog, "labMsg"), QStringLiteral("receive Gate SOS alarm"));
        QCOMPARE(Text(dialog, "labTime"), QDateTime::fromSecsSinceEpoch(first.iMsgTime).toString("yyyy/MM/dd HH:mm:ss"));
        QVERIFY(Button(dialog, "btnReal")->isEnabled());
        QCOMPARE(Button(dialog, "btnIgnore")->text(), QString(QChar(0xE642)));
        kit_test::Shot(&dialog, "SosAlarmDlg");
        // A later alarm waits; an alarm without related items offers no live view.
        world.clock.Advance(10000);
        MessageInfo_t second = Notice(QStringLiteral("SN2"), QStringLiteral("Hall"), Now());
        // Linked channels alone must not enable live view. This alarm has two of them but no
        // related items, and its button is checked to be off below.
        second.vecLinkChannels.resize(2);
        dialog.AddSosAlarm(second);
        QCOMPARE(Text(dialog, "labMsg"), QStringLiteral("receive Gate SOS alarm"));
        // The second alarm is now 30 seconds old, well inside the minute, so it is shown once the
        // first is ignored.
        world.clock.Advance(30000);
        Button(dialog, "btnIgnore")->click();
        QCOMPARE(Text(dialog, "labMsg"), QStringLiteral("receive Hall SOS alarm"));
        QVERIFY(!Button(dialog, "btnReal")->isEnabled());
        QVERIFY(dialog.isVisible());
        Button(dialog, "btnIgnore")->click();
        QVERIFY(dialog.isHidden());
        QVERIFY(!dialog.IsAnimating());
    }

    void sosDropsAlarmsOlderThanAMinute()
    {
        World world;
        SosAlarmDlg dialog;
        dialog.AddSosAlarm(Notice(QStringLiteral("SN1"), QStringLiteral("Gate"), Now()));
        world.clock.Advance(10000);
        const int64_t second = Now();
        dialog.AddSosAlarm(Notice(QStringLiteral("SN2"), QStringLiteral("Hall"), second));
        dialog.AddSosAlarm(Notice(QStringLiteral("SN3"), QStringLiteral("Yard"), second + 1));
        // Exactly 60 s after the second: it stays.
        world.clock.SetNowMs((second + 60) * 1000);
        Button(dialog, "btnIgnore")->click();
        QCOMPARE(Text(dialog, "labMsg"), QStringLiteral("receive Hall SOS alarm"));
        // 62 s after the third: both left are dropped and the dialog hides.
        world.clock.SetNowMs((second + 63) * 1000);
        // Age is checked when the queue moves on, not when a button is pressed. The shown alarm is
        // 63 seconds old and its evacuation still goes out.
        Button(dialog, "btnEvacuate")->click();
        QVERIFY(dialog.Queue().empty());
        QVERIFY(dialog.isHidden());
        QVERIFY(!dialog.IsAnimating());
        // Just one command, for the alarm that was on show. SN3 is dropped for its age without any
        // command to its device.
        QCOMPARE(world.logic.Device().Core().Calls("SetDefenceSceneMode").size(), std::size_t(1));
        QCOMPARE(world.logic.Device().Core().Calls("SetDefenceSceneMode").front().args, std::string("SN2|Disarm"));
    }

    void sosOpensTheLinkedChannels()
    {
        World world;
        // Channel n gets uid 1000 + n, so element i of the list, channel i + 1, must play as uid
        // 1001 + i.
        for (int n = 1; n <= 30; ++n)
            AddChannel(world.logic, 1000 + n, "SN9", n);
        SosAlarmDlg dialog;
        MessageInfo_t alarm = Notice(QStringLiteral("SN9"), QStringLiteral("Lobby"), Now());
        alarm.vecRelated.resize(1);
        for (int n = 1; n <= 30; ++n)
            alarm.vecLinkChannels.push_back(ZRLogic::PushLinkChannel_t{0, "SN9", std::to_string(n)});
        // Two entries that match no channel: an unknown device, and a channel that isn't a number.
        // They still take up windows 30 and 31, so the numbering follows the list and not the
        // matches.
        alarm.vecLinkChannels.push_back(ZRLogic::PushLinkChannel_t{0, "GONE", "1"});
        alarm.vecLinkChannels.push_back(ZRLogic::PushLinkChannel_t{0, "SN9", "x"});
        // Switched off beforehand so that the check after the click can see the live view action
        // turning it on again.
        world.main.titleBarEnabled = false;
        dialog.AddSosAlarm(alarm);
        Button(dialog, "btnReal")->click();
        // In list order, window i for element i; the live view opens windows 0 to 24 only and
        // nothing for an unknown channel (-1).
        QCOMPARE(world.main.plays.size(), 32);
        for (int i = 0; i < 30; ++i)
            QCOMPARE(world.main.plays[i], (KitMainWindow::Play{1001 + i, i, true}));
        QCOMPARE(world.main.plays[30], (KitMainWindow::Play{-1, 30, true}));
        QCOMPARE(world.main.plays[31], (KitMainWindow::Play{-1, 31, true}));  // "x" is channel 0
        QVERIFY(dialog.isHidden());
        QVERIFY(world.main.titleBarEnabled);

        // Ignore and evacuate leave a disabled title bar alone.
        world.main.titleBarEnabled = false;
        dialog.AddSosAlarm(alarm);
        Button(dialog, "btnIgnore")->click();
        dialog.AddSosAlarm(alarm);
        Button(dialog, "btnEvacuate")->click();
        QVERIFY(!world.main.titleBarEnabled);
        // No linked channels: live view only drops the alarm.
        alarm.vecLinkChannels.clear();
        dialog.AddSosAlarm(alarm);
        Button(dialog, "btnReal")->click();
        // Still the 32 plays of the first click: ignore, evacuate and the last live view added
        // none.
        QCOMPARE(world.main.plays.size(), 32);
        QVERIFY(dialog.Queue().empty());
    }

    // The animation has 17 frames and wraps around. The test steps it by calling the timer's slot
    // directly; no event loop runs in between, so the real timer can't add steps of its own.
    void sosAnimatesSeventeenFrames()
    {
        World world;
        SosAlarmDlg dialog;
        dialog.AddSosAlarm(Notice(QStringLiteral("SN1"), QStringLiteral("Gate"), Now()));
        // Taken as it is, since the checks depend on the distance from the start and not on a
        // fixed first frame.
        const int start = dialog.FrameIndex();
        QWidget* picture = dialog.findChild<QWidget*>(QStringLiteral("wgtSosAlarmPic"));
        for (int i = 0; i < 5; ++i)
            dialog.OnLoadPicTimeOut();
        const QImage image = dialog.grab().toImage();
        const QPoint centre = picture->mapTo(&dialog, picture->rect().center());
        // The green value encodes the frame: index k is painted with (k + 1) * 10. Starting from
        // 0, five steps lead to index 5 and green 60.
        QCOMPARE(QColor(image.pixel(centre)), QColor(200, (start + 5 + 1) * 10, 0));
        // Five steps and twelve more make 17, one full round back to the starting frame.
        for (int i = 0; i < 12; ++i)
            dialog.OnLoadPicTimeOut();
        QCOMPARE(dialog.FrameIndex(), start);
        // The band picture over the top 200 pixels.
        QCOMPARE(QColor(image.pixel(5, 5)), QColor(250, 230, 230));
        QTRY_VERIFY(dialog.FrameIndex() != start);  // the 40-ms timer runs
    }

    void timesReadInFullOrNotAtAll()
    {
        World world;
        SosAlarmDlg dialog;
        MessageInfo_t late = Notice(QStringLiteral("SN1"), QStringLiteral("Gate"), Now());
        // Kept in 32 bits this value would wrap to an earlier date, so the label shows whether the
        // full width survives down to the text. The time of receipt is still now, so the alarm
        // isn't dropped as old.
        late.iMsgTime = 5000000000LL;  // beyond 32 bits
        dialog.AddSosAlarm(late);
        QCOMPARE(Text(dialog, "labTime"), QDateTime::fromSecsSinceEpoch(5000000000LL).toString("yyyy/MM/dd HH:mm:ss"));
        QVERIFY(Text(dialog, "labTime").startsWith(QStringLiteral("2128/")));
        Button(dialog, "btnIgnore")->click();
        MessageInfo_t unset = late;
        // A negative time stands for none, and the label stays empty instead of showing a date
        // around 1970.
        unset.iMsgTime = -1;
        dialog.AddSosAlarm(unset);
        QCOMPARE(Text(dialog, "labTime"), QString());
    }

    // The ring starts with the first call, loops without end and is gone once that call is
    // answered or rejected. The call that moves up after it is shown silently.
    void callRingsForTheFirstCallOnly()
    {
        World world;
        // Held by pointer so that the test can destroy the dialog midway and see it remove itself
        // as an observer.
        auto dialog = std::make_unique<CallEventDlg>();
        QCOMPARE(world.logic.Journal().Matching("device:AddObserver").size(), std::size_t(1));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("DB call"));
        QVERIFY(!dialog->Ring());
        dialog->AddCallEvent(Notice(QStringLiteral("DB1"), QStringLiteral("Door"), Now()));
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->Ring());
        QCOMPARE(dialog->findChild<SoundClip*>(QString::fromLatin1(CallEventDlg::kRingObjectName)), dialog->Ring());
        QCOMPARE(dialog->Ring()->Loops(), SoundClip::kInfinite);
        QCOMPARE(dialog->Ring()->FileName(), QSystem::Instance()->MessageVoice);
        QCOMPARE(Text(*dialog, "labMsg"), QStringLiteral("receive [Door] call event"));
        kit_test::Shot(dialog.get(), "CallEventDlg");
        world.clock.Advance(5000);
        dialog->AddCallEvent(Notice(QStringLiteral("DB2"), QStringLiteral("Back door"), Now()));
        QCOMPARE(Text(*dialog, "labMsg"), QStringLiteral("receive [Door] call event"));
        Button(*dialog, "btnReject")->click();
        QVERIFY(!dialog->Ring());
        // Checked without running the event loop: the clip must be gone when the click returns,
        // not at some later deletion.
        QVERIFY(!dialog->findChild<SoundClip*>());
        QCOMPARE(world.logic.Device().Core().Calls("SetCallDevAction").front().args, std::string("DB1|refuse"));
        // The next call is shown without a ring.
        QCOMPARE(Text(*dialog, "labMsg"), QStringLiteral("receive [Back door] call event"));
        QVERIFY(!dialog->Ring());
        // Older than a minute when its turn comes: dropped, and the dialog hides.
        dialog->AddCallEvent(Notice(QStringLiteral("DB3"), QStringLiteral("Garage"), Now()));
        // The third call is now 61 seconds old, one past the limit. Rejecting the second call
        // drops it too, and nothing is left to show.
        world.clock.Advance(61000);
        Button(*dialog, "btnReject")->click();
        QVERIFY(dialog->Queue().empty());
        QVERIFY(dialog->isHidden());
        dialog.reset();
        QCOMPARE(world.logic.Journal().Matching("device:RemoveObserver").size(), std::size_t(1));
    }

    // Without the sound library a call is shown and answered all the same, silently; the log says
    // why there is no sound, once.
    void callWithoutTheSoundLibraryShowsSilently()
    {
        World world;
        LogLines log;
        // The loader asks for a library name that doesn't exist, which makes loading fail on any
        // machine.
        SoundLibrary missing([] { return SoundLibrary::LoadBesideProgram("libVeskProNoSuchSound.so"); });
        // Puts the previous library back when the scope ends, also when a failed check returns
        // early. It is declared after the missing library and so runs before that is destroyed,
        // which keeps the installed pointer valid.
        struct Installed {
            SoundLibrary* previous;
            ~Installed() { SoundLibrary::Install(previous); }
        } installed{SoundLibrary::Install(&missing)};
        auto dialog = std::make_unique<CallEventDlg>();
        dialog->AddCallEvent(Notice(QStringLiteral("DB1"), QStringLiteral("Door"), Now()));
        QVERIFY(dialog->isVisible());
        QCOMPARE(Text(*dialog, "labMsg"), QStringLiteral("receive [Door] call event"));
        QVERIFY(!dialog->Ring());
        QVERIFY(!dialog->findChild<SoundClip*>());
        QCOMPARE(log.Count(QStringLiteral("no sound: cannot load libVeskProNoSuchSound.so")), 1);
        Button(*dialog, "btnReject")->click();
        QCOMPARE(world.logic.Device().Core().Calls("SetCallDevAction").front().args, std::string("DB1|refuse"));
        dialog->AddCallEvent(Notice(QStringLiteral("DB2"), QStringLiteral("Gate"), Now()));
        QVERIFY(!dialog->Ring());
        // The shorter text matches any library name, so a second failed attempt would be counted
        // whatever it tried to load.
        QCOMPARE(log.Count(QStringLiteral("no sound: cannot load")), 1);  // tried once
    }

    // Accepting stops the ring and sends the request, but the call stays queued and visible until
    // the device replies. A response counts when both its sequence number and its action match;
    // only then does the dialog open talk and remove the call.
    void acceptedCallWaitsForItsOwnResponse()
    {
        World world;
        AddChannel(world.logic, 77, "DB1", 1);
        CallEventDlg dialog;
        dialog.AddCallEvent(Notice(QStringLiteral("DB1"), QStringLiteral("Door"), Now()));
        world.main.titleBarEnabled = false;
        Button(dialog, "btnAccept")->click();
        QVERIFY(!dialog.Ring());
        QCOMPARE(dialog.Queue().size(), std::size_t(1));
        QVERIFY(dialog.isVisible());
        const FakeCall answer = world.logic.Device().Core().Calls("SetCallDevAction").back();
        QCOMPARE(answer.args, std::string("DB1|answer"));
        // The dialog remembers the sequence number of its request, which is how it recognises the
        // reply.
        QCOMPARE(dialog.PendingAnswer(), answer.seq);

        // Another request's answer, and a response to "refuse", change nothing.
        Respond(world, answer.seq + 100, 0, "answer");
        // Here the number is right but the action is not. Matching by number alone would end the
        // call at this point.
        Respond(world, answer.seq, 0, "refuse");
        QCOMPARE(dialog.Queue().size(), std::size_t(1));
        QVERIFY(world.main.talks.isEmpty());
        // Its own answer: talk on the channel, the call goes, the title bar comes back.
        Respond(world, answer.seq, 0, "answer");
        // Talk is opened with the channel's uid, 77, looked up from the device id and channel
        // number in the notice.
        QTRY_COMPARE(world.main.talks, QVector<int64_t>{77});
        QVERIFY(dialog.Queue().empty());
        QVERIFY(dialog.isHidden());
        QVERIFY(world.main.titleBarEnabled);
        QVERIFY(world.prompts.toasts.isEmpty());
    }

    // The rows cover each outcome of a matching response. All of them remove the call; they differ
    // in whether talk opens and which toast appears.
    void responseResults_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("talks");
        QTest::newRow("accepted elsewhere") << 18 << true << "Call is accepted" << 0;
        QTest::newRow("failed") << 1 << true << "Accept failed" << 0;
        // Success for a channel that can't be found: no talk to open and no toast either, yet the
        // call still leaves the queue.
        QTest::newRow("ok, unknown channel") << 0 << false << "" << 0;
        QTest::newRow("ok") << 0 << true << "" << 1;
    }
    void responseResults()
    {
        QFETCH(int, result);
        QFETCH(bool, known);
        QFETCH(QString, toast);
        QFETCH(int, talks);
        World world;
        if (known)
            AddChannel(world.logic, 5, "DB1", 1);
        CallEventDlg dialog;
        dialog.AddCallEvent(Notice(QStringLiteral("DB1"), QStringLiteral("Door"), Now()));
        Button(dialog, "btnAccept")->click();
        // The number must be read while the answer is pending, so that the response matches this
        // request.
        Respond(world, dialog.PendingAnswer(), result, "answer");
        QTRY_VERIFY(dialog.Queue().empty());
        QCOMPARE(world.main.talks.size(), talks);
        QCOMPARE(world.prompts.toasts.size(), toast.isEmpty() ? 0 : 1);
        if (!toast.isEmpty()) {
            QCOMPARE(world.prompts.toasts.first().text, toast);
            QVERIFY(!world.prompts.toasts.first().success);
            // The toast hangs on the dialog, though the dialog's queue is empty by now.
            QCOMPARE(world.prompts.toasts.first().parent, &dialog);
        }
    }

    // Rejecting a call also gives up the answer it was waiting for. Otherwise a late reply would
    // be applied to whichever call has moved to the front.
    void responseAfterRejectChangesNothing()
    {
        World world;
        // Both devices have a channel, so talk opened by mistake for either call would show up in
        // the recorded list.
        AddChannel(world.logic, 5, "DB1", 1);
        AddChannel(world.logic, 6, "DB2", 1);
        CallEventDlg dialog;
        dialog.AddCallEvent(Notice(QStringLiteral("DB1"), QStringLiteral("Door"), Now()));
        dialog.AddCallEvent(Notice(QStringLiteral("DB2"), QStringLiteral("Back door"), Now()));
        Button(dialog, "btnAccept")->click();
        // Saved before the reject, since the late reply has to carry the number of the abandoned
        // request.
        const int seq = dialog.PendingAnswer();
        world.main.titleBarEnabled = false;
        Button(dialog, "btnReject")->click();
        QCOMPARE(Text(dialog, "labMsg"), QStringLiteral("receive [Back door] call event"));
        // The answer to the rejected call arrives: it neither opens talk to the next call's
        // device nor removes it.
        Respond(world, seq, 0, "answer");
        QCoreApplication::processEvents();
        QVERIFY(world.main.talks.isEmpty());
        QCOMPARE(dialog.Queue().size(), std::size_t(1));
        // Rejecting the last call leaves the title bar as it is.
        Button(dialog, "btnReject")->click();
        QVERIFY(dialog.Queue().empty());
        QVERIFY(!world.main.titleBarEnabled);
        // And with nothing queued a late answer reads no call.
        Respond(world, seq, 0, "answer");
        QCoreApplication::processEvents();
        QVERIFY(world.main.talks.isEmpty());
    }

private:
    // The device manager answers a call-device action from its own thread.
    static void Respond(World& world, int seq, int result, const char* action)
    {
        auto event = std::make_unique<ZRLogic::DeviceManagerSetCallDevActionEvent>();
        event->iKind = 1;
        event->iSeq = seq;
        event->iResult = result;
        event->strAction = action;
        // Ownership of the event moves to the fake, which hands it to the observers on its own
        // thread.
        world.logic.Device().Core().Deliver(std::move(event));
        // The order matters: first wait until the other thread has delivered, then run the events
        // it queued for the dialog's thread. Processing events before that could find nothing
        // queued yet.
        world.logic.WaitDelivered();
        QCoreApplication::processEvents();
    }
};

// QTEST_MAIN supplies main() with the application object that widgets need. The class sits in a
// source file, so the moc output included below has to come after its definition.
QTEST_MAIN(SosAndCallDialogsTest)
#include "SosAndCallDialogsTest.moc"
