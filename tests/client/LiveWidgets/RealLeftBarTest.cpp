// The left bar of the monitor pages: the tree's channel events reach the host one pass of the
// event loop later under the bar's names (and located in the tree where they ask for it),
// right clicks do nothing, the tour button and its visibility, the tree mode and placeholder,
// the loading overlay that always covers the bar, the menu dispatcher nothing calls yet, the
// department order, and the video-mode tip.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeProxyModel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "Common/DeviceListPanel/NoneDeviceDlg.h"
#include "Common/LoadingLayer.h"
#include "MainFrame/OpenVideoTipDlg.h"
#include "Monitor/RealMonitor/LeftBarRules.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "PromptAnswerer.h"
#include "SettingsSandbox.h"
#include "TreeWidgets.h"

namespace {

// Every signal of the bar, in order, as "name(args)".
class Recorder : public QObject {
public:
    // The connections are direct, so a delay between an event of the panel and its entry in the
    // list comes from the bar and not from the recorder.
    explicit Recorder(RealLeftBar* bar)
    {
        // The parameter is a full int64_t, so the recorder itself does not shorten a wide id;
        // wideIdsPassUnchanged depends on this.
        auto id = [this, bar](auto signal, const char* name) {
            connect(bar, signal, this, [this, name](int64_t v) { calls << QStringLiteral("%1(%2)").arg(name).arg(v); });
        };
        auto none = [this, bar](auto signal, const char* name) {
            connect(bar, signal, this, [this, name] { calls << QString::fromLatin1(name); });
        };
        // Connected by hand because it carries a bool, which is written out as a word here.
        connect(bar, &RealLeftBar::SignalAddDevice, this,
                [this](bool b) { calls << QStringLiteral("addDevice(%1)").arg(b ? "true" : "false"); });
        none(&RealLeftBar::SignalDeviceManager, "deviceManager");
        none(&RealLeftBar::SignalLocalFile, "localFile");
        connect(bar, &RealLeftBar::SignalViewCommon, this,
                [this](QString a, QString b) { calls << QStringLiteral("view(%1,%2)").arg(a, b); });
        id(&RealLeftBar::SignalClickChannel, "click");
        id(&RealLeftBar::SignalDoubleChannel, "double");
        id(&RealLeftBar::SignalPlay, "play");
        id(&RealLeftBar::SignalPlayback, "playback");
        id(&RealLeftBar::SignalInfo, "info");
        id(&RealLeftBar::SignalPlayAll, "playAll");
        connect(bar, &RealLeftBar::SignalTour, this,
                [this](int64_t v, bool b) { calls << QStringLiteral("tour(%1,%2)").arg(v).arg(b ? "true" : "false"); });
        none(&RealLeftBar::SignalTourSetting, "tourSetting");
        none(&RealLeftBar::SignalRefreshDeviceList, "refresh");
        none(&RealLeftBar::SignalBtnTourClicked, "tourButton");
        none(&RealLeftBar::SignalAddGroup, "addGroup");
        none(&RealLeftBar::SignalDelGroup, "delGroup");
        none(&RealLeftBar::SignalEditGroup, "editGroup");
        id(&RealLeftBar::SignalMovetoGroup, "moveTo");
    }
    QStringList calls;
};

// A shown bar over a filled tree, with the recorder attached. The member order matters: the tree's
// data exists before the bar, and the bar before the recorder that connects to it; they go away in
// reverse order.
struct Fixture {
    TreeWidgets org;
    RealLeftBar bar;
    Recorder rec{&bar};

    explicit Fixture(int mode = 0)
    {
        bar.SetTreeMode(mode);
        bar.resize(210, 600);
        bar.show();
        // Rows below a closed department have no place on the screen, so At() could not give a
        // point to click.
        bar.Panel()->MainTree()->View()->expandAll();
    }
    GroupTreeView* View() { return bar.Panel()->MainTree()->View(); }
    // Gives the centre of a row in the view's coordinates. A channel is looked up together with
    // its department, as in At(11, 1), a department by its id alone, as in At(2).
    QPoint At(int64_t id, int64_t group = -1)
    {
        return TreeWidgets::Centre(*View(), TreeWidgets::Row(*bar.Panel()->MainTree()->Proxy(), id, group));
    }
    int64_t Located() { return View()->GetLocatedId(); }
};

}  // namespace

class RealLeftBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Pins the default locale, so that code that asks for it gives the same result on every
        // machine.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        m_sandbox = std::make_unique<SettingsSandbox>();
    }
    void cleanupTestCase() { m_sandbox.reset(); }

    // Drives the real mouse path through the tree view, whereas panelEventsAreRelayed emits the
    // panel's signals directly.
    void doubleClickReachesTheHostOnePassLater()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.bar));
        TreeWidgets::DoubleClick(*f.View(), f.At(11, 1));
        QVERIFY(!f.rec.calls.contains("double(11)"));  // not yet: every relay is queued
        QCoreApplication::processEvents();
        // Looks only at the "double" entries, so other calls that the mouse events may bring do
        // not disturb the test. The count shows that the double click is relayed once.
        QCOMPARE(f.rec.calls.filter("double").size(), 1);
        QVERIFY(f.rec.calls.contains("double(11)"));

        // A department row: nothing of the kind.
        f.rec.calls.clear();
        TreeWidgets::DoubleClick(*f.View(), f.At(2));
        QCoreApplication::processEvents();
        QVERIFY(f.rec.calls.filter("double").isEmpty());
    }

    void rightClicksDoNothing()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.bar));
        TreeWidgets::Press(*f.View(), Qt::RightButton, f.At(1));
        TreeWidgets::Press(*f.View(), Qt::RightButton, f.At(12, 1));
        // The relays are queued, so an empty list would prove nothing before the event loop has
        // run.
        QCoreApplication::processEvents();
        QCOMPARE(f.rec.calls, QStringList());
    }

    // Maps each panel signal to the bar's own name for it: "setting" becomes info, "monitor"
    // becomes play.
    void panelEventsAreRelayed_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<qint64>("located");  // the tree's current channel afterwards; -1 unchanged
        QTest::newRow("left click") << "left" << QStringList{"click(21)"} << qint64(-1);
        QTest::newRow("double click") << "double" << QStringList{"double(21)"} << qint64(-1);
        QTest::newRow("settings") << "setting" << QStringList{"info(21)"} << qint64(-1);
        // Playback and monitor are the two events that also move the tree to the channel; a plain
        // click or double click leaves the located channel alone.
        QTest::newRow("playback") << "playback" << QStringList{"playback(21)"} << qint64(21);
        QTest::newRow("monitor") << "monitor" << QStringList{"play(21)"} << qint64(21);
        QTest::newRow("view command") << "view" << QStringList{"view(ViewCmd-RefreshTreeBtn,)"} << qint64(-1);
        QTest::newRow("right click, channel") << "channel right" << QStringList{} << qint64(-1);
        QTest::newRow("right click, department") << "group right" << QStringList{} << qint64(-1);
    }
    void panelEventsAreRelayed()
    {
        QFETCH(QString, event);
        QFETCH(QStringList, calls);
        QFETCH(qint64, located);
        Fixture f;
        // Remembered because the rows with -1 expect no change, whatever the tree had located at
        // the start.
        const int64_t before = f.Located();
        DeviceListPanel* panel = f.bar.Panel();
        const int64_t id = 21;
        if (event == "left")
            emit panel->SignalChannelLClicked(id);
        else if (event == "double")
            emit panel->SignalChannelDblClicked(id);
        else if (event == "setting")
            emit panel->SignalChannelSettingClicked(id);
        else if (event == "playback")
            emit panel->SignalChannelPlaybackClicked(id);
        else if (event == "monitor")
            emit panel->SignalChannelMonitorClicked(id);
        else if (event == "view")
            emit panel->SignalViewCommon("ViewCmd-RefreshTreeBtn", QString());
        else if (event == "channel right")
            emit panel->SignalChannelRClicked(id);
        else
            emit panel->SignalGroupRClicked(2);
        // Nothing may arrive inside the emit itself; the calls have to wait for the pass of the
        // event loop below.
        QVERIFY(f.rec.calls.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(f.rec.calls, calls);
        QCOMPARE(f.Located(), located < 0 ? before : located);
    }

    void wideIdsPassUnchanged()
    {
        Fixture f;
        // 3298534883333, an id that does not fit in 32 bits. Cut to its low half it would arrive
        // as 5.
        const int64_t wide = (int64_t(3) << 40) + 5;
        emit f.bar.Panel()->SignalChannelDblClicked(wide);
        QCoreApplication::processEvents();
        QCOMPARE(f.rec.calls, QStringList{QStringLiteral("double(%1)").arg(wide)});
    }

    void tourButton()
    {
        Fixture f;
        QPushButton* tour = f.bar.TourButton();
        QCOMPARE(tour->text(), QString("Tour"));
        QCOMPARE(tour->iconSize(), QSize(20, 20));
        QCOMPARE(tour->size(), QSize(170, 32));
        // The icon is demanded only where its file exists, so the test also passes when run
        // without the resource.
        QVERIFY(!tour->icon().isNull() || !QFile::exists(RealLeftBar::kTourIcon));
        tour->click();
        // The tour button is queued just like the tree's events.
        QVERIFY(f.rec.calls.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(f.rec.calls, QStringList{"tourButton"});
        f.bar.SetTourBtnVisible(false);
        QVERIFY(!tour->isVisible());
        f.bar.SetTourBtnVisible(true);
        QVERIFY(tour->isVisible());
    }

    // Builds the bar without Fixture, whose constructor sets a mode at once: the value -1 before
    // the first SetTreeMode() could not be seen there.
    void treeModeAndPlaceholder()
    {
        TreeWidgets org;
        RealLeftBar bar;
        QCOMPARE(bar.TreeMode(), -1);
        bar.SetTreeMode(1);
        QCOMPARE(bar.TreeMode(), 1);
        QCOMPARE(bar.Panel()->Mode(), 1);
        bar.resize(210, 600);
        // isVisible() is true only if the parents are shown too, so the bar has to be shown before
        // the placeholder is checked.
        bar.show();
        for (int state : {0, 1, 2}) {
            bar.SetTreeDisplay(state);
            QCOMPARE(bar.Panel()->Placeholder()->State(), state);
            QVERIFY(bar.Panel()->Placeholder()->isVisible());
        }
        // States 0 to 2 show the placeholder, 3 takes it away.
        bar.SetTreeDisplay(3);
        QVERIFY(!bar.Panel()->Placeholder()->isVisible());
    }

    void selectChannels()
    {
        Fixture f;
        f.bar.SelectChannel(12);
        QCOMPARE(f.Located(), 12);
        // Of the rows selected in the tree, the listed channel becomes the current one.
        auto* proxy = f.bar.Panel()->MainTree()->Proxy();
        auto* selection = f.View()->selectionModel();
        // The flag adds to the selection without clearing it, so 11 and 21 end up selected
        // together. select() does not move the current index, so a current row of 21 can only come
        // from SelectChannels().
        selection->select(TreeWidgets::Row(*proxy, 11, 1), QItemSelectionModel::Select);
        selection->select(TreeWidgets::Row(*proxy, 21, 2), QItemSelectionModel::Select);
        f.bar.SelectChannels({21});
        QCOMPARE(f.View()->currentIndex().data(RoleId).toLongLong(), 21);
    }

    void loadingOverlayCoversTheBar()
    {
        Fixture f;
        LoadingLayer* layer = f.bar.GetLoadingLayer();
        QVERIFY(!layer->isWindow());
        QCOMPARE(layer->parentWidget(), &f.bar);
        QVERIFY(layer->isHidden());
        // The overlay has to follow the bar while it is hidden too, or it would appear with an old
        // size. The heights go from 600 to 480 and then to 580, so each round is a real resize.
        for (bool shown : {false, true}) {
            layer->setVisible(shown);
            f.bar.resize(210, 480 + (shown ? 100 : 0));
            QCOMPARE(layer->geometry(), f.bar.rect());
        }
    }

    // The menu is always opened for id 2. Actions that concern the clicked row pass this id on,
    // while the two kinds of move carry the target department in the call instead.
    void menuActions_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("touring");
        QTest::newRow("stop tour") << 1 << QStringList{"tour(2,false)"} << false;
        QTest::newRow("play all") << 2 << QStringList{"playAll(2)"} << false;
        QTest::newRow("start tour") << 3 << QStringList{"tour(2,true)"} << true;
        QTest::newRow("tour settings") << 4 << QStringList{"tourSetting"} << false;
        QTest::newRow("edit department") << 5 << QStringList{"editGroup"} << false;
        QTest::newRow("delete department") << 6 << QStringList{"delGroup"} << false;
        QTest::newRow("add department") << 7 << QStringList{"addGroup"} << false;
        QTest::newRow("open channels") << 8 << QStringList{} << false;
        QTest::newRow("playback") << 9 << QStringList{"playback(2)"} << false;
        QTest::newRow("settings") << 10 << QStringList{"info(2)"} << false;
        QTest::newRow("move to the root") << 11 << QStringList{"moveTo(0)"} << false;
        QTest::newRow("unknown") << 12 << QStringList{} << false;
        // Above 10000 the action number carries the target department: 10005 - 10000 = 5. 10000
        // itself would mean department 0, but the move to the root has its own number, 11, so
        // nothing is emitted for it.
        QTest::newRow("move to department 5") << 10005 << QStringList{"moveTo(5)"} << false;
        QTest::newRow("10000 itself") << 10000 << QStringList{} << false;
    }
    void menuActions()
    {
        QFETCH(int, action);
        QFETCH(QStringList, calls);
        QFETCH(bool, touring);
        PromptAnswerer prompts;  // no prompt: the main window is in the ordinary play mode
        Fixture f;
        f.bar.OnMenuAction(action, 2);
        // Compared without a pass of the event loop: unlike the relays of the tree, the dispatcher
        // emits at once.
        QCOMPARE(f.rec.calls, calls);
        QCOMPARE(f.bar.IsTouring(), touring);
        QCOMPARE(prompts.Unexpected(), QStringList());
    }

    // The flag is set by action 3 and falls either through ClearTouring() or through action 1.
    void touringFlag()
    {
        Fixture f;
        f.bar.OnMenuAction(3, -1);
        QVERIFY(f.bar.IsTouring());
        // Without the sign the 32-bit pattern of -1 would come out as 4294967295.
        QCOMPARE(f.rec.calls, QStringList{"tour(-1,true)"});  // the id sign-extended
        f.bar.ClearTouring();
        QVERIFY(!f.bar.IsTouring());
        f.bar.OnMenuAction(3, 7);
        f.bar.OnMenuAction(1, 7);
        QVERIFY(!f.bar.IsTouring());
    }

    // Emits the bar's own department signals, as the dispatcher would, and checks that nothing in
    // the bar is connected to them in a way that changes departments.
    void departmentSignalsChangeNothing()
    {
        Fixture f;
        // Counts all calls of the library and not just certain ones, so a request of any kind
        // would show.
        const size_t calls = f.org.harness.dm.Core().Calls().size();
        const int rows = f.bar.Panel()->MainTree()->Proxy()->rowCount();
        emit f.bar.SignalAddGroup();
        emit f.bar.SignalDelGroup();
        emit f.bar.SignalEditGroup();
        emit f.bar.SignalMovetoGroup(2);
        QCoreApplication::processEvents();
        QCOMPARE(f.org.harness.dm.Core().Calls().size(), calls);  // no request reached the library
        QCOMPARE(f.bar.Panel()->MainTree()->Proxy()->rowCount(), rows);
    }

    // Four handlers are called and only OnShowDeviceAdd() leaves an entry; the refresh and both
    // right-click handlers must stay silent. OnSelectChannel() then locates its channel directly.
    void idleSlots()
    {
        Fixture f;
        f.bar.OnShowDeviceAdd();
        f.bar.OnRefresh();
        f.bar.OnGroupRightClicked(1);
        f.bar.OnChannelRightClicked(11);
        QCOMPARE(f.rec.calls, QStringList{"addDevice(true)"});
        f.bar.OnSelectChannel(21);
        QCOMPARE(f.Located(), 21);
    }

    // The last column tells whether the first id may stand before the second. Names decide, equal
    // names fall back to the lower id.
    void departmentOrder_data()
    {
        QTest::addColumn<int64_t>("first");
        QTest::addColumn<int64_t>("second");
        QTest::addColumn<bool>("firstFirst");
        QTest::newRow("by name") << int64_t(1) << int64_t(2) << true;      // Lobby, Warehouse
        QTest::newRow("by name, reversed") << int64_t(2) << int64_t(1) << false;
        QTest::newRow("same name, lower id") << int64_t(4) << int64_t(5) << true;
        QTest::newRow("same name, higher id") << int64_t(5) << int64_t(4) << false;
        // An id compared with itself gives true, so the relation means "not after" and is no
        // strict less-than.
        QTest::newRow("itself") << int64_t(4) << int64_t(4) << true;
        // By plain character codes "W" (87) would come before "a" (97), so this row fails if case
        // is not ignored.
        QTest::newRow("case and locale") << int64_t(6) << int64_t(2) << true;  // "alpha" before "Warehouse"
        // An unknown department gives true on either side, here as the first and in the next row
        // as the second.
        QTest::newRow("unknown first") << int64_t(99) << int64_t(1) << true;
        QTest::newRow("unknown second") << int64_t(2) << int64_t(99) << true;
    }
    void departmentOrder()
    {
        QFETCH(int64_t, first);
        QFETCH(int64_t, second);
        QFETCH(bool, firstFirst);
        TreeWidgets org;
        // Added to the departments 1 and 2 that TreeWidgets brings along. org has to stay alive
        // during the comparison, which gets only ids and must look up the names.
        org.harness.dm.AddGroup(4, "Same");
        org.harness.dm.AddGroup(5, "Same");
        org.harness.dm.AddGroup(6, "alpha");
        QCOMPARE(RealLeftBar::CompareGroups(first, second), firstFirst);
    }

    // The tip is due in modes 1 and 2 and only while "first" is still true; the row "mode 2,
    // dismissed" differs from the one above it in that flag alone.
    void videoTipRule_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("tip");
        QTest::newRow("ordinary mode") << 0 << true << false;
        QTest::newRow("mode 1") << 1 << true << true;
        QTest::newRow("mode 2") << 2 << true << true;
        QTest::newRow("mode 2, dismissed") << 2 << false << false;
        QTest::newRow("mode 3") << 3 << true << false;
    }
    void videoTipRule()
    {
        QFETCH(int, mode);
        QFETCH(bool, first);
        QFETCH(bool, tip);
        QCOMPARE(LeftBarRules::NeedsVideoTip(mode, first), tip);
    }

    void videoTipDialog()
    {
        PromptAnswerer prompts;
        OpenVideoTipDlg tip;
        QCOMPARE(tip.TextLabel()->text(), QString("Click play button, will switch to video mode and play real video."));
        QCOMPARE(tip.KnowButton()->text(), QString("I know"));
        QCOMPARE(tip.CloseButton()->toolTip(), QString("Close"));
        // Has to be registered before ExecOnScreen(), which returns only when the dialog is
        // closed: the click that closes it comes from this lambda. The cast holds because the only
        // dialog run in this test is tip.
        prompts.ExpectExec("OpenVideoTipDlg", 1, [](QDialog* d) {
            static_cast<OpenVideoTipDlg*>(d)->KnowButton()->click();
            QCOMPARE(d->result(), 1);
        });
        // A QCOMPARE that fails inside the lambda leaves only the lambda, so the return value is
        // checked here once more.
        QCOMPARE(tip.ExecOnScreen(-1), 1);
        // Runs the same dialog object a second time: closing it must give 0, and the 1 of the
        // first run must not stick.
        prompts.ExpectExec("OpenVideoTipDlg", 0, [](QDialog* d) {
            static_cast<OpenVideoTipDlg*>(d)->CloseButton()->click();
            QCOMPARE(d->result(), 0);
        });
        QCOMPARE(tip.ExecOnScreen(-1), 0);
    }

private:
    std::unique_ptr<SettingsSandbox> m_sandbox;
};

QTEST_MAIN(RealLeftBarTest)
#include "RealLeftBarTest.moc"
