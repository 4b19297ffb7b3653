// The live view's window actions over the fake logic library: the window menu's entries and
// commands, pause and stream type, the PTZ pad's place and the moves it sends, drops, the
// exchange of two windows, the cell buttons and digital zoom; and the pure tables behind them.
#include <QAction>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "AppStandInWorld.h"
#include "Common/DesktopServices.h"
#include "DiskSpaceDouble.h"
#include "LiveViewWorld.h"
#include "Monitor/RealMonitor/DeviceOperation.h"
#include "Monitor/RealMonitor/DigitalZoom.h"
#include "Monitor/RealMonitor/LiveFunctionRights.h"
#include "Monitor/RealMonitor/LiveMenuRules.h"
#include "Monitor/RealMonitor/LiveViewRules.h"
#include "Monitor/RealMonitor/PTZBtns.h"
#include "Monitor/RealMonitor/RealBottomBar.h"
#include "Monitor/RealMonitor/TourRules.h"
#include "VideoWindow/QPlayWndVideoDraw.h"
#include "VideoWindow/QSinglePlayMnger.h"
#include "VideoWindow/VideoBar.h"

using namespace live_test;

namespace {

// Collects the argument text of each DeviceOperating call the fake has recorded so far, in call
// order. The calls are not filtered by operation, so a stray device operation shows up as an extra
// item when a test compares the whole list.
std::vector<std::string> PtzParams(World& w)
{
    std::vector<std::string> out;
    for (const FakeCall& call : w.logic.Device().Core().Calls("DeviceOperating"))
        out.push_back(call.args);
    return out;
}

// The calls in one text, for a readable failure.
QString Joined(const std::vector<std::string>& calls)
{
    QStringList lines;
    for (const std::string& call : calls)
        lines << QString::fromStdString(call);
    return lines.join('\n');
}

// The argument text the fake records for one PTZ move: Move("SN-A", 1, "3") gives
// MOVE_PTZ|SN-A|1|{"duration":200,"operation":"3"}. The tests compare it as plain text, so the
// order of the JSON keys, the missing spaces and the duration of 200 are all part of the
// expectation.
std::string Move(const char* device, int channel, const char* code)
{
    return std::string("MOVE_PTZ|") + device + "|" + std::to_string(channel) + "|{\"duration\":200,\"operation\":\"" +
           code + "\"}";
}

// The darkest colour in `area` of `image` (a row's text).
QRgb DarkestIn(const QImage& image, const QRect& area)
{
    // The search starts from white and replaces it on strictly lower lightness, so an area that is
    // empty or wholly white gives white, and among equally dark pixels the first one found wins.
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the <=
    // in both loops.
    QColor darkest(Qt::white);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.lightness() < darkest.lightness())
                darkest = c;
        }
    }
    return darkest.rgb();
}

// "code:enabled" for each entry, submenus in brackets.
QString Describe(const std::vector<LiveMenuRules::Entry>& entries)
{
    QStringList parts;
    for (const LiveMenuRules::Entry& e : entries) {
        // A minus marks a disabled entry; a checkable one then gets a star when ticked or an "o"
        // when not; submenu entries follow in brackets, described by the same function. So
        // "0-[13-* 12-o]" is a disabled submenu entry with code 0 holding 13, disabled and ticked,
        // and 12, disabled and not ticked.
        QString part = QStringLiteral("%1%2").arg(e.iCode).arg(e.bEnabled ? "" : "-");
        if (e.bCheckable)
            part += e.bChecked ? "*" : "o";
        if (!e.children.empty())
            part += "[" + Describe(e.children) + "]";
        parts << part;
    }
    return parts.join(' ');
}

// Builds the payload of a drop: QDataStream writes each id as eight bytes, big-endian, with no
// count in front, so two ids make sixteen bytes. The type must stay qint64, as a plain int would
// be written as four bytes.
QByteArray Ids(std::initializer_list<qint64> ids)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (qint64 id : ids)
        out << id;
    return bytes;
}

// The rights are one comma-separated text, in the form SetRights takes for a channel. The narrower
// texts in the rights table are cut from the same words.
constexpr const char* kAllRights = "Real,Capture,Recording,Talk,Ptz";

// Capture and record folders that exist, on a disk whose free space the test sets; the
// previous folders and disk come back at the end.
struct Storage {
    // Declare a Storage after the World: the World's constructor names its own capture and record
    // folders, which would overwrite these if it ran later. The destructors then run in reverse,
    // so the World's folders are back in place before the World goes. The disk starts with 10 <<
    // 30 bytes free, 10 GiB, which leaves room for recordings.
    Storage() : disk(new desktop::DiskSpaceDouble(qint64(10) << 30))
    {
        QDir(root.path()).mkpath("capture");
        QDir(root.path()).mkpath("record");
        capture = QSystem::Instance()->strCurCapPath;
        record = QSystem::Instance()->strCurRecPath;
        QSystem::Instance()->strCurCapPath = root.filePath("capture");
        QSystem::Instance()->strCurRecPath = root.filePath("record");
        previous = DesktopServices::Install(disk);
    }
    // Install hands back the disk it replaces, so putting the previous one back returns the double
    // made in the constructor, and it is deleted here. That makes Storage the double's owner even
    // though it is installed elsewhere meanwhile.
    ~Storage()
    {
        QSystem::Instance()->strCurCapPath = capture;
        QSystem::Instance()->strCurRecPath = record;
        delete DesktopServices::Install(previous);
    }
    // The temporary folder is removed when this member is destroyed, which is after the
    // destructor's body, so the system's paths have already left it by then.
    QTemporaryDir root;
    desktop::DiskSpaceDouble* disk;
    desktop::DiskSpace* previous = nullptr;
    QString capture;
    QString record;
};

// The four functions of a window, by name, in the bar's order.
const QList<QPair<int, const char*>> kFunctions{
    {LiveMenuRules::kCapture, "capture"},
    {LiveMenuRules::kRecordStart, "record"},
    {LiveMenuRules::kTalkStart, "talk"},
    {LiveMenuRules::kPtzOpen, "ptz"},
};

// The functions whose menu entries are enabled.
QStringList EnabledFunctions(const std::vector<LiveMenuRules::Entry>& entries)
{
    // The names come out in the order of kFunctions, not of the menu, so the list can be compared
    // directly with ShownFunctions. It looks for the codes that start a function, at the top level
    // of the menu; a window that is already recording offers the stop code instead and would not
    // be counted as "record".
    QStringList names;
    for (const auto& function : kFunctions) {
        for (const LiveMenuRules::Entry& e : entries) {
            if (e.iCode == function.first && e.bEnabled)
                names << function.second;
        }
    }
    return names;
}

// The functions whose bottom-bar buttons show.
QStringList ShownFunctions(RealBottomBar* bar)
{
    QStringList names;
    // The order here must match kFunctions, because the two lists are compared item by item. The
    // buttons are found by object name and used at once, so the names must be those the bar gives
    // them. isHidden() asks whether the button itself was hidden, and so does not depend on the
    // page being visible.
    for (const auto& [name, button] : QList<QPair<const char*, const char*>>{
             {"capture", "btnCapture"}, {"record", "btnRecord"}, {"talk", "btnTalk"}, {"ptz", "btnPtz"}}) {
        if (!bar->findChild<QPushButton*>(QLatin1String(button))->isHidden())
            names << name;
    }
    return names;
}

// The window menu's entries of window 0, by text, with whether each is enabled.
QMap<QString, bool> MenuOf(World& w)
{
    QMap<QString, bool> enabled;
    // The menu is built anew on each call, so the answer reflects the rights, the window's record
    // and the connected receivers at that moment. The caller owns what BuildMenu returns.
    // Separators also land in the map, together under their own text, which does no harm because
    // the tests look entries up by name.
    std::unique_ptr<QMenu> menu(RealMonitor::BuildMenu(w.page->MenuEntries(0)));
    for (const QAction* action : menu->actions())
        enabled[action->text()] = action->isEnabled();
    return enabled;
}

// The rectangle the grid's shown cells cover, in screen coordinates.
QRect ShownCells(World& w)
{
    // Uniting with a null rectangle leaves the other one unchanged, so hidden cells and an
    // untouched start value do not stretch the result; with no cell shown it stays null. A cell's
    // geometry is in its parent's coordinates and is mapped through the video window, which relies
    // on the cells being laid out in that widget's coordinates.
    QRect cells;
    for (int i = 0; i < w.Video()->GetWndNum(); ++i) {
        const QWidget* cell = w.Grid()->Cell(i);
        if (cell && !cell->isHidden())
            cells |= QRect(w.Video()->mapToGlobal(cell->geometry().topLeft()), cell->size());
    }
    return cells;
}

}  // namespace

// Qt Test runs each private slot as a test, once per row of the slot with the same name plus _data
// where there is one. Tests of the rule tables (LiveMenuRules, LiveViewRules, DigitalZoom,
// TourRules) call them directly with made-up records; the others drive a page in a World of their
// own, so that windows, rights and recorded calls do not carry over between tests.
class RealMonitorActionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The state column is the record's iPlayState: -4 for an empty window, 0 for one that was
    // requested but has no picture yet, and -1 for one that plays. The expected text is in the
    // notation of Describe and fixes the entries' order as well as their state.
    void menuEntriesFollowTheRecordAndTheModes_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<bool>("topMode");
        QTest::addColumn<bool>("touring");
        QTest::addColumn<bool>("native");
        QTest::addColumn<bool>("talking");
        QTest::addColumn<QString>("entries");
        // An empty window: only stay-on-top and close-all. Zoom focus and the buy entry (domestic
        // edition) start nothing and never enable.
        QTest::newRow("empty") << -4 << false << false << false << false << false
                               << "1 3- 4 5- 6- 7- 8- 10- 0-[13-* 12-o] 15- 17- 20- 27-";
        // Before the first picture the window can already be closed (3) and its alarm records
        // opened (5), while what needs a playing stream, such as capture (7) and recording (8), is
        // still disabled. The native flag is what adds the last entry, 29.
        QTest::newRow("requested, native") << 0 << false << false << false << true << false
                                           << "1 3 4 5 6- 7- 8- 10- 0-[13-* 12-o] 15- 17- 20- 27- 29-";
        QTest::newRow("playing") << -1 << false << false << false << false << false
                                 << "1 3 4 5 6 7 8 10 0[13* 12o] 15 17- 20 27";
        // Compared with the row above, a running live talk changes one thing: entry 20, the sound
        // entry, turns from enabled to disabled.
        QTest::newRow("playing, a live talk runs") << -1 << false << false << false << false << true
                                                   << "1 3 4 5 6 7 8 10 0[13* 12o] 15 17- 20- 27";
        QTest::newRow("full screen") << -1 << true << false << false << true << false << "28 0[22 23 24 25] 27";
        QTest::newRow("full screen, not playing") << 0 << true << false << false << false << false
                                                  << "28 0[22 23 24 25] 27-";
        QTest::newRow("top") << -1 << false << true << false << false << false << "2 0[22 23 24 25] 27";
        // Touring wins over the other modes: although the window is on top, plays and is native,
        // the menu shrinks to code 2, without the layout submenu that the plain "top" row has.
        QTest::newRow("touring") << -1 << false << true << true << true << false << "2";
    }
    void menuEntriesFollowTheRecordAndTheModes()
    {
        QFETCH(int, state);
        QFETCH(bool, fullScreen);
        QFETCH(bool, topMode);
        QFETCH(bool, touring);
        QFETCH(bool, native);
        QFETCH(bool, talking);
        QFETCH(QString, entries);
        RealPlayWndInfo_t info;
        // Stream type 1 is the one behind code 13, so the rows show 13 ticked and 12 not. Both
        // abilities are set and all four rights granted, which leaves the play state and the modes
        // as the reasons for a disabled entry in these rows.
        info.iPlayState = state;
        info.iStreamType = 1;
        info.bSupportPTZ = true;
        info.bSupportTalk = true;
        LiveMenuRules::State modes;
        // Every right, and something receives both announcements.
        modes.functions = LiveFunctionRights::FromRights({true, true, true, true}, info);
        modes.bAlarmRecordReceived = modes.bDeviceInfoReceived = true;
        modes.bFullScreen = fullScreen;
        modes.bTopMode = topMode;
        modes.bTouring = touring;
        modes.bNative = native;
        modes.bRealTalking = talking;
        QCOMPARE(Describe(LiveMenuRules::Entries(info, modes)), entries);
    }

    // Rights x entry: the menu's capture, record, talk and PTZ entries are enabled exactly where
    // the bottom bar shows the button, and their commands run only there.
    void menuFunctionsFollowTheRights_data()
    {
        // The offered column lists functions in the order capture, record, talk, ptz, since it is
        // compared with lists built in that order. Capture and recording depend on the right
        // alone, while talk and PTZ also need the channel's ability: "Real,Talk" offers talk on
        // the lobby camera and nothing on the back door.
        QTest::addColumn<QString>("rights");
        QTest::addColumn<bool>("abilities");  // the channel can talk and turn
        QTest::addColumn<QString>("offered");
        QTest::newRow("every right") << kAllRights << true << "capture,record,talk,ptz";
        QTest::newRow("every right, no abilities") << kAllRights << false << "capture,record";
        QTest::newRow("live only (as \"Back door\")") << "Real,RecordReplay" << true << "";
        QTest::newRow("capture") << "Real,Capture" << true << "capture";
        QTest::newRow("recording") << "Real,Recording" << true << "record";
        QTest::newRow("talk") << "Real,Talk" << true << "talk";
        QTest::newRow("talk without the ability") << "Real,Talk" << false << "";
        QTest::newRow("ptz") << "Real,Ptz" << true << "ptz";
        QTest::newRow("ptz without the ability") << "Real,Ptz" << false << "";
    }
    void menuFunctionsFollowTheRights()
    {
        QFETCH(QString, rights);
        QFETCH(bool, abilities);
        QFETCH(QString, offered);
        // SkipEmptyParts matters for the rows that offer nothing: splitting an empty text would
        // otherwise give a list with one empty string, which never equals the empty lists built
        // below.
        const QStringList expected = offered.split(',', Qt::SkipEmptyParts);
        World w;
        Storage storage;
        const int64_t channel = abilities ? kLobby : kBackDoor;  // the lobby camera talks and turns
        w.logic.Device().SetRights(channel, 1, rights.toStdString());
        Playing(w, channel, 0);
        w.Video()->SetSelectedWnd(0);
        w.page->UpdateBottomBar();

        QCOMPARE(ShownFunctions(w.page->BottomBar()), expected);
        QCOMPARE(EnabledFunctions(w.page->MenuEntries(0)), expected);

        // The commands themselves ask the same (a recording takes a picture of its own, so the
        // capture is counted alone).
        QStringList ran;
        // Counted before the command, so that a picture taken earlier for another reason would not
        // pass for a capture. The commands then run in the order of the expected list, with
        // capture ahead of the recording that would raise the same counter.
        const int pictures = w.logic.Video().Core().CallCount("SnapPic");
        w.page->OnMenuCommand(LiveMenuRules::kCapture);
        if (w.logic.Video().Core().CallCount("SnapPic") > pictures)
            ran << "capture";
        w.page->OnMenuCommand(LiveMenuRules::kRecordStart);
        if (w.Record(0).bRecording)
            ran << "record";
        w.page->OnMenuCommand(LiveMenuRules::kTalkStart);
        if (w.Record(0).bTalking)
            ran << "talk";
        w.page->OnMenuCommand(LiveMenuRules::kPtzOpen);
        if (w.Record(0).bPTZOpen)
            ran << "ptz";
        QCOMPARE(ran, expected);
        // A command the user has no right to is ignored without a word: no toast appears in any
        // row, whether the commands ran or not.
        QVERIFY(w.prompts.Toasts().isEmpty());
    }

    // The menu's capture and start of recording make the bottom bar's checks, with its prompts:
    // nothing is captured into a missing folder, no recording starts there or on a full disk.
    void menuCaptureAndRecordMakeTheBarsChecks_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("fault");  // "missing folder", "full disk"
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("notice");
        const QString missing = "Storage path is not existed";
        const QString full = "The disk is insufficient, you need to free space!";
        QTest::newRow("capture, folder missing") << int(LiveMenuRules::kCapture) << "btnCapture" << "missing folder"
                                                 << missing << "";
        QTest::newRow("record, folder missing") << int(LiveMenuRules::kRecordStart) << "btnRecord"
                                                << "missing folder" << missing << "";
        QTest::newRow("record, disk nearly full") << int(LiveMenuRules::kRecordStart) << "btnRecord" << "full disk"
                                                  << "" << full;
    }
    void menuCaptureAndRecordMakeTheBarsChecks()
    {
        QFETCH(int, command);
        QFETCH(QString, button);
        QFETCH(QString, fault);
        QFETCH(QString, toast);
        QFETCH(QString, notice);
        World w;
        AppStandInWorld app;
        Storage storage;
        w.logic.Device().SetRights(kLobby, 1, kAllRights);
        Playing(w, kLobby, 0);
        w.Video()->SetSelectedWnd(0);
        w.page->UpdateBottomBar();
        // The name "gone" is never created below the temporary root, so both paths point at a
        // folder that does not exist. They are changed after the channel plays and the bar is
        // updated, so the fault meets a window whose buttons are already offered.
        if (fault == "missing folder") {
            QSystem::Instance()->strCurCapPath = storage.root.filePath("gone");
            QSystem::Instance()->strCurRecPath = storage.root.filePath("gone");
        } else {
            // 49 << 20 is 51,380,224 bytes, or 49 MiB, in place of the 10 GiB Storage starts with.
            // The folders still exist here, so the free space is the one thing that can stop the
            // recording.
            storage.disk->SetBytes(qint64(49) << 20);
        }

        w.page->OnMenuCommand(command);
        QCOMPARE(w.logic.Video().Core().CallCount("SnapPic"), 0);
        QCOMPARE(w.logic.Video().Core().CallCount("StartRecord"), 0);
        QVERIFY(!w.Record(0).bRecording);
        // Takes totals since the start of the test, not new prompts: one after the menu command
        // and two after the bar's button. QCOMPARE inside a lambda leaves just the lambda when it
        // fails; the failure is recorded and the test body runs on.
        const auto prompted = [&](int toasts, int notices) {
            QCOMPARE(w.prompts.Toasts().size(), toasts);
            QCOMPARE(int(app.popup.notices.size()), notices);
        };
        prompted(toast.isEmpty() ? 0 : 1, notice.isEmpty() ? 0 : 1);
        if (!toast.isEmpty()) {
            QCOMPARE(w.prompts.Toasts().at(0).text, toast);
            QVERIFY(!w.prompts.Toasts().at(0).success);
        } else {
            QCOMPARE(app.popup.notices.at(0).strText, notice);
            QVERIFY(app.popup.notices.at(0).bLongText);
        }

        // The bar's own button in the same state says the same, where the same.
        w.page->BottomBar()->findChild<QPushButton*>(button)->click();
        QCOMPARE(w.logic.Video().Core().CallCount("SnapPic"), 0);
        QVERIFY(!w.Record(0).bRecording);
        prompted(toast.isEmpty() ? 0 : 2, notice.isEmpty() ? 0 : 2);
        if (!toast.isEmpty()) {
            QCOMPARE(w.prompts.Toasts().at(1).text, w.prompts.Toasts().at(0).text);
            QCOMPARE(w.prompts.Toasts().at(1).parent, w.prompts.Toasts().at(0).parent);
        } else {
            QCOMPARE(app.popup.notices.at(1).strText, app.popup.notices.at(0).strText);
        }
    }

    // Entries whose action nothing receives show disabled: zoom focus and the buy entry always,
    // "Alarm Record" and "Device Info" until something takes the page's announcement.
    void entriesNothingActsOnAreDisabled()
    {
        World w;
        w.logic.Device().SetRights(kLobby, 1, kAllRights);
        Playing(w, kLobby, 0);
        RealPlayWndInfo_t info = w.Record(0);
        // The ability is switched on in the window's record so that it cannot be the reason why
        // "Open Zoom Focus" is disabled; what remains is that nothing acts on the entry. The check
        // of Native below serves the same purpose for the buy entry, which is absent from the menu
        // without it.
        info.bSupportZoomFocus = true;
        w.page->Engine()->SetWndInfo(0, &info);
        QVERIFY(QSystem::Instance()->Native);

        QMap<QString, bool> menu = MenuOf(w);
        for (const char* text : {"Alarm Record", "Device Info", "Open Zoom Focus", "Buy Unlimit Video Service"})
            QVERIFY2(menu.contains(text) && !menu[text], text);
        for (const char* text : {"Stay On Top", "Close Video", "Capture", "Start Record", "Start Talk", "Open PTZ"})
            QVERIFY2(menu.value(text), text);

        // A QSignalSpy connects to the signal it watches, so creating one is enough to make the
        // page see a receiver. The two spies are created one after the other to show that each
        // entry follows its own signal, and the menu is built again after each because a finished
        // menu does not change.
        QSignalSpy alarm(w.page.get(), &RealMonitor::SignalOpenAlarmRecord);
        menu = MenuOf(w);
        QVERIFY(menu.value("Alarm Record"));
        QVERIFY(!menu.value("Device Info"));
        QSignalSpy setting(w.page.get(), &RealMonitor::SignalChannelSetting);
        QVERIFY(MenuOf(w).value("Device Info"));
    }

    void menuTextsFollowTheFlags()
    {
        RealPlayWndInfo_t info;
        info.iPlayState = -1;
        // With every activity running, each toggled entry shows the text that ends it. The record
        // names no talk or PTZ ability, and yet the stop entries stay in the list: codes below
        // expects "9 11-", the recording's stop enabled and the talk's stop present but disabled.
        info.bRecording = info.bTalking = info.bPTZOpen = info.bZoomSliderShown = info.bAudioOpen = true;
        info.iScaleMode = 0;
        LiveMenuRules::State all;
        all.functions = LiveFunctionRights::FromRights({true, true, true, true}, info);
        QStringList texts;
        for (const auto& e : LiveMenuRules::Entries(info, all))
            texts << e.strText;
        QCOMPARE(texts, QStringList({"Stay On Top", "Close Video", "Close All Video", "Alarm Record", "Device Info",
                                     "Capture", "Stop Record", "Stop Talk", "Stream Type", "Close PTZ",
                                     "Close Zoom Focus", "Close Audio", "Full Screen Scale"}));
        const auto codes = Describe(LiveMenuRules::Entries(info, all));
        QVERIFY2(codes.contains("9 11- ") && codes.contains("14- 16- 21 26"), qPrintable(codes));
        // A tour runs in the on-top mode and its menu keeps the code 2 that otherwise leaves that
        // mode; what differs is the text, "Stop Tour".
        LiveMenuRules::State touring;
        touring.bTopMode = touring.bTouring = true;
        QCOMPARE(LiveMenuRules::Entries(info, touring).front().strText, QStringLiteral("Stop Tour"));
    }

    // The menu the page shows, drawn to a picture (to look at: live_view_menu.png).
    void theMenuIsBuiltFromTheEntries()
    {
        World w;
        w.logic.Device().SetRights(kLobby, 1, kAllRights);
        Playing(w, kLobby, 0);
        std::unique_ptr<QMenu> menu(RealMonitor::BuildMenu(w.page->MenuEntries(0)));
        QList<QAction*> actions;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                actions << action;
        }
        // Separators were left out above, so the positions below count entries alone: 0 is "Stay
        // On Top", 8 the stream type with its submenu, 9 "Open PTZ", and the fourteenth is the buy
        // entry that Native adds. An entry inserted into the menu shifts these indices.
        QCOMPARE(actions.size(), 14);  // Native is on in this world
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Stay On Top"));
        QCOMPARE(actions.at(0)->data().toInt(), 1);
        QMenu* stream = actions.at(8)->menu();
        QVERIFY(stream);
        QCOMPARE(stream->actions().at(0)->text(), QStringLiteral("SD Stream"));
        // The window was opened with stream type 1, which is the "SD Stream" entry here, so the
        // first submenu entry is ticked and the second is not.
        QVERIFY(stream->actions().at(0)->isChecked());
        QVERIFY(!stream->actions().at(1)->isChecked());
        QVERIFY(actions.at(9)->isEnabled());  // "Open PTZ": the lobby camera turns
        menu->adjustSize();
        const QImage picture = menu->grab().toImage();
        QVERIFY(!picture.isNull());
        // The file is written next to the test program for a person to look at. Its success is not
        // checked, so a folder that cannot be written to does not fail the test.
        picture.save(QDir(QCoreApplication::applicationDirPath()).filePath("live_view_menu.png"));
    }

    // The window menu parts its groups with lines (the window's place, closing, the channel's
    // records and details, what is done with the picture, how the window shows and sounds, the
    // buy entry; in the screen modes: the exit, then the layout), and with the program's style
    // sheet the entry under the pointer is highlighted.
    void windowMenuPartsItsGroupsAndHighlightsTheHoveredEntry_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<QString>("layout");
        QTest::newRow("page") << false
                              << "Stay On Top | Close Video, Close All Video | Alarm Record, Device Info | Capture, "
                                 "Start Record, Start Talk | Stream Type, Open PTZ, Open Zoom Focus, Open Audio, "
                                 "Original Scale | Buy Unlimit Video Service";
        QTest::newRow("full screen") << true << "Exit Full Screen | Split Type, Original Scale";
    }
    void windowMenuPartsItsGroupsAndHighlightsTheHoveredEntry()
    {
        QFETCH(bool, fullScreen);
        QFETCH(QString, layout);
        RealPlayWndInfo_t info;
        // The window plays, which enables "Close Video" as the first entry after a line. It has no
        // talk or PTZ ability and no receivers for the announcements, so the page's menu also
        // contains disabled entries whose text colour can be compared below.
        info.iPlayState = -1;
        LiveMenuRules::State state;
        state.functions = LiveFunctionRights::FromRights({true, true, true, true}, info);
        state.bNative = true;
        state.bFullScreen = fullScreen;
        std::unique_ptr<QMenu> menu(RealMonitor::BuildMenu(LiveMenuRules::Entries(info, state)));
        QString seen;
        // Writes the menu as one line: a separator adds " |", and an entry is preceded by a comma
        // unless it comes first or follows a separator. "Stay On Top", a line and two closing
        // entries thus become " Stay On Top | Close Video, Close All Video"; the leading space is
        // trimmed before comparing.
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator())
                seen += QStringLiteral(" |");
            else
                seen += (seen.isEmpty() || seen.endsWith('|') ? QStringLiteral(" ") : QStringLiteral(", ")) +
                        action->text();
        }
        QCOMPARE(seen.trimmed(), layout);

        QFile sheet(QCoreApplication::applicationDirPath() + QStringLiteral("/Skin/theme1/veskPro.qss"));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        // The sheet is set for the whole application, since the rules for menus reach this
        // parentless menu that way. It has to be taken off again at the end, or later tests would
        // be drawn with it.
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        menu->popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(menu.get()));
        QAction* entry = nullptr;  // the first enabled entry after the first line
        bool parted = false;
        for (QAction* action : menu->actions()) {
            // Stops at the first enabled entry once a separator has been passed: "Close Video" on
            // the page, "Split Type" in full screen. Both come directly after their line, and the
            // code below relies on this when it takes the action before the entry as the
            // separator.
            parted = parted || action->isSeparator();
            if (parted && !action->isSeparator() && action->isEnabled()) {
                entry = action;
                break;
            }
        }
        QVERIFY(entry);
        const QRect row = menu->actionGeometry(entry);
        // A point three pixels in from the row's left edge shows the row's background rather than
        // its text or highlight text colour. It is read once before the entry becomes active and
        // once after, so the two colours differ exactly if the highlight is drawn.
        const QPoint blank(row.left() + 3, row.center().y());  // left of the text
        const QColor calm = menu->grab().toImage().pixelColor(blank);
        menu->setActiveAction(entry);
        const QColor hovered = menu->grab().toImage().pixelColor(blank);
        // The line between groups is drawn: a row of the separator differs from the menu's face.
        const int separator = menu->actions().indexOf(entry) - 1;
        const QRect line = menu->actionGeometry(menu->actions().at(separator));
        // Taken while the entry is still active, so one row of this picture is highlighted; that
        // is why the loop over the text colours skips that entry. The separator's rows are
        // compared with calm, the colour of an ordinary row.
        const QImage calmImage = menu->grab().toImage();
        bool lineDrawn = false;
        // Looks down the middle column of the separator's rectangle and needs one differing pixel
        // there, so the thickness of the line and its place within the rectangle are left to the
        // style sheet.
        for (int y = line.top(); y <= line.bottom(); ++y)
            lineDrawn = lineDrawn || calmImage.pixelColor(line.center().x(), y) != calm;
        // A disabled entry's text is not drawn in the ink of an enabled one.
        QSet<QRgb> enabledInk;
        QSet<QRgb> disabledInk;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || action == entry)
                continue;
            (action->isEnabled() ? enabledInk : disabledInk) += DarkestIn(calmImage, menu->actionGeometry(action));
        }
        // The menu is closed and the style sheet removed before the results are checked, because a
        // failing QVERIFY returns from the function at once and would skip any cleanup placed
        // after it.
        menu->close();
        qApp->setStyleSheet(QString());
        QVERIFY2(hovered != calm, qPrintable(hovered.name() + QLatin1String(" / ") + calm.name()));
        QVERIFY(lineDrawn);
        // An empty set would make the next check pass without comparing anything, so at least one
        // other enabled entry is required. The same is not asked of the disabled set, as the
        // full-screen menu of a playing window has no disabled entry.
        QVERIFY(!enabledInk.isEmpty());
        QVERIFY((enabledInk & disabledInk).isEmpty());
    }

    void windowCommandsReachTheirActions()
    {
        struct Case {
            // One menu command: before brings the page into the state the command needs, and check
            // decides from the page, the fake's calls or the two signal spies whether the action
            // took place.
            int command;
            std::function<void(World&)> before;
            std::function<bool(World&, QSignalSpy&, QSignalSpy&)> check;
        };
        const auto nothing = [](World&) {};
        // Where the wanted result could already hold at the start, before moves the page away from
        // it: 23 begins with nine windows to end with four, 13 starts on stream type 0, and 26 on
        // scale mode 0. Without that these checks would pass even if the command did nothing.
        const std::vector<Case> cases = {
            {1, nothing, [](World& w, QSignalSpy&, QSignalSpy&) { return w.page->IsTopMode(); }},
            {2, [](World& w) { w.page->SetTopMode(true); },
             [](World& w, QSignalSpy&, QSignalSpy&) { return !w.page->IsTopMode(); }},
            {3, nothing, [](World& w, QSignalSpy&, QSignalSpy&) { return w.Record(0).iPlayState == -4 && w.Record(1).iPlayState == -1; }},
            {4, nothing, [](World& w, QSignalSpy&, QSignalSpy&) { return !w.page->HasOpenWnd(); }},
            {5, nothing,
             [](World&, QSignalSpy& alarm, QSignalSpy&) { return alarm.size() == 1 && alarm[0][0].value<int64_t>() == kLobby; }},
            {6, nothing,
             [](World&, QSignalSpy&, QSignalSpy& setting) { return setting.size() == 1 && setting[0][0].value<int64_t>() == kLobby; }},
            {7, nothing, [](World& w, QSignalSpy&, QSignalSpy&) { return w.logic.Video().Core().CallCount("SnapPic") == 1; }},
            {8, nothing, [](World& w, QSignalSpy&, QSignalSpy&) { return w.Record(0).bRecording; }},
            {9, [](World& w) { Call(w, "OnRecord", Q_ARG(bool, true), Q_ARG(int, 0)); },
             [](World& w, QSignalSpy&, QSignalSpy&) { return !w.Record(0).bRecording; }},
            {10, nothing, [](World& w, QSignalSpy&, QSignalSpy&) { return w.Record(0).bTalking; }},
            {11, [](World& w) { Call(w, "OnTalk", Q_ARG(bool, true), Q_ARG(int, 0)); },
             [](World& w, QSignalSpy&, QSignalSpy&) { return !w.Record(0).bTalking; }},
            {12, nothing,
             [](World& w, QSignalSpy&, QSignalSpy&) { return w.Record(0).iStreamType == 0 && w.State(0) == 2; }},
            {13, [](World& w) { Call(w, "OnStreamTypeChange", Q_ARG(int, 0)); },
             [](World& w, QSignalSpy&, QSignalSpy&) { return w.Record(0).iStreamType == 1; }},
            {14, nothing, [](World& w, QSignalSpy&, QSignalSpy&) { return w.Record(0).bPTZOpen; }},
            {15, [](World& w) { Call(w, "OnPTZ", Q_ARG(bool, true)); },
             [](World& w, QSignalSpy&, QSignalSpy&) { return !w.Record(0).bPTZOpen; }},
            {20, nothing, [](World& w, QSignalSpy&, QSignalSpy&) { return !w.Record(0).bAudioOpen; }},
            {21, nothing, [](World& w, QSignalSpy&, QSignalSpy&) { return !w.Record(0).bAudioOpen; }},
            {22, nothing, [](World& w, QSignalSpy&, QSignalSpy&) { return w.Video()->GetWndNum() == 1; }},
            {23, [](World& w) { w.Video()->SetWndNum(9); },
             [](World& w, QSignalSpy&, QSignalSpy&) { return w.Video()->GetWndNum() == 4; }},
            {24, nothing, [](World& w, QSignalSpy&, QSignalSpy&) { return w.Video()->GetWndNum() == 9; }},
            {25, nothing, [](World& w, QSignalSpy&, QSignalSpy&) { return w.Video()->GetWndNum() == 16; }},
            {26, [](World& w) { w.page->SetScaleMode(0, 0); },
             [](World& w, QSignalSpy&, QSignalSpy&) { return w.Record(0).iScaleMode == 1; }},
            {27, nothing, [](World& w, QSignalSpy&, QSignalSpy&) { return w.Record(0).iScaleMode == 0; }},
            {28, nothing, [](World& w, QSignalSpy&, QSignalSpy&) { return w.page->IsFullScreen(); }},
        };
        // Each command gets a fresh World, so cases cannot build on one another. Two windows play
        // because closing one and closing all must be told apart: command 3 has to leave window 1
        // playing, and command 4 has to leave nothing open.
        for (const Case& c : cases) {
            World w;
            Storage storage;
            w.logic.Device().SetRights(kLobby, 1, kAllRights);
            Playing(w, kLobby, 0);
            Playing(w, kBackDoor, 1);
            w.Video()->SetSelectedWnd(0);
            c.before(w);
            // The spies come after the preparation, so signals from it are not counted, and before
            // the command, so its own signal is. They are also the receivers that make the
            // alarm-record and device-info announcements worth sending.
            QSignalSpy alarm(w.page.get(), &RealMonitor::SignalOpenAlarmRecord);
            QSignalSpy setting(w.page.get(), &RealMonitor::SignalChannelSetting);
            w.page->OnMenuCommand(c.command);
            QVERIFY2(c.check(w, alarm, setting), qPrintable(QStringLiteral("command %1").arg(c.command)));
            // Called for every case, so that the page of command 28 does not end its life in full
            // screen; for the others it is called without full screen having been entered.
            w.page->ExitFullScreenMode();
        }
        // Codes that start nothing leave the window as it was.
        for (int command : {0, 16, 17, 29, 99}) {
            // The codes are the submenu heading 0, the entries that act on nothing (16, 17 and
            // 29), and 99, which no menu row uses. Besides the play state, the number of opened
            // videos is compared, since closing and reopening the stream would otherwise go
            // unnoticed.
            World w;
            Playing(w, kLobby, 0);
            const int opens = w.Opens();
            w.page->OnMenuCommand(command);
            QCOMPARE(w.Record(0).iPlayState, -1);
            QCOMPARE(w.Opens(), opens);
            QVERIFY(!w.page->IsTopMode() && !w.page->IsFullScreen());
        }
    }

    // ---- pause and stream type ----

    void pauseEndsTalkRecordingAndPtzAndKeepsThePicture()
    {
        World w;
        Playing(w, kLobby, 0);
        Call(w, "OnTalk", Q_ARG(bool, true), Q_ARG(int, 0));
        Call(w, "OnRecord", Q_ARG(bool, true), Q_ARG(int, 0));
        Call(w, "OnPTZ", Q_ARG(bool, true));
        QVERIFY(w.Record(0).bTalking && w.Record(0).bRecording && w.page->PtzPad()->isVisible());
        const int opens = w.Opens();

        Call(w, "OnPause", Q_ARG(bool, true));
        // A copy of the record as it was while paused; the stream type in it is compared again
        // after resuming. State -2 is the paused one, distinct from -4 for an empty window, so the
        // window keeps its channel.
        const RealPlayWndInfo_t paused = w.Record(0);
        QCOMPARE(paused.iPlayState, -2);
        QVERIFY(!paused.bTalking && !paused.bRecording && !paused.bPTZOpen);
        QVERIFY(!w.page->PtzPad()->isVisible());
        QVERIFY(!theClientApp.m_bRealTalking);
        QVERIFY(!w.Grid()->Bar(0)->IsTalking());
        QCOMPARE(w.logic.Video().Core().CallCount("keepLastFrameAsync"), 1);
        QCOMPARE(w.State(0), 1);  // the last picture stays

        // Resume opens the same channel and stream type again, even though nothing changed.
        Call(w, "OnPause", Q_ARG(bool, false));
        QCOMPARE(w.Opens(), opens + 1);
        // Resuming is a fresh open and not a continuation: the record goes back to 0, requested,
        // and the cell to its loading state 2, where it stays until the player reports the first
        // picture.
        QCOMPARE(w.Record(0).iPlayState, 0);
        QCOMPARE(w.Record(0).iStreamType, paused.iStreamType);
        QCOMPARE(w.State(0), 2);
        // Pausing an empty window does nothing.
        w.Video()->SetSelectedWnd(3);
        Call(w, "OnPause", Q_ARG(bool, true));
        QCOMPARE(w.Record(3).iPlayState, -4);
    }

    void streamTypeClosesAndReopensThroughLoading()
    {
        World w;
        Playing(w, kLobby, 0);
        QCOMPARE(w.Record(0).iStreamType, 1);
        const int opens = w.Opens();
        const int closes = w.Closes();
        Call(w, "OnStreamTypeChange", Q_ARG(int, 0));
        // The number of opens must grow by exactly one, but closes merely have to grow, so the
        // test does not fix how many close calls the change of stream takes. The record keeps the
        // channel and just the stream type turns from 1 to 0.
        QVERIFY(w.Closes() > closes);
        QCOMPARE(w.Opens(), opens + 1);
        QCOMPARE(w.Record(0).iStreamType, 0);
        QCOMPARE(w.Record(0).iChannelId, int(kLobby));
        QCOMPARE(w.State(0), 2);
        w.Began(0);
        QCOMPARE(w.Record(0).iPlayState, -1);
    }

    // ---- the PTZ pad ----

    void padFirstPlace_data()
    {
        QTest::addColumn<QRect>("video");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("place");
        // The first choice is the video's bottom-right corner: 210 + 800 - 160 = 850 and 40 + 600
        // - 160 = 480. If the pad would leave the screen there, it takes the screen's own corner,
        // 1920 - 160 = 1760 and 1040 - 160 = 880. For the second monitor x would be -1500 + 800 -
        // 160 = -860, and below the screen y would be 1340. In the edge row both ways give the
        // same point.
        const QRect screen(0, 0, 1920, 1040);
        QTest::newRow("inside: the video's corner") << QRect(210, 40, 800, 600) << screen << QPoint(850, 480);
        QTest::newRow("second monitor to the left") << QRect(-1500, 40, 800, 600) << screen << QPoint(1760, 880);
        QTest::newRow("below the screen") << QRect(0, 900, 800, 600) << screen << QPoint(1760, 880);
        QTest::newRow("exactly at the edge") << QRect(1120, 440, 800, 600) << screen << QPoint(1760, 880);
    }
    void padFirstPlace()
    {
        QFETCH(QRect, video);
        QFETCH(QRect, available);
        QFETCH(QPoint, place);
        QCOMPARE(LiveViewRules::PadFirstPlace(video, QSize(160, 160), available), place);
    }

    void thePadIsPlacedOnceAndFollowsTheSelection()
    {
        World w;
        Playing(w, kLobby, 0);
        Playing(w, kBackDoor, 1);
        PTZBtns* pad = w.page->PtzPad();
        QVERIFY(!pad->isVisible());
        Call(w, "OnPTZ", Q_ARG(bool, true));
        QVERIFY(pad->isVisible());
        // The expected place is worked out with the same two rule functions from the cells as they
        // are on screen, so this test checks that the page uses them with the right inputs; the
        // arithmetic itself is covered by padFirstPlace.
        const QPoint first = LiveViewRules::PadFirstPlace(LiveViewRules::PadArea(ShownCells(w), pad->size()),
                                                          pad->size(),
                                                          QGuiApplication::primaryScreen()->availableGeometry());
        QCOMPARE(pad->pos(), first);

        // The pad follows the pressed window's PTZ flag.
        w.Video()->SetSelectedWnd(1);
        QVERIFY(!pad->isVisible());
        w.Video()->SetSelectedWnd(0);
        QVERIFY(pad->isVisible());
        // A pad moved by the user keeps its place.
        pad->move(first - QPoint(100, 100));
        // Closing and reopening PTZ hides the pad and shows it again. The first place must be
        // computed on the first showing alone, or the user's position would be lost here.
        Call(w, "OnPTZ", Q_ARG(bool, false));
        Call(w, "OnPTZ", Q_ARG(bool, true));
        QCOMPARE(pad->pos(), first - QPoint(100, 100));
        // A page that is not shown hides the pad; shown again, it comes back.
        w.page->SetPageActive(false);
        QVERIFY(!pad->isVisible());
        w.page->SetPageActive(true);
        QVERIFY(pad->isVisible());
        Call(w, "OnCloseVideo", Q_ARG(int, 0));
        QVERIFY(!pad->isVisible());
    }

    // The pad's first place, with the selected cell on each edge and corner of a 2 x 2, 3 x 3
    // and 4 x 4 grid: the disc lies wholly inside the grid's cells, and inside the bottom-right
    // cell clear of its edges (its selection frame) where that cell has room for it.
    void thePadLiesInsideTheGrid_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("window");
        for (int side : {2, 3, 4}) {
            for (int row = 0; row < side; ++row) {
                for (int column = 0; column < side; ++column) {
                    // Skips the cells that touch no edge: none in a 2 x 2 grid, the middle one in
                    // 3 x 3 and the inner four in 4 x 4, which leaves 4, 8 and 12 rows. Windows
                    // are numbered row by row, so row 1, column 2 of a 3 x 3 grid is window 5.
                    if (row != 0 && row != side - 1 && column != 0 && column != side - 1)
                        continue;  // not on an edge
                    QTest::addRow("%dx%d, row %d column %d", side, side, row, column) << side << row * side + column;
                }
            }
        }
    }

    void thePadLiesInsideTheGrid()
    {
        QFETCH(int, side);
        QFETCH(int, window);
        World w;
        // Inside the screen's available area, so that the pad's place is the grid's own.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        w.page->move(available.topLeft());
        // The page may not be larger than the screen's available area, because a grid reaching
        // beyond it would bring in the fallback to the screen's corner. The pending events are
        // processed after the split so that the cells have their final geometry before it is
        // measured.
        w.page->resize(qMin(available.width(), 1026), qMin(available.height(), 756));
        w.Video()->SetWndNum(side * side);
        QCoreApplication::processEvents();
        QCOMPARE(w.Video()->GetWndNum(), side * side);
        PTZBtns* pad = w.page->PtzPad();
        pad->setFixedSize(160, 160);  // the disc picture's size
        Playing(w, kLobby, window);
        w.Video()->SetSelectedWnd(window);
        Call(w, "OnPTZ", Q_ARG(bool, true));
        QVERIFY(pad->isVisible());
        const QRect disc(pad->pos(), pad->size());
        const QRect cells = ShownCells(w);
        QVERIFY2(cells.contains(disc), qPrintable(QStringLiteral("pad (%1, %2, %3 x %4) outside the cells (%5, %6, %7 x %8)")
                                                     .arg(disc.x()).arg(disc.y()).arg(disc.width()).arg(disc.height())
                                                     .arg(cells.x()).arg(cells.y()).arg(cells.width()).arg(cells.height())));
        const QWidget* last = w.Grid()->Cell(side * side - 1);
        const QRect corner(w.Video()->mapToGlobal(last->geometry().topLeft()), last->size());
        // A cell has room when the pad fits with the margin on both sides, in width and in height.
        // In smaller cells the pad may reach into neighbouring ones, and being within the grid as
        // a whole is all that is asked of it.
        if (corner.width() >= disc.width() + 2 * LiveViewRules::kPadMargin &&
            corner.height() >= disc.height() + 2 * LiveViewRules::kPadMargin) {
            // Shrinking the cell by one pixel on each side keeps the pad off the outermost pixels,
            // where the selection frame is drawn.
            QVERIFY2(corner.adjusted(1, 1, -1, -1).contains(disc),
                     qPrintable(QStringLiteral("pad at (%1, %2) over the edge of the cell (%3, %4, %5 x %6)")
                                    .arg(disc.x()).arg(disc.y())
                                    .arg(corner.x()).arg(corner.y()).arg(corner.width()).arg(corner.height())));
        }
    }

    // A player result turns PTZ off for its window; the pad goes when that window is the
    // selected one, and stays for another window's result.
    void aResultEndsPtzAndHidesThePadOfTheSelectedWindow()
    {
        World w;
        Playing(w, kLobby, 0);
        Playing(w, kBackDoor, 1);
        PTZBtns* pad = w.page->PtzPad();
        // OnPTZ takes no window number and acts on the selected one, so each window is selected in
        // turn to set its flag. Window 0 comes last and is therefore the selected one when the
        // results arrive.
        w.Video()->SetSelectedWnd(1);
        Call(w, "OnPTZ", Q_ARG(bool, true));
        w.Video()->SetSelectedWnd(0);
        Call(w, "OnPTZ", Q_ARG(bool, true));
        QVERIFY(pad->isVisible() && w.Record(0).bPTZOpen && w.Record(1).bPTZOpen);

        w.Result(1, 2);
        QVERIFY(!w.Record(1).bPTZOpen);
        QVERIFY(pad->isVisible());

        w.Result(0, 2);
        QVERIFY(!w.Record(0).bPTZOpen);
        QVERIFY(!pad->isVisible());
    }

    void directionsBecomeMoveCodes()
    {
        World w;
        Playing(w, kLobby, 0);
        // Indexed by the pad's direction number: direction 2 sends "3" and direction 5 sends "5".
        // Number 8 is the release, sent as "10". The expected list has one command per call, so
        // going straight from one direction to another sends no stop in between.
        const char* const codes[] = {"0", "6", "3", "7", "1", "5", "2", "4", "10"};
        std::vector<std::string> expected;
        for (int d = 0; d <= 8; ++d) {
            Call(w, "OnPTZMove", Q_ARG(int, d));
            expected.push_back(Move("SN-A", 1, codes[d]));
        }
        // Numbers the pad never sends, and any direction while the window does not play, send nothing.
        Call(w, "OnPTZMove", Q_ARG(int, -1));
        Call(w, "OnPTZMove", Q_ARG(int, 9));
        // Window 2 is empty. Neither a direction nor a release may send anything from it, so the
        // list still holds just the nine commands of the loop.
        w.Video()->SetSelectedWnd(2);
        Call(w, "OnPTZMove", Q_ARG(int, 0));
        Call(w, "OnPTZMove", Q_ARG(int, 8));
        QCOMPARE(Joined(PtzParams(w)), Joined(expected));
    }

    void aHeldMoveStopsOnTheWindowThatMoves()
    {
        World w;
        Playing(w, kLobby, 0);
        Playing(w, kBackDoor, 1);
        w.Video()->SetSelectedWnd(0);
        // Selection moves while the head turns: the stop goes to window 0's camera, once.
        Call(w, "OnPTZMove", Q_ARG(int, 2));
        w.Video()->SetSelectedWnd(1);  // the grid selects, then reports the press
        Call(w, "OnClick", Q_ARG(int, 1), Q_ARG(int, 0), Q_ARG(int, 0));
        Call(w, "OnPTZMove", Q_ARG(int, 8));  // a late release of the pad
        // Code "3" is the press on window 0, the first "10" is the stop sent to channel 1 when
        // window 1 is clicked, and the second "10" is the late release, which goes to channel 2
        // because window 1 is selected by then. The stop must use the window remembered from the
        // press, or camera 1 would go on turning.
        std::vector<std::string> expected = {Move("SN-A", 1, "3"), Move("SN-A", 1, "10"), Move("SN-A", 2, "10")};
        QCOMPARE(Joined(PtzParams(w)), Joined(expected));
        // The pad hidden while a direction is held: one stop.
        w.Video()->SetSelectedWnd(0);
        Call(w, "OnPTZ", Q_ARG(bool, true));
        Call(w, "OnPTZMove", Q_ARG(int, 0));
        Call(w, "OnPTZ", Q_ARG(bool, false));
        expected.push_back(Move("SN-A", 1, "0"));
        expected.push_back(Move("SN-A", 1, "10"));
        QCOMPARE(Joined(PtzParams(w)), Joined(expected));
        // The page left while held: one stop.
        Call(w, "OnPTZ", Q_ARG(bool, true));
        // Direction 4 is still held when the page becomes inactive, and no release follows. The
        // page itself has to send the stop, to the same channel, after the move with code "1".
        Call(w, "OnPTZMove", Q_ARG(int, 4));
        w.page->SetPageActive(false);
        expected.push_back(Move("SN-A", 1, "1"));
        expected.push_back(Move("SN-A", 1, "10"));
        QCOMPARE(Joined(PtzParams(w)), Joined(expected));
    }

    // ---- drops, exchange, cell buttons ----

    void groupAndChannelDropsOpenTheSameWindows()
    {
        std::vector<std::vector<int>> opened;
        // Kinds 7 and 8 are the group and the channel drop. Both fill windows from the selected
        // one onwards: with window 1 selected, the two ids land in windows 1 and 2, while 0 and 3
        // keep the channel id -1.
        for (int kind : {7, 8}) {
            World w;
            w.Video()->SetSelectedWnd(1);
            w.page->OnAcceptDropEvent(kind, Ids({kLobby, kBackDoor}));
            std::vector<int> channels;
            for (int i = 0; i < 4; ++i)
                channels.push_back(w.Record(i).iChannelId);
            opened.push_back(channels);
        }
        QCOMPARE(opened[0], opened[1]);
        QCOMPARE(opened[0], (std::vector<int>{-1, int(kLobby), int(kBackDoor), -1}));
        // Bytes without a whole id, or another kind, open nothing.
        World w;
        // An id takes eight bytes, so three bytes do not hold one. The next line sends a valid id
        // under a kind the page does not accept, which shows that the kind is checked as well as
        // the payload.
        w.page->OnAcceptDropEvent(8, QByteArray("\x01\x02\x03", 3));
        w.page->OnAcceptDropEvent(9, Ids({kLobby}));
        QCOMPARE(w.Opens(), 0);
        QVERIFY(!w.page->HasOpenWnd());
    }

    void exchangingTwoWindowsMovesTheRecordAndSelects()
    {
        World w;
        w.Video()->SetWndNum(9);
        Playing(w, kLobby, 2);
        Call(w, "OnRecord", Q_ARG(bool, true), Q_ARG(int, 2));
        const RealPlayWndInfo_t before = w.Record(2);
        // Remembered before the exchange because the player draws into this handle. After it the
        // handle must be found at window 5; if the records moved without their surfaces, the
        // picture would appear in the wrong cell.
        void* surface = w.Video()->GetWndHandle(2);
        QSignalSpy moved(w.Video(), &QVideoWindow::sgnChangeWndOrder);
        // The signal is emitted directly, in place of a user dragging one cell onto another.
        // Window 5 was empty, so window 2 must take over its empty state -4, while the running
        // recording and the selection go along to window 5.
        emit w.Video()->sgnChangeWndOrder(2, 5);
        QCOMPARE(w.Record(5).iChannelId, before.iChannelId);
        QCOMPARE(w.Record(5).iPlayState, -1);
        QVERIFY(w.Record(5).bRecording);
        QCOMPARE(w.Record(2).iPlayState, -4);
        QCOMPARE(w.Video()->GetSelectedWnd(), 5);
        // The stream keeps drawing into its surface, which moved with its cell.
        QCOMPARE(w.Video()->GetWndHandle(5), surface);
    }

    void cellButtonsOfThePlaybackMode()
    {
        World w;
        QSignalSpy setting(w.page.get(), &RealMonitor::SignalChannelSetting);
        emit w.Video()->sgnBtnOpenAlarm(0);  // live view never stores a channel there
        QCOMPARE(setting.size(), 0);
        QSignalSpy unlimited(w.page.get(), &RealMonitor::sgnBtnBuyUnlimit);
        Call(w, "OnBtnBuyUnlimit", Q_ARG(int, 3));
        QCOMPARE(unlimited.size(), 1);
        QCOMPARE(unlimited[0][1].toBool(), true);
        QSignalSpy cloud(w.page.get(), &RealMonitor::sgnBtnBuyCloud);
        Call(w, "OnBtnBuyCloud", Q_ARG(int, 1));
        Call(w, "OnBtnBuyCloud", Q_ARG(int, 7));
        QCOMPARE(cloud.size(), 1);
        QCOMPARE(cloud[0][0].toString(), QString());
    }

    // ---- digital zoom ----

    void wheelZoom_data()
    {
        QTest::addColumn<QRectF>("region");
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QRectF>("expected");
        // One wheel step changes the region by a tenth of the picture, here 100 x 50, and the
        // cursor's place in the 200 x 100 rectangle says how the change is shared: at the centre x
        // becomes 0 + 0.5 * 100 = 50. Twelve steps stop at a tenth of the picture, 100 x 50.
        // Zooming out at (800, 400) would reach 1100, so x is pulled back to 1000 - 300 = 700.
        const QRectF whole(0, 0, 1000, 500);
        QTest::newRow("in at the top-left") << whole << QPoint(0, 0) << 1 << QRectF(0, 0, 900, 450);
        QTest::newRow("in at the centre") << whole << QPoint(100, 50) << 1 << QRectF(50, 25, 900, 450);
        QTest::newRow("in at the bottom-right") << whole << QPoint(200, 100) << 1 << QRectF(100, 50, 900, 450);
        QTest::newRow("three in") << whole << QPoint(100, 50) << 3 << QRectF(150, 75, 700, 350);
        QTest::newRow("in past the limit") << whole << QPoint(100, 50) << 12 << QRectF(450, 225, 100, 50);
        QTest::newRow("out of the whole picture") << whole << QPoint(100, 50) << -1 << whole;
        QTest::newRow("out near the edge") << QRectF(800, 400, 200, 100) << QPoint(0, 0) << -1
                                           << QRectF(700, 350, 300, 150);
    }
    void wheelZoom()
    {
        QFETCH(QRectF, region);
        QFETCH(QPoint, cursor);
        QFETCH(int, steps);
        QFETCH(QRectF, expected);
        DigitalZoom::Region in;
        in.x = region.x();
        in.y = region.y();
        in.width = region.width();
        in.height = region.height();
        DigitalZoom::Region out;
        // The bottom-right row puts the cursor at (200, 100), one pixel beyond what
        // QRect::contains counts as inside a 200 x 100 rectangle, and Wheel must still accept it.
        // A negative coordinate is refused, as panAndRefusals shows.
        QVERIFY(DigitalZoom::Wheel(in, 1000, 500, QRect(0, 0, 200, 100), cursor, steps, &out));
        QCOMPARE(QRectF(out.x, out.y, out.width, out.height), expected);
        // The picture point under the cursor stays where it was (within a pixel).
        const double before = region.x() + cursor.x() * region.width() / 200.0;
        // Maps the cursor back into the picture through the old and the new region. For one step
        // in at the centre both give 500: 0 + 100 * 1000 / 200 and 50 + 100 * 900 / 200. The check
        // is left out where the region touches the left or right border, since being held there
        // can shift the picture under the cursor.
        const double after = out.x + cursor.x() * out.width / 200.0;
        if (out.x > 0 && out.x + out.width < 1000)
            QVERIFY2(qAbs(before - after) <= 1.0, qPrintable(QStringLiteral("%1 %2").arg(before).arg(after)));
    }

    void panAndRefusals()
    {
        DigitalZoom::Region zoomed;
        zoomed.x = 100;
        zoomed.y = 50;
        zoomed.width = 500;
        zoomed.height = 250;
        DigitalZoom::Region out;
        const QRect draw(0, 0, 200, 100);
        // A drag of 10 pixels in a rectangle 200 wide is a twentieth of the picture's 1000, so x
        // goes from 100 to 50; likewise y goes from 50 to 25. Dragging to the right moves the
        // region to the left, as if the picture itself were pulled. The size of the region does
        // not change.
        QVERIFY(DigitalZoom::Pan(zoomed, 1000, 500, draw, QPoint(10, 5), &out));
        QCOMPARE(QRectF(out.x, out.y, out.width, out.height), QRectF(50, 25, 500, 250));
        // However far the drag goes, the region stays within the picture: its largest origin is
        // 1000 - 500 = 500 and 500 - 250 = 250, and in the other direction it stops at 0, 0.
        QVERIFY(DigitalZoom::Pan(zoomed, 1000, 500, draw, QPoint(-1000, -1000), &out));
        QCOMPARE(QRectF(out.x, out.y, out.width, out.height), QRectF(500, 250, 500, 250));
        QVERIFY(DigitalZoom::Pan(zoomed, 1000, 500, draw, QPoint(1000, 1000), &out));
        QCOMPARE(QRectF(out.x, out.y, out.width, out.height), QRectF(0, 0, 500, 250));
        // Nothing without a picture, a region, a rectangle or with the cursor outside.
        QVERIFY(!DigitalZoom::Wheel(zoomed, 0, 500, draw, QPoint(1, 1), 1, &out));
        QVERIFY(!DigitalZoom::Wheel(DigitalZoom::Region(), 1000, 500, draw, QPoint(1, 1), 1, &out));
        QVERIFY(!DigitalZoom::Wheel(zoomed, 1000, 500, QRect(), QPoint(1, 1), 1, &out));
        QVERIFY(!DigitalZoom::Wheel(zoomed, 1000, 500, draw, QPoint(-1, 1), 1, &out));
        QVERIFY(!DigitalZoom::Pan(zoomed, 1000, 500, QRect(), QPoint(1, 1), &out));
        // The region as parts of the picture, the form the drawing surface uses: 100 / 1000 and 50
        // / 500 are both 0.1, and half the width and height give 0.5.
        QCOMPARE(DigitalZoom::Fractions(zoomed, 1000, 500), QRectF(0.1, 0.1, 0.5, 0.5));
    }

    void theWheelZoomsTheCellAndANewSizeResetsIt()
    {
        World w;
        Playing(w, kLobby, 0);
        // The zoom needs the picture's size, and that arrives through the player's callback.
        // Without this report the width and height would be 0 and the wheel would be refused.
        w.FromMedia([](const FakeVideoPlayer::Callbacks& c, void* ctx) { c.resolutionChanged(0, 1000, 500, ctx); });
        QRect draw;
        QVERIFY(w.Video()->GetWndGlobalDrawRect(0, draw));
        // The wheel signal carries just the window and the steps, so the cursor's position has to
        // be set on the screen itself. In the rectangle's top-left corner the region's origin
        // stays at 0, 0, and two steps in give 800 x 400 of the 1000 x 500 picture.
        QCursor::setPos(draw.topLeft());
        emit w.Video()->sgnOnMouseWheel(0, 2);
        const RealPlayWndInfo_t zoomed = w.Record(0);
        QCOMPARE(QRectF(zoomed.rcDisplayRegion.x, zoomed.rcDisplayRegion.y, zoomed.rcDisplayRegion.width,
                        zoomed.rcDisplayRegion.height),
                 QRectF(0, 0, 800, 400));
        auto* surface = w.Grid()->Cell(0)->GetDrawWnd();
        QCOMPARE(surface->SourceRegion(), QRectF(0, 0, 0.8, 0.8));
        // The engine is handed x, y, width and height.
        const auto regions = w.logic.Video().Core().Calls("SetDisplayRegion");
        QVERIFY(!regions.empty());
        // rfind with position 0 tests whether the text starts with this prefix; anything the call
        // records after the four region values is not compared.
        QVERIFY2(regions.back().args.rfind("0|0|0|800|400", 0) == 0, regions.back().args.c_str());
        // A new picture size shows all of it again.
        w.FromMedia([](const FakeVideoPlayer::Callbacks& c, void* ctx) { c.resolutionChanged(0, 640, 360, ctx); });
        QCOMPARE(w.Record(0).rcDisplayRegion.width, 640.0);
        QCOMPARE(surface->SourceRegion(), QRectF(0, 0, 1, 1));
        // A window that does not play does not zoom.
        emit w.Video()->sgnOnMouseWheel(1, 2);
        QCOMPARE(w.Record(1).rcDisplayRegion.width, 0.0);
        // The pan handler (not wired: no cell reports a drag) moves the zoomed region.
        emit w.Video()->sgnOnMouseWheel(0, 5);
        // Five steps in leave half of the picture's width, so the region has room to move. The
        // drag goes left by a tenth of the drawing width, which must carry the region to the
        // right.
        const double x = w.Record(0).rcDisplayRegion.x;
        Call(w, "OnDrawRegionMovelEvent", Q_ARG(int, 0), Q_ARG(QPoint, QPoint(-draw.width() / 10, 0)));
        QVERIFY(w.Record(0).rcDisplayRegion.x > x);
    }

    // ---- the tour's pages ----

    void tourPages_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("split");
        QTest::addColumn<int>("page");
        QTest::addColumn<std::vector<int>>("windows");
        QTest::addColumn<int>("next");
        // A page starts at page * split and holds channel positions, not ids: page 2 of 10
        // channels by 4 starts at 8, holds 8 and 9 and fills up with -1. The page after the last
        // is 0 again. With 8 channels by 4 the second page is the last, so no empty third one
        // follows, and a split of 0 gives no windows instead of a division by zero.
        QTest::newRow("10 by 4, first") << 10 << 4 << 0 << std::vector<int>{0, 1, 2, 3} << 1;
        QTest::newRow("10 by 4, second") << 10 << 4 << 1 << std::vector<int>{4, 5, 6, 7} << 2;
        QTest::newRow("10 by 4, last") << 10 << 4 << 2 << std::vector<int>{8, 9, -1, -1} << 0;
        QTest::newRow("8 by 4 wraps after two") << 8 << 4 << 1 << std::vector<int>{4, 5, 6, 7} << 0;
        QTest::newRow("4 by 4") << 4 << 4 << 0 << std::vector<int>{0, 1, 2, 3} << 0;
        QTest::newRow("3 by 1") << 3 << 1 << 2 << std::vector<int>{2} << 0;
        QTest::newRow("no split") << 3 << 0 << 0 << std::vector<int>{} << 0;
    }
    void tourPages()
    {
        QFETCH(int, channels);
        QFETCH(int, split);
        QFETCH(int, page);
        QFETCH(std::vector<int>, windows);
        QFETCH(int, next);
        const TourRules::Step step = TourRules::Plan(channels, split, page);
        QCOMPARE(step.windows, windows);
        QCOMPARE(step.iNextPage, next);
    }
};


// Supplies main() with the application object the widgets need and runs the test slots. The moc
// file is included after it because the Q_OBJECT class is declared in this source file and not in
// a header.
QTEST_MAIN(RealMonitorActionsTest)
#include "RealMonitorActionsTest.moc"
