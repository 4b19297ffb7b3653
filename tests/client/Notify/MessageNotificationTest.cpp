// The notification pop-up: paging titles, sizes, the countdown ticked by hand (opaque four
// seconds, nine fade steps, hidden at five, held while hovered), the place on the work area,
// kinds never shown, the silent unchecking of "Not prompt", the tone only with the prompt on,
// "Open Location" through the reveal double, detail addresses through the URL opener double,
// the newest 200 alarms kept; and the card's pictures: a failed download shows the placeholder
// and is asked again once 2 s later, an encrypted picture decrypts with the remembered key on a
// worker thread, a notice keeps the old image, no key reaches a log.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <mutex>

#include "AppStandInWorld.h"
#include "ClientAppReset.h"
#include "CompositingDouble.h"
#include "Common/DesktopServices.h"
#include "Common/DownloadManager/PictureDownloader.h"
#include "Common/KeyMemory/KeyMemory.h"
#include "Common/Notify/MessageNotification.h"
#include "Common/Notify/MessageTimer.h"
#include "Common/Notify/NotifyPictureLoader.h"
#include "Common/PictureLoaderThread.h"
#include "AppStandInWorld.h"
#include "FakeLogic.h"
#include "FileRevealerDouble.h"
#include "LogLines.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/Playback/PlayBackFunction.h"
#include "Monitor/RealMonitor/RealPlayFunction.h"
#include "ManualClock.h"
#include "NotifyTestSupport.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"
#include "UrlOpenerDouble.h"
#include "vtl/DPrintLog.h"

using notifytest::MiddleColour;
using notifytest::PictureBytes;

namespace {

// The channel whose rights in init() include "Alarm", so an alarm on it may show; Alarm() uses it
// unless told otherwise.
constexpr int64_t kChannel = 9001;
// Registered in init() with the same serial but without the "Alarm" right, for the paths where an
// alarm must be dropped.
constexpr int64_t kNoAlarmRight = 9002;
const char* const kSerial = "CAM000001";
// The key of the encrypted picture test. It is a distinctive text, so that finding it in a log
// line can mean nothing but a leaked key.
const char* const kRemembered = "Remembered-Key-42";

// Builds an alarm wholly from its id: Alarm(3) is "Gate 3", three seconds after the base time,
// with picture address ".../pic/3.jpg". A test can therefore call Alarm(1) again later and get the
// same address. iSeq is left alone, because the pop-up numbers the messages itself.
MessageInfo_t Alarm(int64_t id, int64_t channel = kChannel)
{
    MessageInfo_t m;
    m.iMsgId = id;
    m.iMsgKind = 3;
    m.iAlarmType = 0;
    m.strMsgType = QStringLiteral("videoMotion");
    m.iChannelUID = channel;
    m.strDeviceId = QString::fromLatin1(kSerial);
    m.strChannelName = QStringLiteral("Gate %1").arg(id);
    m.strText = QStringLiteral("Motion detection");
    m.iMsgTime = 1768467600 + id;
    m.bRemotePic = true;
    // The address is unique for each id, which matters because download answers are matched to
    // alarms by it. It points to the local machine, so a real attempt never leaves it.
    m.strPicUrl = QStringLiteral("http://127.0.0.1:9/pic/%1.jpg").arg(id);
    return m;
}

// A message with just a kind and a text. It carries no picture, channel or id, so tests add the
// fields they need and tell notices apart by text.
MessageInfo_t Notice(int kind, const QString& text = QStringLiteral("Snapshot saved"))
{
    MessageInfo_t m;
    m.iMsgKind = kind;
    m.strText = text;
    return m;
}

// Messages of a script: "a1-450" alarms 1 to 450, "x7" alarm 7 of a channel without the alarm
// right, "n0" a notice, "s1" a snapshot, "f4" a friend request (kinds 0, 1, 4), "m9" a message
// the pop-up never shows (kind 9).
QList<MessageInfo_t> Script(const QString& script)
{
    QList<MessageInfo_t> out;
    // Skipping empty parts makes an empty script give an empty list, and guarantees that at(0)
    // below has a character to read.
    for (const QString& token : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QChar what = token.at(0);
        // "a1-450" loses its letter and splits into "1" and "450". "x7" gives the single part "7",
        // which is both first and last, so the loop below runs once.
        const QStringList range = token.mid(1).split(QLatin1Char('-'));
        const int from = range.first().toInt();
        const int to = range.last().toInt();
        // The range includes both ends. Any letter without a branch of its own ends in the last
        // one, where the id serves just as a count: "m1-3" gives three identical messages of kind
        // 9.
        for (int id = from; id <= to; ++id) {
            if (what == QLatin1Char('a'))
                out.append(Alarm(id));
            else if (what == QLatin1Char('x'))
                out.append(Alarm(id, kNoAlarmRight));
            else if (what == QLatin1Char('n'))
                out.append(Notice(0, QStringLiteral("Notice %1").arg(id)));
            else if (what == QLatin1Char('s'))
                out.append(Notice(1, QStringLiteral("Snapshot %1").arg(id)));
            else if (what == QLatin1Char('f'))
                out.append(Notice(4, QStringLiteral("Friend %1").arg(id)));
            else
                out.append(Notice(9));
        }
    }
    return out;
}

// The pop-up's running numbers of the messages.
QList<int> Seqs(const QList<MessageInfo_t>& messages)
{
    // Lists are compared by these numbers because notices have no id of their own. Two pop-ups
    // given the same messages have to number them alike.
    QList<int> ids;
    for (const MessageInfo_t& m : messages)
        ids.append(m.iSeq);
    return ids;
}

}  // namespace

// Qt Test calls the private slots in turn, with init() before and cleanup() after each test and
// each data row, so every row starts from fresh fakes. A slot ending in _data supplies the rows
// for the slot of the same name. The fixtures are raw pointers so that cleanup() can take them
// down in a chosen order, also after a check has failed and left its test early.
class MessageNotificationTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void alarmsPageWithTheirCount();
    void floodRefreshesTheCardOnceAFrame();
    void pagingBackThenTimingOutStartsAfresh();
    void sizesByKind();
    void anAlarmAfterANoticeShowsItself_data();
    void anAlarmAfterANoticeShowsItself();
    void translucentOnlyWhereComposited_data();
    void translucentOnlyWhereComposited();
    void countdownFadesAndHides();
    void hoverHoldsTheWindow();
    void placedInsideTheWorkArea();
    void kindsEightAndNineAndUnknownNeverShow();
    void alarmsNeedTheAlarmRight();
    void theMainWindowIsReachedThroughItsSeam();
    void notPromptIsUncheckedSilently();
    void toneOnlyWithThePromptOn();
    void openLocationRevealsTheSavedFile_data();
    void openLocationRevealsTheSavedFile();
    void engineNoticesOpenTheirSavedFiles();
    void detailAddresses_data();
    void detailAddresses();
    void theNewest200AlarmsAreKept();
    void aBatchEndsAsItsMessagesOneByOne_data();
    void aBatchEndsAsItsMessagesOneByOne();

    void failedDownloadShowsPlaceholderAndRetriesOnce();
    void secondFailureEndsTheRetries();
    void answerForAnotherAlarmUpdatesOnlyIt();
    void encryptedPictureDecryptsOnAWorker();
    void wrongKeyKeepsThePlaceholder();
    void aFileLongerThanADecryptionTakesIsNeverDecrypted_data();
    void aFileLongerThanADecryptionTakesIsNeverDecrypted();
    void noticeKeepsTheOldImage();
    void cardsAsSeen();
    void downloadCardLineIsWholeOrElided_data();
    void downloadCardLineIsWholeOrElided();

private:
    // Runs the countdown by calling the timer's slot directly, so no real time has to pass.
    void Tick(MessageNotification& popup, int ticks);
    // Returns the full path, or an empty string when the file could not be written.
    QString WriteFile(const QString& name, const QByteArray& bytes);
    // To be called after a picture file was handed over and before the image is checked.
    void WaitLoaded(MessageNotification& popup);

    // Made first and deleted last, so the settings of the sandbox outlive every other fixture.
    SettingsSandbox* m_sandbox = nullptr;
    // Owns the device and video fakes that the application object points to, so it must live until
    // that object has been reset.
    FakeLogic* m_logic = nullptr;
    ManualClock* m_clock = nullptr;
    QTemporaryDir* m_files = nullptr;
    // DesktopServices is given this raw pointer, which has to be taken out again before the double
    // is deleted. The same goes for m_opener.
    desktop::FileRevealerDouble* m_revealer = nullptr;
    desktop::UrlOpenerDouble* m_opener = nullptr;
    notifytest::ToneCounter* m_tones = nullptr;
};

void MessageNotificationTest::init()
{
    m_sandbox = new SettingsSandbox();
    // The settings file has to be in place before ReloadSettings() reads it, hence the order of
    // these steps.
    m_sandbox->WriteProgramFile(QStringLiteral("SystemConfig.ini"), "[NormalConfig]\nMessagePrompt=1\n");
    SettingsSandbox::ReloadSettings();
    m_logic = new FakeLogic();
    m_clock = new ManualClock();
    m_files = new QTemporaryDir();
    ResetClientApp();
    // The application object just borrows these pointers. They are set after the reset, and
    // cleanup() resets it again before m_logic goes.
    theClientApp.m_pDeviceManager = &m_logic->Device();
    theClientApp.m_pVideoPlayer = &m_logic->Video();
    // Set directly as well, because several tests switch the prompt off and the next one must not
    // inherit that.
    QSystem::Instance()->MessagePrompt = true;

    ZRLogic::ChannelInfo_t channel;
    channel.iUniqueID = kChannel;
    channel.strDeviceId = kSerial;
    channel.iChannelId = 1;
    // In mode 0 the serial number is the picture key. The encrypted picture test registers the
    // channel again with mode 1.
    channel.iEncryptMode = 0;
    m_logic->Device().AddChannel(channel);
    m_logic->Device().SetRights(kChannel, 1, "Real,RecordReplay,Alarm");
    // A copy, so it differs from the first channel in its ids and rights alone. A dropped alarm
    // can then be put down to the missing right and nothing else.
    ZRLogic::ChannelInfo_t other = channel;
    other.iUniqueID = kNoAlarmRight;
    other.iChannelId = 2;
    m_logic->Device().AddChannel(other);
    m_logic->Device().SetRights(kNoAlarmRight, 1, "Real,RecordReplay");

    // The placeholder, where the program looks for it.
    const QImage placeholder = QImage::fromData(PictureBytes(QColor(200, 200, 200)));
    // QImage::save() does not create folders, so without this the placeholder would silently be
    // missing and every comparison with its grey (200, 200, 200) would fail.
    QDir().mkpath(QStringLiteral("Skin/theme1/playback"));
    placeholder.save(QString::fromLatin1(MessageNotification::kPlaceholder));

    m_revealer = new desktop::FileRevealerDouble();
    DesktopServices::Install(m_revealer);
    m_opener = new desktop::UrlOpenerDouble();
    DesktopServices::Install(m_opener);
    m_tones = new notifytest::ToneCounter();
}

void MessageNotificationTest::cleanup()
{
    // Everything is taken down roughly against the order of init(): first what others point to is
    // taken out, then the objects are deleted. Setting each pointer to null keeps a stale address
    // from surviving into the next test.
    delete m_tones;
    m_tones = nullptr;
    // Install() is overloaded for the two kinds of double, so a bare nullptr would be ambiguous.
    // The cast picks the slot to empty.
    DesktopServices::Install(static_cast<desktop::FileRevealer*>(nullptr));
    DesktopServices::Install(static_cast<desktop::UrlOpener*>(nullptr));
    delete m_revealer;
    m_revealer = nullptr;
    delete m_opener;
    m_opener = nullptr;
    // Just one test makes a key memory. It is deleted here rather than there, so that a failed
    // check in that test does not leave it behind, and before m_files, whose folder it was given.
    if (theClientApp.m_pKeyMemory) {
        delete theClientApp.m_pKeyMemory;
        theClientApp.m_pKeyMemory = nullptr;
    }
    ResetClientApp();
    delete m_files;
    m_files = nullptr;
    delete m_clock;
    m_clock = nullptr;
    delete m_logic;
    m_logic = nullptr;
    delete m_sandbox;
    m_sandbox = nullptr;
}

void MessageNotificationTest::Tick(MessageNotification& popup, int ticks)
{
    // A tick stands for 100 ms, the interval of the hide timer. A whole life without hovering is
    // 50 ticks: 40 opaque, 9 fading and 1 that hides.
    for (int i = 0; i < ticks; ++i)
        popup.OnHideTimeOut();
}

QString MessageNotificationTest::WriteFile(const QString& name, const QByteArray& bytes)
{
    const QString path = m_files->filePath(name);
    QFile file(path);
    // A short write counts as a failure too, so no test goes on with half a picture. Folders in
    // the name are not created, the caller has to do that. The file is closed as the function
    // returns, before the caller can use the path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void MessageNotificationTest::WaitLoaded(MessageNotification& popup)
{
    // First the loader has to finish its work, then its result still has to reach this thread
    // through the event loop. The second pass handles what the first one left or caused to be
    // posted.
    popup.PictureLoader()->WaitIdle();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void MessageNotificationTest::alarmsPageWithTheirCount()
{
    MessageNotification popup;
    popup.AddMessage(Alarm(1), -1);
    QVERIFY(popup.isVisible());
    // The first number is the place of the shown alarm, the second the length of the list. While
    // the newest alarm is shown, the card moves on with each new one.
    QCOMPARE(popup.CardTitle(), QStringLiteral("NEW (1/1)"));
    popup.AddMessage(Alarm(2), -1);
    QCOMPARE(popup.CardTitle(), QStringLiteral("NEW (2/2)"));
    popup.AddMessage(Alarm(3), -1);
    QCOMPARE(popup.CardTitle(), QStringLiteral("NEW (3/3)"));
    QCOMPARE(popup.CurrentMessage().iMsgId, int64_t(3));
    auto* prev = popup.findChild<QPushButton*>(QStringLiteral("btnPrev"));
    auto* next = popup.findChild<QPushButton*>(QStringLiteral("btnNext"));
    // The newest of three is shown, so there is something before it and nothing after it.
    QVERIFY(prev->isEnabled());
    QVERIFY(!next->isEnabled());

    popup.OnBtnPrev();  // looking at the second
    QCOMPARE(popup.CardTitle(), QStringLiteral("NEW (2/3)"));
    popup.AddMessage(Alarm(4), -1);
    // Having paged back, the person keeps the alarm looked at: the total grows from 3 to 4 while
    // the place stays 2, and "next" has somewhere to go.
    QCOMPARE(popup.CardTitle(), QStringLiteral("NEW (2/4)"));
    QCOMPARE(popup.CurrentMessage().iMsgId, int64_t(2));
    QVERIFY(next->isEnabled());
    // The running numbers start at 0, so the second alarm has number 1.
    QCOMPARE(popup.CurrentMessage().iSeq, 1);
}

void MessageNotificationTest::translucentOnlyWhereComposited_data()
{
    QTest::addColumn<bool>("composited");
    QTest::newRow("composited desktop") << true;
    QTest::newRow("plain X11") << false;
}

void MessageNotificationTest::translucentOnlyWhereComposited()
{
    // Without a compositor a translucent pop-up would show black where its shadow margin is.
    QFETCH(bool, composited);
    desktop::CompositingDouble compositing(composited);
    // Installed just around the constructor, because that is where the pop-up asks whether the
    // desktop is composited. It is taken out before the first check, as a failing check would
    // leave a pointer to a dead local.
    desktop::Compositing::Install(&compositing);
    MessageNotification popup;
    desktop::Compositing::Install(nullptr);
    // Shows that the answer came from the double and not from the real desktop of the machine
    // running the test.
    QVERIFY(compositing.Calls() >= 1);
    QCOMPARE(popup.testAttribute(Qt::WA_TranslucentBackground), composited);
    QCOMPARE(popup.property("translucent").toBool(), composited);
    popup.AddMessage(Alarm(1), -1);
    // The corner pixel lies in the shadow margin: fully clear with a compositor, fully opaque
    // without one.
    QCOMPARE(popup.grab().toImage().pixelColor(0, 0).alpha(), composited ? 0 : 255);
}

// A thousand alarms in one go: every one is counted and listed at once (the newest 200 kept),
// the card is refreshed (painted, its picture asked for) once at once and once when the frame
// ends, for the newest alarm.
void MessageNotificationTest::floodRefreshesTheCardOnceAFrame()
{
    MessageNotification popup;
    // The loop never returns to the event loop, so the refresh due at the end of the frame cannot
    // run until QTRY_VERIFY below lets events through.
    for (int i = 1; i <= 1000; ++i)
        popup.AddMessage(Alarm(i), -1);
    QCOMPARE(popup.MessagesTaken(), 1000);
    QCOMPARE(popup.AlarmList().size(), MessageNotification::kMaxAlarms);
    // Alarms 1 to 1000 with 200 kept leave 801 to 1000.
    QCOMPARE(popup.AlarmList().first().iMsgId, int64_t(801));
    QCOMPARE(popup.CardTitle(), QStringLiteral("NEW (200/200)"));
    // The list, the title and the current message are up to date at once. Just the refresh of the
    // card lags, which is why the count below is 1 and one more is pending.
    QCOMPARE(popup.CurrentMessage().iMsgId, int64_t(1000));
    QCOMPARE(popup.RefreshCount(), 1);
    QVERIFY(popup.RefreshPending());
    QTRY_VERIFY(!popup.RefreshPending());
    QCOMPARE(popup.RefreshCount(), 2);
    QCOMPARE(popup.CurrentMessage().iMsgId, int64_t(1000));

    popup.AddMessage(Alarm(1001), -1);
    QCOMPARE(popup.CurrentMessage().iMsgId, int64_t(1001));
    QCOMPARE(popup.MessagesTaken(), 1001);
    // One further alarm after the flood costs one further refresh, from 2 to 3.
    QTRY_COMPARE(popup.RefreshCount(), 3);
}

void MessageNotificationTest::pagingBackThenTimingOutStartsAfresh()
{
    MessageNotification popup;
    popup.AddMessage(Alarm(1), -1);
    popup.AddMessage(Alarm(2), -1);
    // Fifty ticks are a full life, so the window hides by itself. As nobody had paged, alarms 1
    // and 2 stay listed and the next one is the third of three.
    Tick(popup, 50);  // nobody looked: the alarms stay gathered
    QVERIFY(!popup.isVisible());
    popup.AddMessage(Alarm(3), -1);
    QCOMPARE(popup.CardTitle(), QStringLiteral("NEW (3/3)"));

    // Paging back marks the list as looked at. When the window then times out the list is emptied,
    // and the next alarm counts from 1 again.
    popup.OnBtnPrev();
    Tick(popup, 50);
    QVERIFY(!popup.isVisible());
    QCOMPARE(popup.AlarmList().size(), 0);
    popup.AddMessage(Alarm(4), -1);
    QCOMPARE(popup.CardTitle(), QStringLiteral("NEW (1/1)"));

    // Closing by the button empties the list as well, without any paging before it.
    popup.OnBtnClose();
    QVERIFY(!popup.isVisible());
    popup.AddMessage(Alarm(5), -1);
    QCOMPARE(popup.CardTitle(), QStringLiteral("NEW (1/1)"));
}

void MessageNotificationTest::sizesByKind()
{
    MessageNotification popup;
    popup.AddMessage(Notice(0, QStringLiteral("Disk space is low")), -1);
    // The size of a notice on a fresh window. Later in this test the same kind appears at another
    // size, because it takes over the one it finds.
    QCOMPARE(popup.size(), QSize(400, 200));
    QCOMPARE(popup.CardTitle(), QStringLiteral("NEW"));
    popup.AddMessage(Alarm(1), -1);
    QCOMPARE(popup.size(), QSize(412, 212));
    auto* prev = popup.findChild<QPushButton*>(QStringLiteral("btnPrev"));
    QVERIFY(prev->isVisible());
    // A snapshot card has a title of its own, the channel name, and swaps the paging buttons and
    // the "Not prompt" box for "Open Location".
    MessageInfo_t shot = Notice(1);
    shot.strChannelName = QStringLiteral("Lobby entrance");
    popup.AddMessage(shot, -1);
    QCOMPARE(popup.size(), QSize(412, 192));
    QVERIFY(!prev->isVisible());
    QCOMPARE(popup.CardTitle(), QStringLiteral("Lobby entrance"));
    QVERIFY(popup.findChild<QPushButton*>(QStringLiteral("btnFileLocation"))->isVisible());
    QVERIFY(!popup.findChild<QCheckBox*>(QStringLiteral("chkNotPrompt"))->isVisible());
    popup.AddMessage(Notice(0), -1);  // a notice keeps the size it finds
    QCOMPARE(popup.size(), QSize(412, 192));
    popup.AddMessage(Alarm(2), -1);  // the next alarm brings the whole alarm list back
    // The first alarm is still counted after a snapshot and a notice: other kinds replace what is
    // shown but do not empty the alarm list.
    QCOMPARE(popup.CardTitle(), QStringLiteral("NEW (2/2)"));
    QVERIFY(popup.findChild<QPushButton*>(QStringLiteral("m_btnOpenAlarmRecord"))->isVisible());
    QVERIFY(popup.findChild<QPushButton*>(QStringLiteral("m_btnRealVideo"))->isVisible());
}

// An alarm that comes while another kind's notice is up shows itself, and its buttons act on
// it; one that comes while an alarm is shown keeps the alarm the person looks at.
void MessageNotificationTest::anAlarmAfterANoticeShowsItself_data()
{
    QTest::addColumn<QString>("before");   // taken one by one
    QTest::addColumn<bool>("pagedBack");   // then the person pages back once
    QTest::addColumn<QString>("between");  // then these
    QTest::addColumn<QString>("title");    // shown once the last alarm came
    QTest::addColumn<int>("shown");        // the alarm shown then
    QTest::newRow("three alarms, a snapshot") << "a1-3" << false << "s9" << "NEW (4/4)" << 4;
    // Alarms 1 and 2 are followed by alarm 4, so the place (3) and the id (4) differ. A mix-up of
    // the two would show here.
    QTest::newRow("two alarms, a notice") << "a1-2" << false << "n9" << "NEW (3/3)" << 4;
    QTest::newRow("paged back, a snapshot") << "a1-3" << true << "s9" << "NEW (4/4)" << 4;
    // The one row where the new alarm must not take over: alarm 2 of 1 to 3 is shown, alarm 4
    // makes the list four long, and the card stays at 2.
    QTest::newRow("paged back, nothing between") << "a1-3" << true << "" << "NEW (2/4)" << 2;
    // Alarm 5 comes before alarm 4, so the list is 1, 2, 3, 5, 4. The fifth place holds id 4,
    // since the order is that of arrival and not of ids.
    QTest::newRow("notice, then alarm, then notice") << "a1-3" << false << "n8 a5 s9" << "NEW (5/5)" << 4;
}

void MessageNotificationTest::anAlarmAfterANoticeShowsItself()
{
    QFETCH(QString, before);
    QFETCH(bool, pagedBack);
    QFETCH(QString, between);
    QFETCH(QString, title);
    QFETCH(int, shown);
    MessageNotification popup;
    for (const MessageInfo_t& m : Script(before))
        popup.AddMessage(m, -1);
    if (pagedBack)
        popup.OnBtnPrev();
    for (const MessageInfo_t& m : Script(between))
        popup.AddMessage(m, -1);
    popup.AddMessage(Alarm(4), -1);
    QCOMPARE(popup.CardTitle(), title);
    QCOMPARE(popup.CurrentMessage().iMsgId, int64_t(shown));
    QCOMPARE(popup.CurrentMessage().strChannelName, QStringLiteral("Gate %1").arg(shown));
    auto* next = popup.findChild<QPushButton*>(QStringLiteral("btnNext"));
    // "Next" must agree with the place in the shown list: enabled exactly when another entry
    // follows.
    QCOMPARE(next->isEnabled(), popup.CurrentIndex() + 1 < popup.ShowList().size());

    // The buttons hand out the whole message. Checking the id inside the signal proves that they
    // act on the alarm shown, not on a message left from before the notice.
    QSignalSpy records(&popup, &MessageNotification::SignalQueryAlarmRecord);
    QSignalSpy live(&popup, &MessageNotification::SignalRealVideoByAlarm);
    popup.findChild<QPushButton*>(QStringLiteral("m_btnOpenAlarmRecord"))->click();
    popup.findChild<QPushButton*>(QStringLiteral("m_btnRealVideo"))->click();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().first().value<MessageInfo_t>().iMsgId, int64_t(shown));
    QCOMPARE(live.size(), 1);
    QCOMPARE(live.first().first().value<MessageInfo_t>().iMsgId, int64_t(shown));
}

void MessageNotificationTest::countdownFadesAndHides()
{
    MessageNotification popup;
    popup.AddMessage(Alarm(1), -1);
    QVERIFY(popup.HideTimer()->isActive());
    QCOMPARE(popup.HideTimer()->interval(), 100);
    // 40 ticks of 100 ms are the four opaque seconds. The next tick is the first to fade.
    Tick(popup, 40);
    QVERIFY(popup.isVisible());
    QCOMPARE(popup.windowOpacity(), 1.0);
    QList<double> fade;
    for (int i = 0; i < 9; ++i) {
        popup.OnHideTimeOut();
        // Rounded to tenths, so that small errors from repeated subtraction or from how the
        // opacity is stored do not upset the comparison.
        fade << qRound(popup.windowOpacity() * 10) / 10.0;
    }
    QCOMPARE(fade, (QList<double>{0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1}));
    QVERIFY(popup.isVisible());
    // The fiftieth tick. It hides the window and must also stop the timer, or it would go on
    // firing for a hidden window.
    popup.OnHideTimeOut();
    QVERIFY(!popup.isVisible());
    QVERIFY(!popup.HideTimer()->isActive());
}

void MessageNotificationTest::hoverHoldsTheWindow()
{
    MessageNotification popup;
    popup.AddMessage(Alarm(1), -1);
    QEvent enter(QEvent::Enter);
    // sendEvent() delivers at once and does not take ownership, so the event may live on the
    // stack.
    QCoreApplication::sendEvent(&popup, &enter);
    // 500 ticks are ten whole lives, enough to show that hovering holds the countdown and does not
    // merely slow it.
    Tick(popup, 500);
    QVERIFY(popup.isVisible());
    QCOMPARE(popup.windowOpacity(), 1.0);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&popup, &leave);
    // The last hovered tick left 4.9 s.
    Tick(popup, 48);
    QVERIFY(popup.isVisible());
    // Of the 49 ticks left, 48 are used. That is the last fade step, opacity 0.1, and one more
    // tick hides the window.
    QCOMPARE(qRound(popup.windowOpacity() * 10), 1);
    Tick(popup, 1);
    QVERIFY(!popup.isVisible());
}

void MessageNotificationTest::placedInsideTheWorkArea()
{
    const QRect area(100, 50, 1820, 1000);  // right 1919, bottom 1049
    // QRect::right() is the last column inside, 100 + 1820 - 1 = 1919, and bottom() likewise 50 +
    // 1000 - 1 = 1049. This gives the point (1504, 834) that the real window is checked against
    // below.
    QCOMPARE(MessageNotification::PopupPosition(area, QSize(412, 212)), QPoint(1919 - 412 - 3, 1049 - 212 - 3));
    MessageNotification popup;
    // Starts at a value that AddMessage() is not given here, so finding -1 afterwards proves that
    // the source was asked and got the screen number unchanged.
    int asked = -2;
    popup.SetWorkAreaSource([&](int screen) {
        asked = screen;
        return area;
    });
    popup.AddMessage(Alarm(1), -1);
    QCOMPARE(asked, -1);
    QCOMPARE(popup.pos(), QPoint(1504, 834));
    // x = right - width - 3 with right the area's last column: three more columns after the
    // window's last one before the area's last.
    QCOMPARE(popup.geometry().right(), area.right() - 4);
    QCOMPARE(popup.geometry().bottom(), area.bottom() - 4);
}

void MessageNotificationTest::kindsEightAndNineAndUnknownNeverShow()
{
    MessageNotification popup;
    // 10 and -1 stand for kinds the pop-up does not know. One pop-up takes all four, so a kind
    // that was wrongly listed would also spoil the checks after it.
    for (int kind : {8, 9, 10, -1}) {
        MessageInfo_t m = Notice(kind);
        m.strMsgType = QStringLiteral("someType");
        popup.AddMessage(m, -1);
        QVERIFY2(!popup.isVisible(), qPrintable(QString::number(kind)));
        QCOMPARE(popup.ShowList().size(), 0);
    }
}

void MessageNotificationTest::alarmsNeedTheAlarmRight()
{
    MessageNotification popup;
    popup.AddMessage(Alarm(1, kNoAlarmRight), -1);
    QVERIFY(!popup.isVisible());
    // The right is checked before anything else happens: no tone, no window and no entry in the
    // list.
    QCOMPARE(m_tones->plays, 0);
    QCOMPARE(popup.AlarmList().size(), 0);
}

// The pop-up asks the main window, through its interface, to connect the pop-up's requests as it
// is made, and hands it alarms (with the alarm right) and new-message marks.
void MessageNotificationTest::theMainWindowIsReachedThroughItsSeam()
{
    MainWindowRecorder main;
    // Must be set before the pop-up is made, because the connection is asked for in its
    // constructor.
    theClientApp.m_pMainFrame = &main;
    {
        // The inner block destroys the pop-up while the recorder is still installed. The pointer
        // is cleared after that.
        MessageNotification popup;
        QCOMPARE(main.connected, &popup);
        popup.AddMessage(Alarm(7), -1);
        popup.AddMessage(Alarm(8, kNoAlarmRight), -1);
        popup.AddMessage(Notice(6), -1);
        popup.AddMessage(Notice(4), -1);
    }
    theClientApp.m_pMainFrame = nullptr;
    // The whole record in order: alarm 8 is absent for lack of the right, kind 6 is marked
    // "system" and kind 4 "friend". The comparison also fails on any additional call.
    QCOMPARE(main.calls,
             (std::vector<std::string>{"connect", "alarm 7", "new message system", "new message friend"}));
}

void MessageNotificationTest::notPromptIsUncheckedSilently()
{
    MessageNotification popup;
    QSignalSpy changed(QSystem::Instance(), &QSystem::SignalValueChanged);
    popup.AddMessage(Alarm(1), -1);
    auto* box = popup.findChild<QCheckBox*>(QStringLiteral("chkNotPrompt"));
    QVERIFY(box->isVisible());
    // setChecked() sends the same toggled signal as a click, so it runs the path of a real user:
    // the setting goes off, the window hides and one change is announced.
    box->setChecked(true);  // the user: no more pop-ups
    QVERIFY(!QSystem::Instance()->MessagePrompt);
    QVERIFY(!popup.isVisible());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("MessagePrompt"));

    // Switched on again elsewhere; the box is still checked until an alarm shows.
    QSystem::Instance()->MessagePrompt = true;
    // The checked box is now out of step with the setting. The next alarm has to clear it, and if
    // that went through the normal path it would announce a change nobody made.
    QVERIFY(box->isChecked());
    popup.AddMessage(Alarm(2), -1);
    QVERIFY(popup.isVisible());
    QVERIFY(!box->isChecked());
    QCOMPARE(changed.size(), 1);  // unchecked without a word
    QVERIFY(QSystem::Instance()->MessagePrompt);
}

void MessageNotificationTest::toneOnlyWithThePromptOn()
{
    MessageNotification popup;
    // With the prompt off an alarm gives neither sound nor window, although its channel has the
    // right.
    QSystem::Instance()->MessagePrompt = false;
    popup.AddMessage(Alarm(1), -1);
    QCOMPARE(m_tones->plays, 0);
    QVERIFY(!popup.isVisible());
    QSystem::Instance()->MessagePrompt = true;
    popup.AddMessage(Alarm(2), -1);
    QCOMPARE(m_tones->plays, 1);
    QCOMPARE(m_tones->lastFile, QSystem::Instance()->MessageVoice);
    // Compares just the end of the path, since the folder before it depends on where the sandbox
    // is.
    QVERIFY(m_tones->lastFile.endsWith(QStringLiteral("AlarmSounds/1.wav")));
    popup.AddMessage(Notice(1), -1);  // snapshots are silent
    QCOMPARE(m_tones->plays, 1);
}

void MessageNotificationTest::openLocationRevealsTheSavedFile_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("cover");
    QTest::addColumn<QString>("shown");
    QTest::newRow("snapshot") << 1 << "L20260115090000123.jpg" << "L20260115090000123.jpg";
    // For a recording the message carries the cover picture, and the file to show is the video
    // beside it with the same base name.
    QTest::newRow("recording") << 2 << "L20260115090000124.jpg" << "L20260115090000124.mp4";
    // Just the suffix at the end may change. Replacing every ".jpg" would also turn the folder
    // "a.jpg dir" into "a.mp4 dir", which does not exist.
    QTest::newRow("recording in a folder named .jpg") << 2 << "a.jpg dir/L1.jpg" << "a.jpg dir/L1.mp4";
    // Quotes and spaces have to survive the way into a file URL, which is why the comparison below
    // uses the fully encoded form.
    QTest::newRow("name with a quote and spaces") << 1 << "it's \"my\" shot.jpg" << "it's \"my\" shot.jpg";
}

void MessageNotificationTest::openLocationRevealsTheSavedFile()
{
    QFETCH(int, kind);
    QFETCH(QString, cover);
    QFETCH(QString, shown);
    // Makes the subfolder that one row needs, as WriteFile() does not. For the other rows the
    // folder is there already and mkpath() simply succeeds.
    QVERIFY(QDir(m_files->path()).mkpath(QFileInfo(m_files->filePath(cover)).path()));
    const QString coverPath = WriteFile(cover, PictureBytes(Qt::blue, "JPG"));
    QVERIFY(!coverPath.isEmpty());
    if (shown != cover)
        QVERIFY(!WriteFile(shown, "video").isEmpty());

    MessageNotification popup;
    MessageInfo_t m = Notice(kind);
    m.strPicUrl = coverPath;  // a local file
    popup.AddMessage(m, -1);
    // A local path in strPicUrl is taken as the saved file at once, with no download and no answer
    // to wait for.
    QCOMPARE(popup.CurrentMessage().strPicPath, coverPath);
    auto* location = popup.findChild<QPushButton*>(QStringLiteral("btnFileLocation"));
    QVERIFY(location->isVisible());
    location->click();
    QCOMPARE(m_revealer->ShownItems(),
             QStringList{QUrl::fromLocalFile(m_files->filePath(shown)).toString(QUrl::FullyEncoded)});
    QVERIFY(popup.isVisible());  // the window stays

    // With the file manager refusing, the same click falls back to opening the folder that holds
    // the file.
    m_revealer->SetFileManagerAnswers(false);  // no file manager: its folder
    location->click();
    QCOMPARE(m_revealer->OpenedFolders(), QStringList{QFileInfo(m_files->filePath(shown)).absolutePath()});
}

// The notices the live and the record-play engines raise for a snapshot and a recording reach
// the pop-up through the application object, and "Open Location" shows the very files the
// player was told to write (the recording beside its cover).
void MessageNotificationTest::engineNoticesOpenTheirSavedFiles()
{
    // Both engines write under these folders, so they are pointed into the temporary directory and
    // made before the first capture.
    QSystem::Instance()->strCurCapPath = m_files->filePath(QStringLiteral("Capture"));
    QSystem::Instance()->strCurRecPath = m_files->filePath(QStringLiteral("Record"));
    QVERIFY(QDir().mkpath(QSystem::Instance()->strCurCapPath) && QDir().mkpath(QSystem::Instance()->strCurRecPath));
    MessageNotification popup;
    MainWindowStandIn mainWindow;
    // An int whose address serves as a non-null SosAlarmDlg pointer. There is no dialog behind it,
    // so nothing may use it as one, and the pointer is set back to null at the end.
    int sosStandIn = 0;
    theClientApp.m_pMessageNotification = &popup;
    theClientApp.m_pMainFrame = &mainWindow;
    theClientApp.m_pSosAlarmDlg = reinterpret_cast<SosAlarmDlg*>(&sosStandIn);
    auto* location = popup.findChild<QPushButton*>(QStringLiteral("btnFileLocation"));
    // The file the player was last told to write by `op`, made as the player would.
    const auto written = [this](const char* op) {
        // The fake records its calls instead of writing files, so the path has to be read from the
        // arguments of the latest call.
        const std::vector<FakeCall> calls = m_logic->Video().Core().Calls(op);
        if (calls.empty())
            return QString();
        // The path is what follows the first '|'. Without one, find() returns npos, npos + 1 wraps
        // to 0, and the whole text is taken.
        const QString path = QFile::decodeName(QByteArray::fromStdString(calls.back().args.substr(calls.back().args.find('|') + 1)));
        QFile file(path);
        // Creates the file for real, since the fake player wrote nothing. The content is a JPG
        // even for the video, which is enough because the test just looks at its path.
        if (!file.open(QIODevice::WriteOnly) || file.write(PictureBytes(Qt::blue, "JPG")) <= 0)
            return QString();
        return path;
    };
    const auto revealed = [this] {
        // The double stores file URLs. The last one is turned back into a local path, so it can be
        // compared with what written() returned.
        const QStringList shown = m_revealer->ShownItems();
        return shown.isEmpty() ? QString() : QUrl(shown.last()).toLocalFile();
    };

    RealPlayFunction live;
    PlayBackFunction playback;
    // Both engines have the same three steps, so one loop checks them. The lambdas hold references
    // to live and playback, which outlive the list.
    struct Case {
        const char* name;
        std::function<int()> capture;
        std::function<int()> startRecord;
        std::function<int()> stopRecord;
    };
    const std::vector<Case> cases = {
        {"live", [&] { return live.Capture(0); }, [&] { return live.StartRecord(0); }, [&] { return live.StopRecord(0); }},
        {"playback", [&] { return playback.Capture(200); }, [&] { return playback.StartRecord(200); },
         [&] { return playback.StopRecord(200); }},
    };
    for (const Case& c : cases) {
        QCOMPARE(c.capture(), 0);
        const QString snapshot = written("SnapPic");
        QVERIFY2(!snapshot.isEmpty(), c.name);
        QCOMPARE(popup.CurrentMessage().iMsgKind, 1);
        QVERIFY2(location->isVisible(), c.name);
        location->click();
        QCOMPARE(revealed(), snapshot);

        // Starting a recording makes the player write two files, a cover by SnapPic and the video
        // by StartRecord. Both are created here, before stopRecord() raises the notice that refers
        // to them.
        QCOMPARE(c.startRecord(), 0);
        const QString cover = written("SnapPic");
        const QString video = written("StartRecord");
        QVERIFY2(!cover.isEmpty() && !video.isEmpty(), c.name);
        QCOMPARE(c.stopRecord(), 0);
        QCOMPARE(popup.CurrentMessage().iMsgKind, 2);
        QCOMPARE(popup.CurrentMessage().strPicPath, cover);  // the card shows the cover
        location->click();
        // The card shows the cover, but "Open Location" must reveal the video.
        QCOMPARE(revealed(), video);
    }
    // Two engines with a snapshot and a recording each make four reveals, so none was sent twice.
    QCOMPARE(m_revealer->ShownItems().size(), 4);
    // These pointers refer to locals of this function, so they are cleared before it ends.
    theClientApp.m_pSosAlarmDlg = nullptr;
    theClientApp.m_pMainFrame = nullptr;
    theClientApp.m_pMessageNotification = nullptr;
}

void MessageNotificationTest::detailAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("browser");
    QTest::newRow("https") << "https://example.com/notice?id=3&isLink=true" << true;
    QTest::newRow("http") << "http://127.0.0.1:8080/n?isLink=true" << true;
    // Two conditions must hold together: an http or https scheme and the text "isLink=true" in
    // exactly this case. This row and the next fulfil the second but not the first; the two after
    // them have the scheme but not the exact text.
    QTest::newRow("file") << "file:///etc/passwd?isLink=true" << false;
    QTest::newRow("javascript") << "javascript:alert(1)//isLink=true" << false;
    QTest::newRow("without isLink=true") << "https://example.com/notice?id=3" << false;
    QTest::newRow("isLink in capitals") << "https://example.com/n?ISLINK=TRUE" << false;
    QTest::newRow("empty") << "" << false;
}

void MessageNotificationTest::detailAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, browser);
    // The rule is checked by itself first, then once more through the button, so a failure tells
    // which of the two is wrong.
    QCOMPARE(MessageNotification::OpensInBrowser(address), browser);
    MessageNotification popup;
    QSignalSpy detail(&popup, &MessageNotification::SignalShowDetail);
    MessageInfo_t m = Notice(6, QStringLiteral("Maintenance tonight"));
    m.iMsgId = 77;
    m.strTitle = QStringLiteral("Notice");
    m.strDetailUrl = address;
    popup.AddMessage(m, -1);
    // The button is looked up by its text. If none matches, look stays null and the check below
    // fails instead of crashing.
    QPushButton* look = nullptr;
    for (QPushButton* b : popup.findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Look Detail"))
            look = b;
    }
    QVERIFY(look && look->isVisible());
    look->click();
    // The window hides in both cases, whether the address goes to the browser or the details are
    // shown inside the program.
    QVERIFY(!popup.isVisible());
    if (browser) {
        QCOMPARE(m_opener->Opened().size(), 1);
        QCOMPARE(m_opener->Opened().first().toString(), QUrl(address, QUrl::TolerantMode).toString());
        QCOMPARE(detail.size(), 0);
    } else {
        // An address that does not qualify never reaches the opener. The signal takes its place
        // and carries the id, the title, the text and the number 1.
        QCOMPARE(m_opener->Opened().size(), 0);
        QCOMPARE(detail.size(), 1);
        QCOMPARE(detail.at(0).at(0).value<int64_t>(), int64_t(77));
        QCOMPARE(detail.at(0).at(1).toString(), QStringLiteral("Notice"));
        QCOMPARE(detail.at(0).at(2).toString(), QStringLiteral("Maintenance tonight"));
        QCOMPARE(detail.at(0).at(3).toInt(), 1);
    }
}

void MessageNotificationTest::theNewest200AlarmsAreKept()
{
    MessageNotification popup;
    // Ids 0 to 199 fill the list exactly. Nothing is dropped until the next alarm, which pushes
    // out id 0.
    for (int i = 0; i < 200; ++i)
        popup.AddMessage(Alarm(i), -1);
    QCOMPARE(popup.AlarmList().size(), 200);
    QCOMPARE(popup.CardTitle(), QStringLiteral("NEW (200/200)"));
    popup.AddMessage(Alarm(200), -1);
    QCOMPARE(popup.AlarmList().size(), 200);
    QCOMPARE(popup.AlarmList().first().iMsgId, int64_t(1));
    QCOMPARE(popup.AlarmList().last().iMsgId, int64_t(200));
    QCOMPARE(popup.CardTitle(), QStringLiteral("NEW (200/200)"));
    QCOMPARE(popup.CurrentMessage().iMsgId, int64_t(200));

    popup.OnBtnPrev();  // looking at 199 when 201 arrives: it stays shown
    popup.AddMessage(Alarm(201), -1);
    QCOMPARE(popup.CurrentMessage().iMsgId, int64_t(199));
    // The list was 1 to 200 with 199 in place 199. Alarm 201 pushes out 1, the list becomes 2 to
    // 201, and the same alarm is now in place 198. The place has to move down with the dropped
    // entry, or the card would jump to alarm 200.
    QCOMPARE(popup.CardTitle(), QStringLiteral("NEW (198/200)"));
}

void MessageNotificationTest::aBatchEndsAsItsMessagesOneByOne_data()
{
    QTest::addColumn<QString>("before");  // taken one by one by both pop-ups first
    QTest::addColumn<bool>("pagedBack");  // then the person pages back once
    QTest::addColumn<QString>("batch");
    QTest::addColumn<bool>("prompt");
    QTest::addColumn<int>("pictures");    // pictures the batch asks for
    QTest::newRow("alarms") << "" << false << "a1-5" << true << 5;
    // 450 alarms arrive but 250 of them would be pushed out by the same batch, so 200 pictures are
    // asked for.
    QTest::newRow("past the bound") << "" << false << "a1-450" << true << 200;
    QTest::newRow("onto a full list") << "a1-200" << false << "a201-230" << true << 30;
    // Alarm 149 is being looked at when 270 more arrive. Of 1 to 420 the list keeps 221 to 420, so
    // the alarm shown is itself pushed out, and both ways of adding must agree on what is shown
    // then.
    QTest::newRow("looking at an older one") << "a1-150" << true << "a151-420" << true << 200;
    // Four of the five messages lack the alarm right, so just alarm 7 asks for a picture.
    QTest::newRow("without the right") << "a1-3" << false << "x4-6 a7 x8" << true << 1;
    QTest::newRow("notices between alarms") << "" << false << "a1-3 n1 a4-5 s2 a6 f3 m4" << true << 6;
    QTest::newRow("a snapshot last") << "a1-2" << true << "a3-4 s5" << true << 2;
    // With the prompt off nothing is shown, and no picture is fetched either.
    QTest::newRow("without the prompt") << "" << false << "a1-3 n4" << false << 0;
    QTest::newRow("never shown") << "a1" << false << "m1-3 x4" << true << 0;
}

// Messages handed over together leave what they would leave one by one (counts, lists, the
// message shown, its title, its buttons, the window's size), but sound the tone and refresh
// the card once, and ask only for the pictures of the alarms still listed.
void MessageNotificationTest::aBatchEndsAsItsMessagesOneByOne()
{
    QFETCH(QString, before);
    QFETCH(bool, pagedBack);
    QFETCH(QString, batch);
    QFETCH(bool, prompt);
    QFETCH(int, pictures);
    MessageNotification single;
    MessageNotification together;
    PictureDownloader downloader(m_files->path());  // made after the pop-ups: none hears its answers
    theClientApp.m_pPictureDownloader = &downloader;
    // A failed check returns from the middle of the test. The guard clears the pointer even then,
    // and as it is declared after the downloader it runs before the downloader is destroyed.
    const auto forget = qScopeGuard([] { theClientApp.m_pPictureDownloader = nullptr; });
    QSignalSpy gets(&downloader, &PictureDownloader::SignalGet);
    // Both pop-ups get the same past, one message at a time, while the prompt is still on. They
    // then differ in nothing but how the batch reaches them.
    for (MessageNotification* popup : {&single, &together}) {
        for (const MessageInfo_t& m : Script(before))
            popup->AddMessage(m, -1);
        if (pagedBack)
            popup->OnBtnPrev();
    }
    QSystem::Instance()->MessagePrompt = prompt;
    const QList<MessageInfo_t> messages = Script(batch);
    int tones = m_tones->plays;
    for (const MessageInfo_t& m : messages)
        single.AddMessage(m, -1);
    // Kept to learn whether the batch sounds at all. The expected number for the other pop-up is
    // then 1 or 0, whatever the count here.
    const int singleTones = m_tones->plays - tones;
    tones = m_tones->plays;
    const int refreshes = together.RefreshCount();
    // Drops the requests made so far, by the first pop-up and by the preparation, so that just
    // those of the batch are counted.
    gets.clear();
    together.AddMessages(messages, -1);
    QCOMPARE(m_tones->plays - tones, singleTones > 0 ? 1 : 0);
    QCOMPARE(gets.size(), pictures);
    // At most one, as a batch in which nothing is shown needs no refresh.
    QVERIFY(together.RefreshCount() - refreshes <= 1);

    QCOMPARE(together.MessagesTaken(), single.MessagesTaken());
    QCOMPARE(Seqs(together.AlarmList()), Seqs(single.AlarmList()));
    QCOMPARE(Seqs(together.ShowList()), Seqs(single.ShowList()));
    QCOMPARE(together.CurrentIndex(), single.CurrentIndex());
    QCOMPARE(together.CurrentMessage().iSeq, single.CurrentMessage().iSeq);
    QCOMPARE(together.CurrentMessage().strText, single.CurrentMessage().strText);
    QCOMPARE(together.CardTitle(), single.CardTitle());
    QCOMPARE(together.isVisible(), single.isVisible());
    QCOMPARE(together.size(), single.size());
    for (const char* name : {"btnPrev", "btnNext", "chkNotPrompt", "m_btnRealVideo", "m_btnOpenAlarmRecord",
                             "btnFileLocation"}) {
        const auto* a = together.findChild<QWidget*>(QLatin1String(name));
        const auto* b = single.findChild<QWidget*>(QLatin1String(name));
        QVERIFY2(a && b, name);
        // isVisibleTo() asks whether the button would show if the pop-up did. That keeps the
        // comparison meaningful in the rows where the window itself is hidden.
        QVERIFY2(a->isVisibleTo(&together) == b->isVisibleTo(&single), name);
        QVERIFY2(a->isEnabled() == b->isEnabled(), name);
    }
    QSystem::Instance()->MessagePrompt = true;
}

// ---- Pictures ----

void MessageNotificationTest::failedDownloadShowsPlaceholderAndRetriesOnce()
{
    MessageNotification popup;  // made before the downloader: the test answers for it
    PictureDownloader downloader(m_files->path());
    theClientApp.m_pPictureDownloader = &downloader;
    QSignalSpy gets(&downloader, &PictureDownloader::SignalGet);
    QSignalSpy again(&downloader, &PictureDownloader::SignalAddDownload);
    QSignalSpy finished(&downloader, &PictureDownloader::SignalDownloadFinish);

    const MessageInfo_t alarm = Alarm(1);
    popup.AddMessage(alarm, -1);
    QCOMPARE(gets.size(), 1);
    QCOMPARE(gets.at(0).at(0).toString(), alarm.strPicUrl);
    QCOMPARE(MiddleColour(popup.Image()), QColor(200, 200, 200));  // the placeholder at once
    // The downloader's own attempt (a cache miss, then nothing listening on port 9) ends
    // before the pop-up is told of the failure, so only the pop-up's retry is counted below.
    QTRY_COMPARE(finished.size(), 1);
    // Any code other than 0 is a failure.
    QVERIFY(finished.at(0).at(0).toInt() != 0);
    // Forgets what the downloader's first attempt sent, so the single signal expected below can
    // come from the retry alone.
    again.clear();

    // The failure is reported by hand with a non-zero code and no file. The pop-up finds the alarm
    // by the address.
    popup.PictureDownloadFinishByPath(5, alarm.strPicUrl, QString());
    QVERIFY(popup.IsRetrying(alarm.strPicUrl));
    MessageTimer* retry = popup.RetryTimer(alarm.strPicUrl);
    QCOMPARE(retry->Timer()->interval(), 2000);
    QVERIFY(retry->Timer()->isActive());
    QVERIFY(retry->Timer()->isSingleShot());
    // Fires the retry directly instead of waiting two seconds.
    retry->OnTimeOut();  // 2 s later
    QCOMPARE(again.size(), 1);
    QCOMPARE(again.at(0).at(0).toString(), alarm.strPicUrl);

    const QString file = WriteFile(QStringLiteral("pic.png"), PictureBytes(QColor(0, 128, 0)));
    popup.PictureDownloadFinishByPath(0, alarm.strPicUrl, file);
    // A success ends the retry at once, even before the picture has been loaded.
    QVERIFY(!popup.IsRetrying(alarm.strPicUrl));
    WaitLoaded(popup);
    QCOMPARE(MiddleColour(popup.Image()), QColor(0, 128, 0));
    QVERIFY(popup.CurrentMessage().bPicLoaded);
    QCOMPARE(popup.CurrentMessage().strPicPath, file);
    // The shown message and the entry in the alarm list both have to learn the path, or paging
    // away and back would lose the picture.
    QCOMPARE(popup.AlarmList().first().strPicPath, file);
    theClientApp.m_pPictureDownloader = nullptr;
}

void MessageNotificationTest::secondFailureEndsTheRetries()
{
    MessageNotification popup;
    const MessageInfo_t alarm = Alarm(1);
    popup.AddMessage(alarm, -1);
    popup.PictureDownloadFinishByPath(5, alarm.strPicUrl, QString());
    QVERIFY(popup.IsRetrying(alarm.strPicUrl));
    // The retry is allowed once for an address. A second failure clears it and leaves the
    // placeholder for good.
    popup.PictureDownloadFinishByPath(5, alarm.strPicUrl, QString());  // the retry failed too
    QVERIFY(!popup.IsRetrying(alarm.strPicUrl));
    // Three more seconds of ticks, still inside the opaque time, must not start another retry.
    Tick(popup, 30);
    QVERIFY(!popup.IsRetrying(alarm.strPicUrl));
    QCOMPARE(MiddleColour(popup.Image()), QColor(200, 200, 200));
}

void MessageNotificationTest::answerForAnotherAlarmUpdatesOnlyIt()
{
    MessageNotification popup;
    popup.AddMessage(Alarm(1), -1);
    popup.AddMessage(Alarm(2), -1);  // shown: the second
    const QString file = WriteFile(QStringLiteral("one.png"), PictureBytes(QColor(0, 0, 255)));
    // The answer belongs to alarm 1 while alarm 2 is shown, so it may change the stored message
    // but not the image on the card.
    popup.PictureDownloadFinishByPath(0, Alarm(1).strPicUrl, file);
    WaitLoaded(popup);
    QCOMPARE(MiddleColour(popup.Image()), QColor(200, 200, 200));
    QCOMPARE(popup.ShowList().first().strPicPath, file);
    // The path kept above is now used: paging back loads the picture with no further download
    // answer.
    popup.OnBtnPrev();
    WaitLoaded(popup);
    QCOMPARE(MiddleColour(popup.Image()), QColor(0, 0, 255));
}

void MessageNotificationTest::encryptedPictureDecryptsOnAWorker()
{
    LogLines log;
    // This player replaces the fake for this test and records the call, the key and the thread of
    // the decryption. It is a local, so the pointer is set back at the end.
    notifytest::DecryptingPlayer player(&m_logic->Journal(), kRemembered);
    theClientApp.m_pVideoPlayer = &player;
    ZRLogic::ChannelInfo_t channel;
    // The same unique id as in init(), now with mode 1, so the key must come from the key memory
    // and not from the serial.
    channel.iUniqueID = kChannel;
    channel.strDeviceId = kSerial;
    channel.iChannelId = 1;
    channel.iEncryptMode = 1;  // the device has its own key
    m_logic->Device().AddChannel(channel);
    // Deleted by cleanup(), not here.
    theClientApp.m_pKeyMemory = new KeyMemory(m_files->path());
    theClientApp.m_pKeyMemory->UpdatePassword(QString::fromLatin1(kSerial), QString::fromLatin1(kRemembered),
                                              KeyMemory::kPlayback);

    const QByteArray clear = PictureBytes(QColor(255, 0, 0), "JPG");
    const QString file = WriteFile(QStringLiteral("cipher.bin"), notifytest::ToyCipher(clear, kRemembered));
    MessageNotification popup;
    const MessageInfo_t alarm = Alarm(1);
    popup.AddMessage(alarm, -1);
    popup.PictureDownloadFinishByPath(0, alarm.strPicUrl, file);
    // No event has been processed since the answer arrived, so the decrypted picture cannot be on
    // the card yet.
    QCOMPARE(MiddleColour(popup.Image()), QColor(200, 200, 200));  // the placeholder meanwhile
    WaitLoaded(popup);
    QCOMPARE(player.Calls(), 1);
    QCOMPARE(player.Key(), std::string(kRemembered));
    QVERIFY(player.Thread() != nullptr);
    // Decrypting on this thread would block the window while it runs.
    QVERIFY(player.Thread() != QThread::currentThread());
    const QColor middle = MiddleColour(popup.Image());
    // JPEG is lossy, so red is checked by ranges and not exactly.
    QVERIFY2(middle.red() > 200 && middle.green() < 60 && middle.blue() < 60, qPrintable(middle.name()));
    QVERIFY(popup.CurrentMessage().bPicLoaded);
    QVERIFY(!log.Contains(QString::fromLatin1(kRemembered)));
    theClientApp.m_pVideoPlayer = &m_logic->Video();
}

void MessageNotificationTest::wrongKeyKeepsThePlaceholder()
{
    // The file is enciphered with the serial, which is also the key the pop-up will offer in mode
    // 0, but this player expects another one. The decryption is therefore tried and fails.
    notifytest::DecryptingPlayer player(&m_logic->Journal(), "another key");
    theClientApp.m_pVideoPlayer = &player;
    const QString file =
        WriteFile(QStringLiteral("cipher.bin"), notifytest::ToyCipher(PictureBytes(Qt::red, "JPG"), kSerial));
    MessageNotification popup;
    const MessageInfo_t alarm = Alarm(1);
    popup.AddMessage(alarm, -1);
    popup.PictureDownloadFinishByPath(0, alarm.strPicUrl, file);
    WaitLoaded(popup);
    QCOMPARE(player.Key(), std::string(kSerial));  // mode 0: the serial is the key
    QCOMPARE(MiddleColour(popup.Image()), QColor(200, 200, 200));
    // A failed decryption must not mark the picture as loaded.
    QVERIFY(!popup.CurrentMessage().bPicLoaded);
    Tick(popup, 5);  // the ticks do not decrypt the same file again and again
    WaitLoaded(popup);
    QCOMPARE(player.Calls(), 1);
    theClientApp.m_pVideoPlayer = &m_logic->Video();
}

// A downloaded file that is no picture is tried as an encrypted one only up to the longest the
// video player decrypts; a longer one (a hostile cloud's 16 MB alarm picture) is never read whole
// for it.
void MessageNotificationTest::aFileLongerThanADecryptionTakesIsNeverDecrypted_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("calls");
    // The limit itself still counts as allowed, and one byte more does not. These two rows pin the
    // comparison to exactly that point.
    QTest::newRow("as long as a decryption takes") << PictureLoaderThread::MaxFileBytes() << 1;
    QTest::newRow("a byte longer") << PictureLoaderThread::MaxFileBytes() + 1 << 0;
    QTest::newRow("16 MB") << qint64(16000000) << 0;
}
void MessageNotificationTest::aFileLongerThanADecryptionTakesIsNeverDecrypted()
{
    QFETCH(qint64, bytes);
    QFETCH(int, calls);
    notifytest::DecryptingPlayer player(&m_logic->Journal(), kSerial);
    // A run of 'j' is no known picture format, so the plain decoding fails and the length alone
    // decides whether a decryption is tried.
    const QString file = WriteFile(QStringLiteral("junk.bin"), QByteArray(static_cast<int>(bytes), 'j'));
    const NotifyPictureLoader::Result result =
        NotifyPictureLoader::Decode(file, kSerial, kSerial, &player, QSize(160, 90));
    // The image is null in every row, as junk stays junk. The number of calls tells the rows
    // apart.
    QVERIFY(result.image.isNull());
    QCOMPARE(player.Calls(), calls);
}

void MessageNotificationTest::noticeKeepsTheOldImage()
{
    MessageNotification popup;
    const MessageInfo_t alarm = Alarm(1);
    popup.AddMessage(alarm, -1);
    const QString file = WriteFile(QStringLiteral("pic.png"), PictureBytes(QColor(0, 128, 0)));
    popup.PictureDownloadFinishByPath(0, alarm.strPicUrl, file);
    WaitLoaded(popup);
    QCOMPARE(MiddleColour(popup.Image()), QColor(0, 128, 0));
    popup.AddMessage(Notice(0, QStringLiteral("Recording finished")), -1);
    WaitLoaded(popup);
    // "NEW" without a count shows that the notice really is on the card, so the green image below
    // was kept and is not simply the alarm still showing.
    QCOMPARE(popup.CardTitle(), QStringLiteral("NEW"));
    QCOMPARE(MiddleColour(popup.Image()), QColor(0, 128, 0));
}

// What a person sees: the alarm card (accent dot and title, picture, channel name, time) and a
// notice card, grabbed to PNG files beside the test program.
void MessageNotificationTest::cardsAsSeen()
{
    // The program's style sheet and icon font when the build made them beside the test.
    const QString bin = QCoreApplication::applicationDirPath();
    QFile sheet(bin + QStringLiteral("/Skin/theme1/veskPro.qss"));
    // Optional: without the file the test runs with the default look. A missing font is likewise
    // ignored, as the result of adding it is not checked.
    if (sheet.open(QIODevice::ReadOnly | QIODevice::Text))
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    QFontDatabase::addApplicationFont(bin + QStringLiteral("/iconfont.ttf"));
    MessageNotification popup;
    MessageInfo_t alarm = Alarm(3);
    alarm.strChannelName = QStringLiteral("Lobby entrance");
    popup.AddMessage(Alarm(2), -1);
    popup.AddMessage(alarm, -1);
    const QString file = WriteFile(QStringLiteral("pic.png"), PictureBytes(QColor(0, 128, 0)));
    popup.PictureDownloadFinishByPath(0, alarm.strPicUrl, file);
    WaitLoaded(popup);
    const QImage card = popup.grab().toImage();
    card.save(QCoreApplication::applicationDirPath() + QStringLiteral("/notify_popup_alarm.png"));
    QCOMPARE(card.size(), QSize(412, 212));
    // The content sits 6 px inside the window: the accent dot, the picture, the white card.
    const QColor dot = card.pixelColor(6 + 28, 6 + 28);
    QVERIFY2(dot.blue() > 200 && dot.red() < 80, qPrintable(dot.name()));
    // The point (114, 110), in the picture area. It must be the green of the file and not the grey
    // placeholder, whose red of 200 would fail the second half.
    const QColor picture = card.pixelColor(6 + 20 + 88, 6 + 54 + 50);
    QVERIFY2(picture.green() > 100 && picture.red() < 40, qPrintable(picture.name()));
    // The point (216, 196), still inside the 212 px high window and clear of the picture.
    QCOMPARE(card.pixelColor(6 + 210, 6 + 190), QColor(Qt::white));

    popup.AddMessage(Notice(0, QStringLiteral("The disk is almost full")), -1);
    const QImage notice = popup.grab().toImage();
    notice.save(QCoreApplication::applicationDirPath() + QStringLiteral("/notify_popup_notice.png"));
    QCOMPARE(notice.pixelColor(6 + 28, 6 + 28).name(), QColor(0x11, 0x46, 0xFF).name());
    // The style sheet applies to the whole application, so it is removed again for the tests that
    // follow.
    qApp->setStyleSheet(QString());
}

void MessageNotificationTest::downloadCardLineIsWholeOrElided_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("snapshot, short") << 1 << QStringLiteral("Saved");
    QTest::newRow("recording, short") << 2 << QStringLiteral("Saved");
    QTest::newRow("download result") << 2 << QStringLiteral("Success to download cloud record.");
    QTest::newRow("download result, Chinese") << 2 << QString::fromUtf8("云录像下载成功。");
    QTest::newRow("snapshot, long") << 1 << QStringLiteral("Snapshot saved to the pictures folder of this computer");
}

// The line beside the picture of a snapshot or recording card (x 220, y 60, 160 x 25 px): a
// text that fits is shown whole; a longer one ends in "..." inside the line instead of being cut
// at its edge, and the whole text is the card's tooltip.
void MessageNotificationTest::downloadCardLineIsWholeOrElided()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    MessageNotification popup;
    popup.AddMessage(Notice(kind, text), -1);
    // Beside the test program, to look at.
    QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    popup.grab().save(QCoreApplication::applicationDirPath() +
                      QStringLiteral("/notify_popup_download_%1.png").arg(name.remove(QLatin1Char(','))));
    auto* content = popup.findChild<QWidget*>(QStringLiteral("wgtContentPos"));
    QVERIFY(content);
    QCOMPARE(content->toolTip(), text);
    // The measure must use the font of the card line, the pop-up's own at the line's pixel size.
    // With another font the widths below would not match what is painted.
    QFont font = popup.font();
    font.setPixelSize(MessageNotification::kCardLinePixels);
    const QFontMetrics metrics(font);
    const QString shown = popup.CardLine();
    QVERIFY2(metrics.horizontalAdvance(shown) <= MessageNotification::kCardLineWidth, qPrintable(shown));
    if (metrics.horizontalAdvance(text) <= MessageNotification::kCardLineWidth) {
        QCOMPARE(shown, text);
    } else {
        // The ellipsis is the single character U+2026. Taking off one character must therefore
        // leave a plain beginning of the full text.
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY2(text.startsWith(shown.chopped(1)), qPrintable(shown));
    }
    // What is painted is that line: ink from x 220, none beyond the end of the shown text.
    const QImage card = content->grab().toImage();
    // Start values that no ink can leave in place: if nothing dark is found, inkLeft stays at the
    // full width and the first check below fails.
    int inkLeft = card.width();
    int inkRight = -1;
    // Rows 60 to 84 are the 25 px of the line. The columns start at 215, 5 px early, so text that
    // begins too far left is noticed.
    for (int y = 60; y < 85; ++y) {
        for (int x = 215; x < card.width(); ++x) {
            // Darker than mid grey counts as ink, which leaves out the white card and the faintest
            // edges of smoothed letters.
            if (qGray(card.pixel(x, y)) < 160) {
                inkLeft = qMin(inkLeft, x);
                inkRight = qMax(inkRight, x);
            }
        }
    }
    // The first letter may begin a few pixels in, since glyphs carry some blank space on their
    // left.
    QVERIFY2(inkLeft >= 220 && inkLeft < 230, qPrintable(QString::number(inkLeft)));
    // Two pixels of allowance for smoothing and for a last glyph that reaches a little past its
    // advance width. Text cut at the edge or painted whole despite the elision would go further.
    QVERIFY2(inkRight <= 220 + metrics.horizontalAdvance(shown) + 2,
             qPrintable(QStringLiteral("ink up to x %1, text to %2").arg(inkRight).arg(220 + metrics.horizontalAdvance(shown))));
}

int main(int argc, char** argv)
{
    // The tests make widgets, which need a QApplication to exist first. The arguments are passed
    // on, so single tests can be named on the command line, and the exit code is 0 when none
    // failed.
    QApplication app(argc, argv);
    MessageNotificationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MessageNotificationTest.moc"
