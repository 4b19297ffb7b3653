// The push message centre: one table of push messages (type, edition, "msgTime", category and
// local time) and the records they become; notifications delivered by the fake managers from
// their own threads reach the GUI thread, a burst of them in batches and in order, a failed
// event or one without a message gives nothing, and the centre stops observing when it goes.
#include <QApplication>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <memory>

#include "AppStandInWorld.h"
#include "ClientAppReset.h"
#include "Common/Notify/PushMessageCenter.h"
#include "Common/TextCut.h"
#include "DeviceManagerEvents.h"
#include "FakeLogic.h"
#include "MainFrame/QGRTClientApp.h"
#include "ManualClock.h"
#include "PushManagerEvents.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"

namespace {

// The receive time handed to the conversion as a plain argument, so records that fall back to it
// can be compared exactly without touching a clock. It differs from every other time in the table,
// so the source of a record's time can be read off its value.
constexpr int64_t kNow = 1768467600;  // 2026-01-15 09:00:00 UTC

// Builds a fully filled message in which only type, time, category and local time vary. Title and
// body are set even for types whose records must come out without them, so an empty text in a
// record is the conversion's decision and not missing input. The type goes into the JSON
// unescaped, so it must not contain quotes or backslashes.
ZRLogic::PushMessage_t Message(const std::string& type, int64_t msgTime, const std::string& category,
                               const std::string& localTime)
{
    ZRLogic::PushMessage_t m;
    // The spaces around the colon and the closing newline matter: later tests compare this text
    // byte for byte with what the main window received, which shows that the alert is passed on as
    // it came and not written anew.
    m.strAlertJson = "{\"msgType\" : \"" + type + "\"}\n";
    m.iMsgId = 4711;
    m.strMsgType = type;
    m.iMsgTime = msgTime;
    m.strMsgTitle = "Title of it";
    m.strMsgBody = "Body of it";
    m.strDeviceId = "DEV000001";
    m.iChannelId = 2;
    m.strChannelName = "Front gate";
    m.strToken = "tok-99";
    m.strPicUrl = "http://127.0.0.1:1/a.jpg";
    m.strLocalTime = localTime;
    m.strCategory = category;
    m.strExtra1 = "after local time";
    m.strExtra4 = "after the flag";
    m.strExtra5 = "https://example.com/detail?isLink=true";
    m.iExtraNumber = 50;
    m.bExtraFlag = true;
    // The related item names another device than the message itself, so a record that took the
    // wrong one would show it.
    ZRLogic::PushRelatedItem_t related;
    related.strText2 = "DEV000009";
    m.vecRelatedItems.push_back(related);
    ZRLogic::PushLinkChannel_t link;
    link.strDeviceId = "DEV000001";
    link.strChannelId = "3";
    m.vecLinkChannels.push_back(link);
    return m;
}

// Seconds of a local date and time in the test's zone (Europe/Berlin, UTC+1 in January).
int64_t LocalSeconds(int y, int mo, int d, int h, int mi, int s)
{
    // Read in the process's own time zone. With the clock one hour ahead of UTC, 2026-01-14
    // 18:30:05 is 17:30:05 UTC, which gives 1768411805.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toSecsSinceEpoch();
}

}  // namespace

// Three ways into the centre are tested: the static ToMessage, which needs no centre at all;
// events delivered through the fake managers, which cross threads; and the centre's signals
// emitted directly on the GUI thread, which skip the crossing. Qt Test runs init and cleanup
// around every test function and every data row, so no row sees the state of another.
class PushMessageCenterTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    // Qt Test pairs a table with its test by the "_data" suffix, so the two have to be renamed
    // together.
    void messagesBecomeRecords_data();
    void messagesBecomeRecords();
    void copiedFields();
    void longTextsCutToThePopup_data();
    void longTextsCutToThePopup();
    void deliveredFromTheManagersThreads();
    void failedAndEmptyEventsGiveNothing();
    void aBurstCrossesInBatches();
    void stopsObservingWhenDeleted();
    void theMainWindowIsReachedThroughItsSeam();
    void aDeviceMessageLongerThanADetailStopsHere();

private:
    // Both objects are made in init and deleted in cleanup; they are null between tests.
    SettingsSandbox* m_sandbox = nullptr;
    FakeLogic* m_logic = nullptr;
};

void PushMessageCenterTest::init()
{
    m_sandbox = new SettingsSandbox();
    m_logic = new FakeLogic();
    ResetClientApp();
    // The centre's constructor takes no managers, yet it registers with these two, so they have to
    // be in place before a test creates one. They are set after the reset so that the reset cannot
    // undo them, and they stay owned by m_logic.
    theClientApp.m_pDeviceManager = &m_logic->Device();
    theClientApp.m_pPushManager = &m_logic->Push();
}

void PushMessageCenterTest::cleanup()
{
    // The application is reset while the fake managers still exist, and only then are they
    // deleted. Centres are local to the tests, so they have already removed themselves as
    // observers by the time this runs.
    ResetClientApp();
    delete m_logic;
    m_logic = nullptr;
    delete m_sandbox;
    m_sandbox = nullptr;
}

void PushMessageCenterTest::messagesBecomeRecords_data()
{
    // The first five columns are input and the rest is the expected record. "native" is the
    // edition flag, which the row names call domestic when true. The column order must match the
    // streamed values of each row, and the types must match those fetched in the test.
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("native");
    QTest::addColumn<qint64>("msgTime");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("localTime");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("alarmType");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("toMainWindow");

    // 2026-01-14 14:13:20 UTC. It lies apart from both the local time below and kNow, so a row
    // tells which of the three sources the record's time came from.
    const qint64 given = 1768400000;
    const qint64 local = LocalSeconds(2026, 1, 14, 18, 30, 5);
    // A valid local time is supplied here as well, to show that the domestic edition ignores it
    // for alarms and keeps msgTime.
    QTest::newRow("motion, domestic: msgTime") << "videoMotion" << true << given << "" << "20260114T183005" << 3 << 0
                                               << given << "" << "Body of it" << false;
    QTest::newRow("human, domestic") << "human" << true << given << "" << "" << 3 << 1 << given << ""
                                     << "Body of it" << false;
    // The same input with the edition flag turned: the alarm's time now comes from its local time
    // text.
    QTest::newRow("motion, other edition: local time") << "videoMotion" << false << given << "" << "20260114T183005"
                                                       << 3 << 0 << local << "" << "Body of it" << false;
    // In the other edition an alarm without a usable local time gets -1. It falls back neither to
    // msgTime, which is valid here, nor to the time of receipt.
    QTest::newRow("motion, other edition, no local time") << "videoMotion" << false << given << "" << "" << 3 << 0
                                                          << qint64(-1) << "" << "Body of it" << false;
    // Dashes, the colon and the missing seconds make this text differ from the 20260114T183005
    // form, so it counts as no local time and gives -1.
    QTest::newRow("motion, other edition, bad local time") << "videoMotion" << false << given << ""
                                                           << "2026-01-14 18:30" << 3 << 0 << qint64(-1) << ""
                                                           << "Body of it" << false;
    // A msgTime of 0 means that no time was given, and the record takes the time of receipt
    // instead.
    QTest::newRow("motion, domestic, msgTime 0: received") << "videoMotion" << true << qint64(0) << "" << "" << 3 << 0
                                                           << qint64(kNow) << "" << "Body of it" << false;
    QTest::newRow("system, domestic: title") << "system" << true << given << "" << "" << 6 << 3 << given
                                             << "Title of it" << "Body of it" << false;
    // The edition decides whether a system message keeps its title, but not where its time comes
    // from: msgTime is used even without a local time, where an alarm in this edition would get
    // -1.
    QTest::newRow("system, other edition: no title") << "system" << false << given << "" << "" << 6 << 3 << given
                                                     << "" << "Body of it" << false;
    QTest::newRow("system, msgTime 0") << "system" << false << qint64(0) << "" << "" << 6 << 3 << qint64(kNow) << ""
                                       << "Body of it" << false;
    // The type is decided before the category: "system" stays kind 6 and keeps its texts although
    // the category says "user". The next two rows use types without a meaning of their own, and
    // there the category picks the kind, 8 or 6.
    QTest::newRow("category user, type system: system") << "system" << true << given << "user" << "" << 6 << 3
                                                        << given << "Title of it" << "Body of it" << false;
    QTest::newRow("category user") << "friendly" << true << given << "user" << "" << 8 << 3 << given << "" << ""
                                   << true;
    QTest::newRow("category system, other type") << "notice" << true << given << "system" << "" << 6 << 3 << given
                                                 << "" << "" << true;
    // The device message types are recognised by name alone and give kind 9. Their records carry
    // neither title nor text, and the message goes to the main window too.
    QTest::newRow("online") << "online" << true << given << "" << "" << 9 << 3 << given << "" << "" << true;
    QTest::newRow("offline") << "offline" << false << given << "" << "" << 9 << 3 << given << "" << "" << true;
    QTest::newRow("remoteLogin") << "remoteLogin" << true << given << "" << "" << 9 << 3 << given << "" << ""
                                 << true;
    QTest::newRow("storageRecoverOk") << "storageRecoverOk" << false << qint64(0) << "" << "" << 9 << 3
                                      << qint64(kNow) << "" << "" << true;
}

void PushMessageCenterTest::messagesBecomeRecords()
{
    QFETCH(QString, type);
    QFETCH(bool, native);
    QFETCH(qint64, msgTime);
    QFETCH(QString, category);
    QFETCH(QString, localTime);
    QFETCH(int, kind);
    QFETCH(int, alarmType);
    QFETCH(qint64, time);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, toMainWindow);

    // ToMessage gets the edition and the current time as arguments, so each row depends on its own
    // values only and needs neither a centre nor an event loop.
    const PushMessageCenter::Conversion c = PushMessageCenter::ToMessage(
        Message(type.toStdString(), msgTime, category.toStdString(), localTime.toStdString()), native, kNow);
    QCOMPARE(c.record.iMsgKind, kind);
    QCOMPARE(c.record.iAlarmType, alarmType);
    QCOMPARE(c.record.iMsgTime, time);
    QCOMPARE(c.record.iRecvTime, kNow);
    QCOMPARE(c.record.strTitle, title);
    QCOMPARE(c.record.strText, text);
    QCOMPARE(c.bToMainWindow, toMainWindow);
    QCOMPARE(c.record.strMsgType, type);
}

void PushMessageCenterTest::copiedFields()
{
    const MessageInfo_t r =
        PushMessageCenter::ToMessage(Message("videoMotion", 5, "", "20260114T183005"), true, kNow).record;
    QCOMPARE(r.iMsgId, int64_t(4711));
    QCOMPARE(r.strDeviceId, QStringLiteral("DEV000001"));
    QCOMPARE(r.iChannelNo, 2);
    // The message carries the device's channel number but not the program's channel UID, so the
    // conversion leaves -1 for unknown.
    QCOMPARE(r.iChannelUID, int64_t(-1));
    QCOMPARE(r.strChannelName, QStringLiteral("Front gate"));
    QCOMPARE(r.strToken, QStringLiteral("tok-99"));
    QCOMPARE(r.strPicUrl, QStringLiteral("http://127.0.0.1:1/a.jpg"));
    // The picture is marked as remote and has no local path yet, since converting a message
    // downloads nothing.
    QVERIFY(r.bRemotePic);
    QVERIFY(r.strPicPath.isEmpty());
    // The original text is kept even in the domestic edition, which takes the record's time from
    // msgTime.
    QCOMPARE(r.strLocalTime, std::string("20260114T183005"));
    QCOMPARE(r.strDetailUrl, QStringLiteral("https://example.com/detail?isLink=true"));
    QCOMPARE(r.iExtValue, 50);
    QVERIFY(r.bRelatedPic);
    // The two extra texts cross over: strExtra4 becomes strExtText1 and strExtra1 becomes
    // strExtText2. The values differ so that a swap would be noticed.
    QCOMPARE(r.strExtText1, QStringLiteral("after the flag"));
    QCOMPARE(r.strExtText2, QStringLiteral("after local time"));
    QCOMPARE(r.vecRelated.size(), size_t(1));
    QCOMPARE(r.vecRelated[0].strText2, std::string("DEV000009"));
    QCOMPARE(r.vecLinkChannels.size(), size_t(1));
    QCOMPARE(r.vecLinkChannels[0].strChannelId, std::string("3"));
    QCOMPARE(r.iSeq, -1);
}

void PushMessageCenterTest::longTextsCutToThePopup_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("alarm") << QByteArray("videoMotion");
    QTest::newRow("system message") << QByteArray("system");
}

// A 200 KB body, title and channel name from the cloud are cut where they enter, with an
// ellipsis, to what the pop-up, its tooltip and the detail page can show.
void PushMessageCenterTest::longTextsCutToThePopup()
{
    QFETCH(QByteArray, type);
    ZRLogic::PushMessage_t m = Message(type.constData(), 5, "", "20260114T183005");
    m.strMsgBody = std::string(200 * 1024, 'b');
    m.strMsgTitle = std::string(200 * 1024, 't');
    m.strChannelName = std::string(200 * 1024, 'c');
    const MessageInfo_t r = PushMessageCenter::ToMessage(m, true, kNow).record;
    // The ellipsis counts towards the limit: the cut text including it is exactly kBody long.
    QCOMPARE(r.strText.size(), TextCut::kBody);
    QVERIFY(r.strText.endsWith(TextCut::kEllipsis));
    QCOMPARE(r.strChannelName.size(), TextCut::kName);
    // Only the system row has a title to measure; an alarm's record has none.
    if (type == "system")
        QCOMPARE(r.strTitle.size(), TextCut::kLine);
}

void PushMessageCenterTest::deliveredFromTheManagersThreads()
{
    AppStandInWorld world;
    PushMessageCenter center;
    QSignalSpy notes(&center, &PushMessageCenter::SignalNotificationsWaiting);
    QSignalSpy online(&center, &PushMessageCenter::SignalChannelOnline);
    QSignalSpy upgrade(&center, &PushMessageCenter::SignalUpgradeStatus);
    QSignalSpy sd(&center, &PushMessageCenter::SignalNotifySdState);

    auto push = std::make_unique<ZRLogic::PushManagerNotifyMessageEvent>();
    push->iResult = 0;
    push->pPushMessage = new ZRLogic::PushMessage_t(Message("videoMotion", 7, "", ""));
    m_logic->Push().Core().Deliver(std::move(push));

    auto on = std::make_unique<ZRLogic::DeviceManagerNotifyChannelOnlineEvent>();
    on->iResult = 0;
    // 4294967298 does not fit into 32 bits. A UID squeezed through an int on its way would arrive
    // as 2.
    on->iChnlUID = 0x100000002LL;
    on->bOnline = true;
    m_logic->Device().Core().Deliver(std::move(on));
    auto up = std::make_unique<ZRLogic::DeviceManagerNotifyUpgradeEvent>();
    up->iResult = 0;
    up->iChnlUID = 12;
    up->bSuccess = true;
    m_logic->Device().Core().Deliver(std::move(up));
    auto card = std::make_unique<ZRLogic::DeviceManagerSdStateEvent>();
    card->iResult = 0;
    // The two escaped bytes are one letter in UTF-8. Read as Latin-1 they would become two
    // characters, and the comparison at the end would fail.
    card->strJson = "{\"state\":\"f\xc3\xbcll\"}";
    m_logic->Device().Core().Deliver(std::move(card));

    // The two managers deliver independently, so each needs its own wait. The card event is the
    // last of the three device events; once it has arrived, the online and upgrade events before
    // it have too, and their counts can be compared without waiting.
    QTRY_COMPARE(world.popup.notices.size(), size_t(1));
    QTRY_COMPARE(sd.size(), 1);
    QCOMPARE(notes.size(), 1);
    QCOMPARE(online.size(), 1);
    QCOMPARE(upgrade.size(), 1);
    const MessageInfo_t& message = world.popup.notices.front();
    QCOMPARE(message.iMsgId, int64_t(4711));
    QCOMPARE(message.strMsgType, QStringLiteral("videoMotion"));
    QCOMPARE(message.iMsgKind, 3);
    QCOMPARE(message.iChannelNo, 2);
    QCOMPARE(online.at(0).at(0).value<int64_t>(), int64_t(0x100000002LL));
    QCOMPARE(online.at(0).at(1).toBool(), true);
    QCOMPARE(sd.at(0).at(0).toString(), QString::fromUtf8("{\"state\":\"f\xc3\xbcll\"}"));
}

void PushMessageCenterTest::failedAndEmptyEventsGiveNothing()
{
    PushMessageCenter center;
    QSignalSpy notes(&center, &PushMessageCenter::SignalNotificationsWaiting);
    QSignalSpy online(&center, &PushMessageCenter::SignalChannelOnline);

    auto failed = std::make_unique<ZRLogic::PushManagerNotifyMessageEvent>();
    failed->iResult = 3;
    failed->pPushMessage = new ZRLogic::PushMessage_t(Message("videoMotion", 7, "", ""));
    // The return value can be seen only by calling the observer directly, and this has to come
    // before the event is moved into Deliver. A failed event gives -1 even though it carries a
    // complete message.
    QCOMPARE(center.OnNotifyEvent(failed.get()), -1);
    m_logic->Push().Core().Deliver(std::move(failed));
    auto empty = std::make_unique<ZRLogic::PushManagerNotifyMessageEvent>();
    empty->iResult = 0;
    // Success without a message is no error: the answer is 0, and nothing is queued.
    QCOMPARE(center.OnNotifyEvent(empty.get()), 0);
    m_logic->Push().Core().Deliver(std::move(empty));
    auto offline = std::make_unique<ZRLogic::DeviceManagerNotifyChannelOnlineEvent>();
    offline->iResult = 1;
    m_logic->Device().Core().Deliver(std::move(offline));
    m_logic->Push().Core().WaitDelivered();
    m_logic->Device().Core().WaitDelivered();
    // Checked before the event loop runs, because processing events could empty the queue and hide
    // a message that had wrongly been put there.
    QCOMPARE(center.WaitingCount(), 0);
    // Runs whatever the deliveries may have posted to the GUI thread, so the zero counts below
    // cover queued work as well.
    QCoreApplication::processEvents();
    QCOMPARE(notes.size(), 0);
    QCOMPARE(online.size(), 0);
}

// A burst of pushed messages delivered while the GUI thread is busy crosses as one queued call:
// the messages wait together and reach the pop-up in their order, at most kMaxBatch a turn,
// every one of them; the alert the main window reads keeps its place among them.
void PushMessageCenterTest::aBurstCrossesInBatches()
{
    AppStandInWorld world;
    MainWindowRecorder main;
    theClientApp.m_pMainFrame = &main;
    PushMessageCenter center;
    QSignalSpy waiting(&center, &PushMessageCenter::SignalNotificationsWaiting);
    // Two full batches and a part of a third, so both the limit per turn and the remainder are
    // exercised: 2500 messages with a batch of 1000.
    constexpr int kBurst = 2 * PushMessageCenter::kMaxBatch + 500;
    constexpr int kOnline = 1500;  // the 1500th message is an "online" alert
    for (int i = 1; i <= kBurst; ++i) {
        auto push = std::make_unique<ZRLogic::PushManagerNotifyMessageEvent>();
        push->iResult = 0;
        ZRLogic::PushMessage_t m = Message(i == kOnline ? "online" : "videoMotion", 7, "", "");
        // Numbered from 1 in the order of delivery, so that the pop-up's list can be checked for
        // gaps, repeats and swaps.
        m.iMsgId = i;
        push->pPushMessage = new ZRLogic::PushMessage_t(m);
        m_logic->Push().Core().Deliver(std::move(push));
    }
    m_logic->Push().Core().WaitDelivered();
    // This function occupies the GUI thread and has not yet returned to the event loop, so the
    // whole burst must still be waiting. One signal stands for all of it: messages that join a
    // waiting queue do not signal again.
    QCOMPARE(center.WaitingCount(), kBurst);
    QCOMPARE(waiting.size(), 1);

    QTRY_COMPARE(static_cast<int>(world.popup.notices.size()), kBurst);
    for (int i = 0; i < kBurst; ++i)
        QCOMPARE(world.popup.notices[static_cast<size_t>(i)].iMsgId, int64_t(i + 1));
    // Two full turns, the alert splitting the second, and the rest.
    QCOMPARE(world.popup.batches, (std::vector<int>{1000, 499, 501, 500}));
    // Turn one brings 1 to 1000. Turn two brings 1001 to 2000, but message 1500 is the alert, so
    // 1001 to 1499 (499) go first and 1500 to 2000 (501) follow. Turn three brings the last 500.
    // The alert reaches the main window once and still has its place in the pop-up's list.
    QCOMPARE(main.calls, (std::vector<std::string>{"silence {\"msgType\" : \"online\"}\n"}));
    QCOMPARE(center.WaitingCount(), 0);
    // The later turns were started without emitting the signal again.
    QCOMPARE(waiting.size(), 1);
}

void PushMessageCenterTest::stopsObservingWhenDeleted()
{
    auto center = std::make_unique<PushMessageCenter>();
    QCOMPARE(m_logic->Journal().Matching("push:AddObserver").size(), size_t(1));
    QCOMPARE(m_logic->Journal().Matching("device:AddObserver").size(), size_t(1));
    center.reset();
    // Read only after the centre is gone, so the journal holds its removals.
    const std::vector<std::string> entries = m_logic->Journal().Entries();
    int push = -1;
    int device = -1;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        // rfind with position 0 looks at the start of the entry only, which makes it a prefix
        // test. The check for a negative index keeps the first match.
        if (push < 0 && entries[i].rfind("push:RemoveObserver", 0) == 0)
            push = i;
        if (device < 0 && entries[i].rfind("device:RemoveObserver", 0) == 0)
            device = i;
    }
    QVERIFY(push >= 0);
    // Fixes the order of removal, push before device. As push is at least 0 here, this also proves
    // that the device entry was found.
    QVERIFY(device > push);
    // Nothing reaches a deleted centre.
    auto late = std::make_unique<ZRLogic::PushManagerNotifyMessageEvent>();
    // A valid event that a live centre would accept, so only the removed observer keeps it from
    // being handled.
    late->iResult = 0;
    late->pPushMessage = new ZRLogic::PushMessage_t(Message("videoMotion", 7, "", ""));
    m_logic->Push().Core().Deliver(std::move(late));
    m_logic->Push().Core().WaitDelivered();
    QCoreApplication::processEvents();
}

// What the centre hands the main window goes through the main window's interface, so any main
// window (here one that writes it down) receives it.
void PushMessageCenterTest::theMainWindowIsReachedThroughItsSeam()
{
    MainWindowRecorder main;
    theClientApp.m_pMainFrame = &main;
    {
        // The inner block ends the centre's life while the main window pointer is still set.
        PushMessageCenter center;
        emit center.SignalChannelOnline(31, false);
        emit center.SignalUpgradeStatus(32, true);
        emit center.SignalNotifySdState(QStringLiteral("{\"sd\":1}"));
        // Emitted on the GUI thread with no event loop running: the calls compared below must have
        // been made during the emit itself.
        emit center.SignalNotification(Message("friendly", kNow, "user", ""));  // its alert goes to the window
        emit center.SignalNotification(Message("videoMotion", kNow, "", ""));   // an alarm does not
    }
    theClientApp.m_pMainFrame = nullptr;
    QCOMPARE(main.calls, (std::vector<std::string>{"online 31 off", "upgrade 32 done", "sd {\"sd\":1}",
                                                   "silence {\"msgType\" : \"friendly\"}\n"}));
}

// A device message is a JSON text for the device-configuration page: one longer than a detail
// text (a pushed message may be a mebibyte) goes no further than the centre, whose record of it
// still reaches the pop-up in its place.
void PushMessageCenterTest::aDeviceMessageLongerThanADetailStopsHere()
{
    AppStandInWorld world;
    MainWindowRecorder main;
    theClientApp.m_pMainFrame = &main;
    PushMessageCenter center;
    ZRLogic::PushMessage_t longest = Message("online", kNow, "", "");
    const std::string head = "{\"msgType\":\"online\",\"pad\":\"";
    // Head, padding and the two closing characters add up to exactly kMaxPageMessageBytes, the
    // longest text that still passes. The next line guards this sum should the head change.
    longest.strAlertJson = head + std::string(PushMessageCenter::kMaxPageMessageBytes - head.size() - 2, 'p') + "\"}";
    QCOMPARE(longest.strAlertJson.size(), size_t(PushMessageCenter::kMaxPageMessageBytes));
    ZRLogic::PushMessage_t over = longest;
    // The padding alone is 1048576 bytes, so the whole text is over the limit whatever surrounds
    // it.
    over.strAlertJson = "{\"msgType\":\"offline\",\"pad\":\"" + std::string(1 << 20, 'p') + "\"}";
    // The long one goes first: the main window must receive only the second, which also shows that
    // a refused message does not block the one after it.
    emit center.SignalNotification(over);
    emit center.SignalNotification(longest);
    theClientApp.m_pMainFrame = nullptr;
    QCOMPARE(main.calls, (std::vector<std::string>{"silence " + longest.strAlertJson}));
    QCOMPARE(static_cast<int>(world.popup.notices.size()), 2);
}

int main(int argc, char** argv)
{
    // The application object must exist before the tests run, since waiting and queued calls need
    // its event loop. The number of failed tests becomes the exit code.
    QApplication app(argc, argv);
    PushMessageCenterTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "PushMessageCenterTest.moc"
