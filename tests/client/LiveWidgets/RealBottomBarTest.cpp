// The live view's bottom bar: its first look; how a window's record sets every button (states,
// rights, the application-wide talk flag, a channel that can no longer be read); what each
// button asks for; the storage checks (the folder for a capture, folder and free space only to
// start a recording: stopping is never refused); the split popup; tour and full-screen modes.
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVariant>
#include <QTest>
#include <memory>

#include "../Monitor/LogCapture.h"
#include "Common/DesktopServices.h"
#include "Common/Notify/INotificationPopup.h"
#include "Common/Notify/MessageInfo.h"
#include "Common/WndSplitDlg.h"
#include "DiskSpaceDouble.h"
#include "FakeLogic.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/RealMonitor/RealBottomBar.h"
#include "Monitor/RealMonitor/RealPlayWndInfo.h"
#include "PromptAnswerer.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"

namespace {

constexpr int64_t kChannel = 7;  // the channel's unique id
constexpr int kChannelId = 7;    // as the record keeps it (the low 32 bits)

// Widget() hands out a real widget, because storageChecks compares its address with the parent of
// the toast. GetRealMonitor() returns null, so the bar runs here with no live view behind it.
class FakeMainWindow : public IMainWindow {
public:
    QWidget* Widget() override { return &widget; }
    void OnLogout() override {}
    void OnQuit() override {}
    ILiveView* GetRealMonitor() override { return nullptr; }
    bool IsTitleBarEnabled() const override { return true; }
    void SetTitleBarEnabled(bool) override {}
    QWidget widget;
};

// Each AddMessage() appends one entry to all three lists, so equal indexes belong to one message.
// init() empties only texts; screens and longText keep growing over the whole run, which is why
// the tests read their last() and not a fixed index.
class FakePopup : public INotificationPopup {
public:
    QWidget* Widget() override { return nullptr; }
    void AddMessage(const MessageInfo_t& msg, int iScreen) override
    {
        texts << msg.strText;
        screens << iScreen;
        longText << msg.bLongText;
    }
    QStringList texts;
    QList<int> screens;
    QList<bool> longText;
};

// Finds a button at any depth below the bar by its object name. The callers dereference the result
// at once, so the name must be one that exists in the bar.
QPushButton* Btn(RealBottomBar& bar, const char* name)
{
    return bar.findChild<QPushButton*>(QString::fromLatin1(name));
}

// The codes used in these tests lie in Unicode's private use area, so what is drawn depends on the
// font. Comparing the code itself keeps the tests independent of which fonts are installed.
QString Glyph(ushort code)
{
    return QString(QChar(code));
}

// Every request of the bar, in order.
class Recorder : public QObject {
public:
    // The recorder is the context object of each connection, so they end with whichever of the two
    // dies first. Only lambdas are connected, which is why the class does without Q_OBJECT.
    explicit Recorder(RealBottomBar* bar)
    {
        // One generic lambda serves signals with a bool and with an int argument: QVariant turns
        // true into "true" and 16 into "16", which gives entries such as "pause(true)" and
        // "split(16)". Sender and receiver live in one thread, so the entry is there when the emit
        // returns and the tests need no event loop pass.
        auto flag = [this, bar](auto signal, const char* name) {
            connect(bar, signal, this, [this, name](auto v) {
                calls << QStringLiteral("%1(%2)").arg(QString::fromLatin1(name), QVariant::fromValue(v).toString());
            });
        };
        flag(&RealBottomBar::SignalPause, "pause");
        flag(&RealBottomBar::SignalSound, "sound");
        flag(&RealBottomBar::SignalSplitChanged, "split");
        flag(&RealBottomBar::SignalSteamTypeChanged, "stream");
        flag(&RealBottomBar::SignalRecord, "record");
        flag(&RealBottomBar::SignalTalk, "talk");
        flag(&RealBottomBar::SignalPTZ, "ptz");
        connect(bar, &RealBottomBar::SignalCapture, this, [this] { calls << "capture"; });
        connect(bar, &RealBottomBar::SignalFullScreen, this, [this] { calls << "fullscreen"; });
    }
    QStringList calls;
};

// The common starting record: state -1 (playing) on the known channel, with talk and PTZ
// supported. Fields not set here keep the defaults of the struct, so each test changes only what
// it is about.
RealPlayWndInfo_t Playing()
{
    RealPlayWndInfo_t info;
    info.iChannelId = kChannelId;
    info.iPlayState = -1;
    info.bSupportTalk = true;
    info.bSupportPTZ = true;
    return info;
}

}  // namespace

// The sandbox, the disk double and the fake windows live for the whole run, while the device logic
// is rebuilt around each test function and each data row, since Qt Test calls init() and cleanup()
// for both. The bar reaches all of them through globals (theClientApp, QSystem, DesktopServices),
// so those must be set before a bar is used.
class RealBottomBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Comes first because the folders below are made under its root.
        m_sandbox = std::make_unique<SettingsSandbox>();
        const QString root = m_sandbox->Root();
        // Only "capture" and "record" are created. Tests that need an absent folder point to
        // "/gone" under the same root, which nothing creates.
        QDir().mkpath(root + "/capture");
        QDir().mkpath(root + "/record");
        m_disk = new desktop::DiskSpaceDouble(qint64(10) << 30);
        // Install() hands back the service that was active until now. It is kept so that
        // cleanupTestCase can put it back.
        m_previousDisk = DesktopServices::Install(m_disk);
        theClientApp.m_pMainFrame = &m_main;
        theClientApp.m_pMessageNotification = &m_popup;
        theClientApp.m_pSosAlarmDlg = reinterpret_cast<SosAlarmDlg*>(&m_sosStandIn);  // only tested for existence
    }
    void cleanupTestCase()
    {
        // These pointers lead to members of this test object, so they are cleared before the
        // object goes away.
        theClientApp.m_pMainFrame = nullptr;
        theClientApp.m_pMessageNotification = nullptr;
        theClientApp.m_pSosAlarmDlg = nullptr;
        // Putting the earlier service back returns the double that was installed, and that is what
        // gets deleted. m_disk must not be used after this.
        delete DesktopServices::Install(m_previousDisk);
    }
    void init()
    {
        // A new logic for each row means that rights and recorded calls of an earlier row cannot
        // leak into this one; unreadableChannelKeepsTheButtons reads the call list and depends on
        // that.
        m_logic = std::make_unique<FakeLogic>();
        theClientApp.m_pDeviceManager = &m_logic->Device();
        ZRLogic::ChannelInfo_t channel;
        channel.iUniqueID = kChannel;
        channel.strDeviceId = "SN1";
        m_logic->Device().AddChannel(channel);
        // Grants all five rights as one comma-separated string. recordSetsTheButtons replaces the
        // string to take single rights away.
        m_logic->Device().SetRights(kChannel, 1, "Real,Capture,Recording,Talk,Ptz");
        theClientApp.m_bRealTalking = false;
        // The storage tests bend these paths and the free space, so all three go back to good
        // values before each row.
        QSystem::Instance()->strCurCapPath = m_sandbox->Root() + "/capture";
        QSystem::Instance()->strCurRecPath = m_sandbox->Root() + "/record";
        m_disk->SetBytes(qint64(10) << 30);
        m_popup.texts.clear();
    }
    void cleanup()
    {
        // Cleared before m_logic is reset, so the global never points to a destroyed device
        // manager.
        theClientApp.m_pDeviceManager = nullptr;
        theClientApp.m_bRealTalking = false;
        m_logic.reset();
    }

    // Looks at a bar that has received no record yet. Its own copy of the record then holds state
    // -4, the one the table below calls "no request".
    void firstLook()
    {
        RealBottomBar bar;
        QCOMPARE(bar.minimumHeight(), 60);
        QCOMPARE(bar.maximumHeight(), 60);
        QVERIFY(!Btn(bar, "btnPause")->isEnabled());
        QVERIFY(!Btn(bar, "btnSound")->isEnabled());
        QVERIFY(!Btn(bar, "btnClarity")->isEnabled());
        const QList<std::tuple<const char*, ushort, QString>> looks{
            {"btnPause", 0xE6B0, "Pause"},          {"btnSound", 0xE6B9, "Open Audio"},
            {"btnClarity", 0xE6BC, "switch to HD stream"}, {"btnCapture", 0xE6C9, "Capture"},
            {"btnRecord", 0xE6E7, "Start Record"}, {"btnTalk", 0xE6E9, "Start Talk"},
            {"btnPtz", 0xE6A9, "Open PTZ"},         {"btnFullScreen", 0xE6BF, "Full Screen"},
            {"btnSplit", 0xE6B1, ""},
        };
        for (const auto& [name, glyph, tip] : looks) {
            QCOMPARE(Btn(bar, name)->text(), Glyph(glyph));
            QCOMPARE(Btn(bar, name)->toolTip(), tip);
        }
        QCOMPARE(bar.findChild<QLabel*>("labSplitNum")->text(), QString("4"));
        QVERIFY(bar.SplitDlg()->isHidden());
        QCOMPARE(bar.WndInfo().iPlayState, -4);
    }

    // Each row is one record plus its surroundings and the two lists expected from it. Both lists
    // must name the buttons in the order of the table in recordSetsTheButtons(), because they are
    // compared as ordered lists. The play states used are -4 no request, 0 opening, -1 playing, -2
    // paused and 12 as an example of a failure.
    void recordSetsTheButtons_data()
    {
        QTest::addColumn<int>("playState");
        QTest::addColumn<bool>("appTalking");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<bool>("supportTalk");
        QTest::addColumn<QString>("enabled");  // which shown buttons are enabled
        QTest::addColumn<QString>("shown");    // which of capture, record, talk, ptz show
        const QString all = "Real,Capture,Recording,Talk,Ptz";
        // The only state here that hides the function buttons although every right is granted;
        // from "opening" on they show, at first disabled.
        QTest::newRow("no request") << -4 << false << all << true << "" << "";
        QTest::newRow("opening") << 0 << false << all << true << "" << "capture,record,talk,ptz";
        QTest::newRow("playing") << -1 << false << all << true << "pause,sound,clarity,capture,record,talk,ptz"
                                 << "capture,record,talk,ptz";
        // Differs from "playing" only in the application-wide flag, and only the sound button is
        // lost.
        QTest::newRow("playing while a window talks")
            << -1 << true << all << true << "pause,clarity,capture,record,talk,ptz" << "capture,record,talk,ptz";
        QTest::newRow("paused") << -2 << false << all << true << "pause" << "capture,record,talk,ptz";
        QTest::newRow("failed") << 12 << false << all << true << "" << "capture,record,talk,ptz";
        QTest::newRow("no talk right") << -1 << false << "Real,Capture,Recording,Ptz" << true
                                       << "pause,sound,clarity,capture,record,ptz" << "capture,record,ptz";
        // Talk needs both the user's right and the device's ability: this row and the one before
        // it each take one of them away, and both times the button is hidden, not just disabled.
        QTest::newRow("no talk ability") << -1 << false << all << false << "pause,sound,clarity,capture,record,ptz"
                                         << "capture,record,ptz";
        QTest::newRow("live right only") << -1 << false << "Real" << true << "pause,sound,clarity" << "";
    }
    void recordSetsTheButtons()
    {
        QFETCH(int, playState);
        QFETCH(bool, appTalking);
        QFETCH(QString, rights);
        QFETCH(bool, supportTalk);
        QFETCH(QString, enabled);
        QFETCH(QString, shown);
        // Rights and talk flag are set before UpdateWndState(), so that the record is applied
        // under them.
        m_logic->Device().SetRights(kChannel, 1, rights.toStdString());
        theClientApp.m_bRealTalking = appTalking;
        RealBottomBar bar;
        RealPlayWndInfo_t info = Playing();
        info.iPlayState = playState;
        info.bSupportTalk = supportTalk;
        bar.UpdateWndState(info);

        // Pause, sound and stream type always show; a hidden function button's enabled state
        // does not matter.
        const QList<QPair<const char*, const char*>> buttons{
            {"pause", "btnPause"},     {"sound", "btnSound"}, {"clarity", "btnClarity"}, {"capture", "btnCapture"},
            {"record", "btnRecord"}, {"talk", "btnTalk"},   {"ptz", "btnPtz"}};
        QStringList isEnabled;
        QStringList isShown;
        for (const auto& b : buttons) {
            QPushButton* button = Btn(bar, b.second);
            // The bar itself is never shown in this test, so isVisible() would be false for every
            // button. isHidden() tells only whether the button was hidden on purpose.
            if (button->isHidden())
                continue;
            // Wrapped in QByteArray so that the text is compared and not the addresses of two
            // string literals.
            if (QByteArray(b.first) != "pause" && QByteArray(b.first) != "sound" && QByteArray(b.first) != "clarity")
                isShown << b.first;
            if (button->isEnabled())
                isEnabled << b.first;
        }
        // Splitting an empty string would otherwise give a list with one empty entry, and the rows
        // that expect nothing could not match.
        QCOMPARE(isEnabled, enabled.split(',', Qt::SkipEmptyParts));
        QCOMPARE(isShown, shown.split(',', Qt::SkipEmptyParts));
    }

    // Applies two records to the same bar: the first turns everything on, the second must take the
    // looks back. Record, talk and PTZ are expected checked in the paused state too, although the
    // table above has them disabled there: the check mark follows the record's flags, not the
    // enabled state.
    void recordSetsGlyphsAndChecks()
    {
        RealBottomBar bar;
        RealPlayWndInfo_t info = Playing();
        info.iPlayState = -2;
        info.bAudioOpen = true;
        info.iStreamType = 0;
        info.bRecording = true;
        info.bTalking = true;
        info.bPTZOpen = true;
        bar.UpdateWndState(info);
        QCOMPARE(Btn(bar, "btnPause")->text(), Glyph(0xE6B3));
        QCOMPARE(Btn(bar, "btnPause")->toolTip(), QString("Resume"));
        QVERIFY(Btn(bar, "btnSound")->isChecked());
        QCOMPARE(Btn(bar, "btnSound")->text(), Glyph(0xE6A1));
        QCOMPARE(Btn(bar, "btnSound")->toolTip(), QString("Close Audio"));
        // Stream type 0 is the checked look and its tip offers SD; type 1, in the second half, is
        // unchecked and offers HD. The tip names the stream a click leads to, not the current one.
        QVERIFY(Btn(bar, "btnClarity")->isChecked());
        QCOMPARE(Btn(bar, "btnClarity")->text(), Glyph(0xE6B2));
        QCOMPARE(Btn(bar, "btnClarity")->toolTip(), QString("switch to SD stream"));
        for (const auto& [name, tip] : QList<QPair<const char*, QString>>{
                 {"btnRecord", "Stop Record"}, {"btnTalk", "Stop Talk"}, {"btnPtz", "Close PTZ"}}) {
            QVERIFY(Btn(bar, name)->isChecked());
            QCOMPARE(Btn(bar, name)->toolTip(), tip);
        }

        info = Playing();
        info.iStreamType = 1;
        bar.UpdateWndState(info);
        QCOMPARE(Btn(bar, "btnPause")->text(), Glyph(0xE6B0));
        QVERIFY(!Btn(bar, "btnSound")->isChecked());
        QCOMPARE(Btn(bar, "btnSound")->text(), Glyph(0xE6B9));
        QVERIFY(!Btn(bar, "btnClarity")->isChecked());
        QCOMPARE(Btn(bar, "btnClarity")->text(), Glyph(0xE6BC));
        QCOMPARE(Btn(bar, "btnClarity")->toolTip(), QString("switch to HD stream"));
        QVERIFY(!Btn(bar, "btnRecord")->isChecked());
        QCOMPARE(Btn(bar, "btnRecord")->toolTip(), QString("Start Record"));
    }

    // The second record carries state -4, which for a readable channel would disable Pause and
    // hide Capture (row "no request"). Both keep the look of the first record, so the update must
    // have stopped at the unknown channel before touching them.
    void unreadableChannelKeepsTheButtons()
    {
        RealBottomBar bar;
        bar.UpdateWndState(Playing());
        QVERIFY(Btn(bar, "btnPause")->isEnabled());
        RealPlayWndInfo_t gone = Playing();
        gone.iChannelId = 99;  // not in the tree
        gone.iPlayState = -4;
        bar.UpdateWndState(gone);
        QVERIFY(Btn(bar, "btnPause")->isEnabled());
        QVERIFY(!Btn(bar, "btnCapture")->isHidden());
        QCOMPARE(bar.WndInfo().iChannelId, 99);  // the copy is taken all the same
        // Rights are asked for the record's channel only.
        for (const FakeCall& call : m_logic->Device().Core().Calls("HasChannelRight"))
            QVERIFY(QString::fromStdString(call.args).startsWith("-1|7|"));
    }

    // No new record arrives between the clicks, so the change from pause(true) to pause(false) and
    // from stream(1) to stream(0) comes from state the bar keeps itself.
    void buttonsAskForTheirActions()
    {
        RealBottomBar bar;
        Recorder rec(&bar);
        bar.UpdateWndState(Playing());
        Btn(bar, "btnPause")->click();
        Btn(bar, "btnPause")->click();
        Btn(bar, "btnSound")->click();
        Btn(bar, "btnClarity")->click();
        Btn(bar, "btnClarity")->click();
        Btn(bar, "btnPtz")->click();
        Btn(bar, "btnCapture")->click();
        Btn(bar, "btnFullScreen")->click();
        QCOMPARE(rec.calls, (QStringList{"pause(true)", "pause(false)", "sound(true)", "stream(1)", "stream(0)",
                                         "ptz(true)", "capture", "fullscreen"}));

        // Starting a talk disables the sound button, stopping it enables it again.
        rec.calls.clear();
        // The same effect as the application-wide talk flag has in the table, but here at once on
        // the click and without a new record.
        Btn(bar, "btnTalk")->click();
        QVERIFY(!Btn(bar, "btnSound")->isEnabled());
        Btn(bar, "btnTalk")->click();
        QVERIFY(Btn(bar, "btnSound")->isEnabled());
        QCOMPARE(rec.calls, (QStringList{"talk(true)", "talk(false)"}));
    }

    // The two kinds of complaint are kept apart: lack of space goes to the notification popup
    // ("notice"), a folder that does not exist gives a toast. No row expects both.
    void storageChecks_data()
    {
        QTest::addColumn<bool>("recording");   // the window records already
        QTest::addColumn<QString>("folder");   // "ok", "missing"
        QTest::addColumn<qint64>("free");
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QStringList>("notice");
        QTest::addColumn<bool>("toast");
        // The casts matter: 10 << 30 is more than a 32-bit int holds.
        const qint64 plenty = qint64(10) << 30;
        const qint64 low = qint64(49) << 20;
        const QStringList full{"The disk is insufficient, you need to free space!"};
        QTest::newRow("start") << false << "ok" << plenty << "record(true)" << QStringList{} << false;
        // Together with the next row this pins the limit: 50 MiB (52428800 bytes) is still enough,
        // 49 MiB (51380224 bytes) is refused.
        QTest::newRow("start, 50 MiB free") << false << "ok" << (qint64(50) << 20) << "record(true)" << QStringList{} << false;
        QTest::newRow("start, disk nearly full") << false << "ok" << low << "" << full << false;
        QTest::newRow("start, no folder") << false << "missing" << plenty << "" << QStringList{} << true;
        QTest::newRow("stop") << true << "ok" << plenty << "record(false)" << QStringList{} << false;
        QTest::newRow("stop, disk nearly full") << true << "ok" << low << "record(false)" << QStringList{} << false;
        QTest::newRow("stop, no folder") << true << "missing" << plenty << "record(false)" << QStringList{} << false;
    }
    void storageChecks()
    {
        QFETCH(bool, recording);
        QFETCH(QString, folder);
        QFETCH(qint64, free);
        QFETCH(QString, calls);
        QFETCH(QStringList, notice);
        QFETCH(bool, toast);
        // Set up before the click, so that it is in place when a toast comes.
        PromptAnswerer prompts;
        m_disk->SetBytes(free);
        if (folder == "missing")
            QSystem::Instance()->strCurRecPath = m_sandbox->Root() + "/gone";
        RealBottomBar bar;
        Recorder rec(&bar);
        RealPlayWndInfo_t info = Playing();
        info.bRecording = recording;
        bar.UpdateWndState(info);
        Btn(bar, "btnRecord")->click();
        QCOMPARE(rec.calls, calls.split(',', Qt::SkipEmptyParts));
        // True is expected only after a granted start. In the row "start, no folder" the flag
        // stays false because nothing was asked for; in "stop" it begins as true and the click
        // turns it to false.
        QCOMPARE(bar.WndInfo().bRecording, calls == "record(true)");
        QCOMPARE(m_popup.texts, notice);
        if (!notice.isEmpty()) {
            QCOMPARE(m_popup.screens.last(), -1);
            QVERIFY(m_popup.longText.last());
        }
        QCOMPARE(prompts.Toasts().size(), toast ? 1 : 0);
        if (toast) {
            QCOMPARE(prompts.Toasts().at(0).text, QString("Storage path is not existed"));
            // The toast must hang on the main window, not on the bar.
            QCOMPARE(prompts.Toasts().at(0).parent, &m_main.widget);
        }
        // A click flips a checkable button before its handler runs, so a refused start has to take
        // the check mark back; otherwise the bar would look as if it were recording.
        if (rec.calls.isEmpty())
            QVERIFY(!Btn(bar, "btnRecord")->isChecked());
    }

    // The first click has its folder and passes with 0 bytes free; the second finds the folder
    // gone. One request and one toast in total show that each click had just one of the two
    // outcomes.
    void captureNeedsItsFolder()
    {
        PromptAnswerer prompts;
        RealBottomBar bar;
        Recorder rec(&bar);
        bar.UpdateWndState(Playing());
        m_disk->SetBytes(0);  // a capture does not look at the free space
        Btn(bar, "btnCapture")->click();
        QSystem::Instance()->strCurCapPath = m_sandbox->Root() + "/gone";
        Btn(bar, "btnCapture")->click();
        QCOMPARE(rec.calls, QStringList{"capture"});
        QCOMPARE(prompts.Toasts().size(), 1);
        QCOMPARE(prompts.Toasts().at(0).text, QString("Storage path is not existed"));
        QVERIFY(!prompts.Toasts().at(0).success);
    }

    void splitPopup()
    {
        RealBottomBar bar;
        Recorder rec(&bar);
        bar.resize(1058, 60);
        bar.show();
        // Visibility and global positions mean something only once the window is really on the
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // Setting the number from code updates the label and the popup's choice but must not emit
        // SignalSplitChanged. Only a choice by the user does, as split(16) shows below.
        bar.SetSplitNum(9);
        QCOMPARE(bar.findChild<QLabel*>("labSplitNum")->text(), QString("9"));
        QVERIFY(bar.SplitDlg()->Button(9)->isChecked());
        QVERIFY(rec.calls.isEmpty());

        Btn(bar, "btnSplit")->click();
        QVERIFY(bar.SplitDlg()->isVisible());
        QWidget* split = bar.findChild<QWidget*>("wgtSplit");
        const QPoint top = split->mapToGlobal(QPoint(0, 0));
        // The popup is centred on the left edge of wgtSplit and ends 22 pixels above it. With that
        // widget at (500, 700) and a popup of 200 x 100, its corner is at (400, 578).
        QCOMPARE(bar.SplitDlg()->geometry().topLeft(),
                 QPoint(top.x() - bar.SplitDlg()->width() / 2, top.y() - bar.SplitDlg()->height() - 22));
        // Choosing a number also has to close the popup: the next click on btnSplit must open it,
        // while a click on an open one closes it.
        bar.SplitDlg()->Button(16)->click();
        QCOMPARE(bar.findChild<QLabel*>("labSplitNum")->text(), QString("16"));
        QCOMPARE(rec.calls, QStringList{"split(16)"});

        // A second click on the button closes an open popup.
        Btn(bar, "btnSplit")->click();
        QVERIFY(bar.SplitDlg()->isVisible());
        QVERIFY(bar.SplitDlg()->Button(16)->isChecked());
        Btn(bar, "btnSplit")->click();
        QVERIFY(!bar.SplitDlg()->isVisible());
    }

    // Tour mode locks the function buttons and gives the full-screen button its "exit" look while
    // it is disabled, so look and enabled state have to be checked apart.
    void tourAndFullScreen()
    {
        RealBottomBar bar;
        bar.UpdateWndState(Playing());
        bar.SetTourMode(true);
        for (const char* name : {"btnRecord", "btnTalk", "btnPtz", "btnSplit", "btnFullScreen"})
            QVERIFY2(!Btn(bar, name)->isEnabled(), name);
        QVERIFY(Btn(bar, "btnFullScreen")->isChecked());
        QCOMPARE(Btn(bar, "btnFullScreen")->text(), Glyph(0xE6A2));
        QCOMPARE(Btn(bar, "btnFullScreen")->toolTip(), QString("Exit Full Screen"));

        // Leaving the tour gives back split and full screen; the others wait for the record.
        bar.SetTourMode(false);
        QVERIFY(Btn(bar, "btnSplit")->isEnabled());
        QVERIFY(Btn(bar, "btnFullScreen")->isEnabled());
        QVERIFY(!Btn(bar, "btnFullScreen")->isChecked());
        QCOMPARE(Btn(bar, "btnFullScreen")->text(), Glyph(0xE6BF));
        QVERIFY(!Btn(bar, "btnRecord")->isEnabled());
        // Only a fresh record can tell whether recording is allowed, so Record comes back here and
        // not with the end of the tour.
        bar.UpdateWndState(Playing());
        QVERIFY(Btn(bar, "btnRecord")->isEnabled());

        bar.SetFullScreenState(true);
        QVERIFY(Btn(bar, "btnFullScreen")->isChecked());
        QCOMPARE(Btn(bar, "btnFullScreen")->toolTip(), QString("Exit Full Screen"));
        bar.SetFullScreenState(false);
        QCOMPARE(Btn(bar, "btnFullScreen")->text(), Glyph(0xE6BF));
        bar.SetFullScreenEnabled(false);
        QVERIFY(!Btn(bar, "btnFullScreen")->isEnabled());
    }

    void zOrderChangeIsLogged()
    {
        LogCapture log;
        RealBottomBar bar;
        // sendEvent() delivers at once and leaves the event with the caller, so it may live on the
        // stack.
        QEvent change(QEvent::ZOrderChange);
        QCoreApplication::sendEvent(&bar, &change);
        const auto lines = log.With("QEvent::ZOrderChange");
        QCOMPARE(int(lines.size()), 1);
        // QCOMPARE leaves the function when it fails, so lines[0] is read only if the one expected
        // line exists.
        QCOMPARE(lines[0].substr(0, 2), std::string("2 "));
    }

private:
    std::unique_ptr<SettingsSandbox> m_sandbox;
    std::unique_ptr<FakeLogic> m_logic;
    // Belongs to this class although it is a raw pointer: it is installed as the active service
    // and deleted in cleanupTestCase().
    desktop::DiskSpaceDouble* m_disk = nullptr;
    desktop::DiskSpace* m_previousDisk = nullptr;
    FakeMainWindow m_main;
    FakePopup m_popup;
    int m_sosStandIn = 0;
};

// Creates the QApplication the widgets need and runs the slots. The class with Q_OBJECT stands in
// a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(RealBottomBarTest)
#include "RealBottomBarTest.moc"
