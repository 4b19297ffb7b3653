// The device list panel as a person meets it: the three trees of a page over the one model,
// clicks on departments, channels and placeholders with each button, double clicks, search text
// showing the search tree and clearing it bringing the main tree back, a click into the search
// field preparing the hidden search tree without showing anything, the rows the search tree's
// view lays out while text is typed and erased and channels arrive, the organisation answer
// setting the placeholder (loading, no department, failed, hidden) for every panel at once, the
// refresh command (queued), and the small no-focus delegate.
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <memory>

#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeProxyModel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "Common/DeviceListPanel/ItemNoFocusDelegate.h"
#include "Common/DeviceListPanel/NoneDeviceDlg.h"
#include "DeviceManagerEvents.h"
#include "KTGui/KTSearchBar.h"
#include "SettingsSandbox.h"
#include "TreeWidgets.h"

namespace {

QStringList Shown(const GroupTreeCtrl& tree)
{
    QStringList names;
    const QAbstractItemModel& m = *tree.Proxy();
    for (int row = 0; row < m.rowCount(); ++row) {
        const QModelIndex group = m.index(row, 0);
        if (group.data(RoleNodeType).toInt() != NodeGroup)
            continue;
        for (const QString& name : TreeHarness::Names(m, group))
            names << group.data(RoleName).toString() + "/" + name;
    }
    return names;
}

template <typename Event>
std::unique_ptr<ZRLogic::ZRLogicEvent> Make(const std::function<void(Event&)>& fill = {})
{
    auto e = std::make_unique<Event>();
    if (fill)
        fill(*e);
    return e;
}

// What the search tree's view lays out: "department/channel" for each channel row below an
// expanded department that has a place in the view.
QStringList LaidOut(const GroupTreeCtrl& tree)
{
    QStringList names;
    const QAbstractItemModel& m = *tree.Proxy();
    const GroupTreeView& view = *tree.View();
    for (int row = 0; row < m.rowCount(); ++row) {
        const QModelIndex group = m.index(row, 0);
        if (group.data(RoleNodeType).toInt() != NodeGroup || !view.isExpanded(group))
            continue;
        for (int child = 0; child < m.rowCount(group); ++child) {
            const QModelIndex at = m.index(child, 0, group);
            if (!view.visualRect(at).isEmpty())
                names << group.data(RoleName).toString() + "/" + at.data(RoleName).toString();
        }
    }
    return names;
}

}  // namespace

class DeviceListPanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The settings the tree reads (the test-build flag) come from a private folder, never from
    // the machine's own.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        m_sandbox = std::make_unique<SettingsSandbox>();
    }
    void cleanupTestCase() { m_sandbox.reset(); }

    void theFormAndTheThreeModes()
    {
        TreeWidgets org;
        DeviceListPanel live, playback, alarm;
        live.Init(0);
        playback.Init(1);
        alarm.Init(2);
        QCOMPARE(live.RefreshButton()->text(), QString(QChar(0xE690)));
        QCOMPARE(live.RefreshButton()->size(), QSize(20, 20));
        for (DeviceListPanel* p : {&live, &playback, &alarm}) {
            p->resize(242, 776);
            p->show();
            QVERIFY(QTest::qWaitForWindowExposed(p));
            QVERIFY(p->MainTree()->isVisible());
            QVERIFY(!p->SearchTree()->isVisible());
            QVERIFY(!p->Placeholder()->isVisible());
            QCOMPARE(p->SearchTree()->Proxy()->rowCount(), 0);  // a hidden search tree holds no rows
            p->MainTree()->View()->expandAll();
        }
        QCOMPARE(Shown(*live.MainTree()),
                 QStringList({"Lobby/Back door", "Lobby/Lobby entrance", "Warehouse/Aisle 1", "Warehouse/Aisle 2"}));
        QCOMPARE(Shown(*playback.MainTree()),
                 QStringList({"Lobby/Back door", "Lobby/Lobby entrance", "Warehouse/Aisle 1", "Warehouse/Aisle 3"}));
        QCOMPARE(Shown(*alarm.MainTree()),
                 QStringList({"Lobby/Lobby entrance", "Warehouse/Aisle 1", "Warehouse/Aisle 2"}));
        // The placeholder lies over the trees below the search bar.
        live.resize(300, 700);
        QCOMPARE(live.Placeholder()->geometry(), QRect(0, 60, 300, 640));
        live.grab().save(QStringLiteral("device_list_panel_live.png"));
    }

    void clicks_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<qint64>("group");  // -1: the row is a department
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("signal");
        QTest::newRow("department left") << qint64(1) << qint64(-1) << 1 << "";
        QTest::newRow("department right") << qint64(1) << qint64(-1) << 2 << "group right 1";
        QTest::newRow("department middle") << qint64(1) << qint64(-1) << 4 << "";
        QTest::newRow("channel left") << qint64(21) << qint64(2) << 1 << "channel left 21";
        QTest::newRow("channel right") << qint64(21) << qint64(2) << 2 << "channel right 21";
        QTest::newRow("channel middle") << qint64(21) << qint64(2) << 4 << "";
        QTest::newRow("placeholder right") << qint64(1) << qint64(-2) << 2 << "";
    }
    void clicks()
    {
        QFETCH(qint64, id);
        QFETCH(qint64, group);
        QFETCH(int, button);
        QFETCH(QString, signal);
        TreeWidgets org;
        DeviceListPanel panel;
        panel.Init(0);
        QStringList seen;
        connect(&panel, &DeviceListPanel::SignalGroupRClicked, [&](int64_t v) { seen << QString("group right %1").arg(v); });
        connect(&panel, &DeviceListPanel::SignalChannelLClicked, [&](int64_t v) { seen << QString("channel left %1").arg(v); });
        connect(&panel, &DeviceListPanel::SignalChannelRClicked, [&](int64_t v) { seen << QString("channel right %1").arg(v); });
        connect(&panel, &DeviceListPanel::SignalChannelDblClicked, [&](int64_t v) { seen << QString("double %1").arg(v); });
        // The same rules for both trees: the main tree, then the search tree showing everything.
        for (GroupTreeCtrl* tree : {panel.MainTree(), panel.SearchTree()}) {
            if (tree == panel.SearchTree())
                panel.OnSearchTextChanged(QString());
            const QAbstractItemModel& m = *tree->Proxy();
            QModelIndex row;
            if (group == -2) {
                for (int r = 0; r < m.rowCount(); ++r)
                    if (m.index(r, 0).data(RoleNodeType).toInt() == NodePlaceholder)
                        row = m.index(r, 0);
            } else {
                row = group < 0 ? TreeWidgets::Row(m, id) : TreeWidgets::Row(m, id, group);
            }
            QVERIFY(row.isValid());
            seen.clear();
            emit tree->SignalClicked(row, button);
            QCOMPARE(seen.join(","), signal);
            seen.clear();
            emit tree->SignalDblClicked(row);
            QCOMPARE(seen.join(","), group >= 0 ? QString("double %1").arg(id) : QString());
            seen.clear();
            panel.OnGroupTreeClicked(QModelIndex(), button);
            panel.OnGroupTreeDblClicked(QModelIndex());
            QVERIFY(seen.isEmpty());
        }
    }

    void aRealClickThroughTheTree()
    {
        TreeWidgets org;
        DeviceListPanel panel;
        panel.Init(1);
        panel.resize(242, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        GroupTreeView* view = panel.MainTree()->View();
        view->expandAll();
        QSignalSpy left(&panel, &DeviceListPanel::SignalChannelLClicked);
        QSignalSpy doubled(&panel, &DeviceListPanel::SignalChannelDblClicked);
        const QPoint at = TreeWidgets::Centre(*view, TreeWidgets::Row(*panel.MainTree()->Proxy(), 23, 2));
        TreeWidgets::Press(*view, Qt::LeftButton, at);
        QCOMPARE(left.count(), 1);
        QCOMPARE(left.at(0).at(0).toLongLong(), 23);
        TreeWidgets::DoubleClick(*view, at);
        QCOMPARE(doubled.count(), 1);
        QCOMPARE(doubled.at(0).at(0).toLongLong(), 23);
    }

    void searchShowsTheSearchTreeAndClearBringsTheMainOneBack()
    {
        TreeWidgets org;
        DeviceListPanel panel;
        panel.Init(0);
        panel.resize(242, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTest::keyClicks(panel.SearchBar()->findChild<QLineEdit*>(), "aisle");
        QVERIFY(!panel.MainTree()->isVisible());
        QVERIFY(panel.SearchTree()->isVisible());
        QCOMPARE(Shown(*panel.SearchTree()), QStringList({"Warehouse/Aisle 1", "Warehouse/Aisle 2"}));
        // The search tree opens the departments it lists.
        QVERIFY(panel.SearchTree()->View()->isExpanded(TreeWidgets::Row(*panel.SearchTree()->Proxy(), 2)));
        panel.grab().save(QStringLiteral("device_list_panel_search.png"));
        // By serial, lower-cased.
        panel.SearchBar()->SetText("demo1");
        QCOMPARE(Shown(*panel.SearchTree()), QStringList({"Lobby/Back door", "Lobby/Lobby entrance"}));
        // The panel's selection is the main tree's, also while the search tree shows its own.
        panel.MainTree()->View()->expandAll();
        panel.MainTree()->View()->setCurrentIndex(panel.MainTree()->FindChannelIndex(QModelIndex(), 11));
        panel.SearchTree()->View()->setCurrentIndex(panel.SearchTree()->FindChannelIndex(QModelIndex(), 12));
        const QModelIndexList selected = panel.GetSelectedIndexes();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.at(0).data(RoleId).toLongLong(), qint64(11));
        QCOMPARE(selected.at(0).data(RoleNodeType).toInt(), int(NodeChannel));
        // Emptying the field is the search bar's clear: the main tree comes back unfiltered.
        panel.SearchBar()->SetText(QString());
        QVERIFY(panel.MainTree()->isVisible());
        QVERIFY(!panel.SearchTree()->isVisible());
        QCOMPARE(panel.MainTree()->Proxy()->FilterText(), QString());
        // The hidden search tree keeps what the empty text listed on the way, prepared.
        QVERIFY(panel.SearchTree()->IsPrepared());
        QCOMPARE(Shown(*panel.SearchTree()).size(), 4);
        // A text change with an empty text shows every channel the mode allows.
        panel.OnSearchTextChanged(QString());
        QVERIFY(panel.SearchTree()->isVisible());
        QCOMPARE(Shown(*panel.SearchTree()).size(), 4);
    }

    // A click into the search field lays the hidden search tree out once over every channel its
    // mode lists and empties it again, so the first keystroke finds the view's rows in place;
    // nothing a person sees changes, and it is done again only when the organisation grew.
    // A click into the search field lists nothing; the first keystroke lists what matches with
    // one reset of the search tree, every department open, and nothing inserted row by row.
    void searchTreeListsItsFirstResultsInOneReset()
    {
        TreeWidgets org;
        DeviceListPanel panel;
        panel.Init(0);
        // A search tree not prepared (as when the first keystroke comes before its preparation).
        panel.SearchTree()->SetPrepareAfter(-1);
        GroupTreeProxyModel& search = *panel.SearchTree()->Proxy();
        QSignalSpy inserted(&search, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&search, &QAbstractItemModel::modelReset);
        panel.resize(242, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QLineEdit* field = panel.SearchBar()->findChild<QLineEdit*>();

        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(inserted.isEmpty());
        QVERIFY(reset.isEmpty());
        QCOMPARE(search.rowCount(), 0);
        QVERIFY(!search.IsActive());
        QVERIFY(!panel.SearchTree()->isVisible());

        QTest::keyClicks(field, "aisle");
        QCOMPARE(Shown(*panel.SearchTree()), QStringList({"Warehouse/Aisle 1", "Warehouse/Aisle 2"}));
        QVERIFY(inserted.isEmpty());
        QCOMPARE(reset.size(), 1);
        const QAbstractItemModel& tree = search;
        for (int row = 0; row < tree.rowCount(); ++row) {
            const QModelIndex department = tree.index(row, 0);
            if (tree.rowCount(department) > 0)
                QVERIFY(panel.SearchTree()->View()->isExpanded(department));
        }

        // Cleared, the search tree keeps the empty text's listing (every channel) as a prepared
        // one, though it never prepares in idle time: the next search starts without a reset.
        panel.SearchBar()->SetText(QString());
        QVERIFY(!search.IsActive());
        QVERIFY(panel.SearchTree()->IsPrepared());
        QCOMPARE(Shown(*panel.SearchTree()),
                 QStringList({"Lobby/Back door", "Lobby/Lobby entrance", "Warehouse/Aisle 1", "Warehouse/Aisle 2"}));
        inserted.clear();
        reset.clear();
        QTest::keyClicks(field, "aisle 2");
        QCOMPARE(Shown(*panel.SearchTree()), QStringList({"Warehouse/Aisle 2"}));
        QVERIFY(inserted.isEmpty());
        QVERIFY(reset.isEmpty());
    }

    // Typed, erased and typed again, and with channels arriving during the search, the search
    // tree's view lays out exactly the matching channels, every department with some open.
    void typingErasingAndALoadDuringASearchShowTheRightRows()
    {
        TreeWidgets org;
        DeviceListPanel panel;
        panel.Init(0);
        panel.resize(242, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QLineEdit* field = panel.SearchBar()->findChild<QLineEdit*>();
        const GroupTreeCtrl& search = *panel.SearchTree();
        // What the proxy lists, when the view lays out the same rows.
        const auto shown = [&] {
            const QStringList listed = Shown(search);
            const QStringList laidOut = LaidOut(search);
            return listed == laidOut ? listed : QStringList{"the view lays out " + laidOut.join(", ")};
        };

        QTest::keyClicks(field, "aisle");
        QCOMPARE(shown(), QStringList({"Warehouse/Aisle 1", "Warehouse/Aisle 2"}));
        QTest::keyClicks(field, " 2");
        QCOMPARE(shown(), QStringList({"Warehouse/Aisle 2"}));
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QStringLiteral("aisle"));
        QCOMPARE(shown(), QStringList({"Warehouse/Aisle 1", "Warehouse/Aisle 2"}));
        QTest::keyClicks(field, " 1");
        QCOMPARE(shown(), QStringList({"Warehouse/Aisle 1"}));
        QTest::keyClick(field, Qt::Key_Backspace);

        // Channels arrive: one in Warehouse, one in Empty (which listed nothing), one that does
        // not match.
        TreeHarness& h = org.harness;
        h.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(24, "DEMO3", 1, "Aisle 4"), 2, "Real");
        h.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(31, "DEMO4", 1, "Dock aisle"), 3, "Real");
        h.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(32, "DEMO4", 2, "Gate"), 3, "Real");
        h.dm.NotifyChannelAdd(2, 24);
        h.dm.NotifyChannelAdd(3, 31);
        h.dm.NotifyChannelAdd(3, 32);
        h.Settle();
        QCOMPARE(field->text(), QStringLiteral("aisle "));
        QCOMPARE(shown(), QStringList({"Warehouse/Aisle 1", "Warehouse/Aisle 2", "Warehouse/Aisle 4"}));
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(shown(), QStringList({"Empty/Dock aisle", "Warehouse/Aisle 1", "Warehouse/Aisle 2", "Warehouse/Aisle 4"}));
        QTest::keyClicks(field, " 4");
        QCOMPARE(shown(), QStringList({"Warehouse/Aisle 4"}));
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(shown(), QStringList({"Empty/Dock aisle", "Warehouse/Aisle 1", "Warehouse/Aisle 2", "Warehouse/Aisle 4"}));

        // Cleared and typed anew: the search starts from the listing the clear left prepared.
        panel.SearchBar()->SetText(QString());
        QVERIFY(panel.MainTree()->isVisible());
        QVERIFY(search.IsPrepared());
        QTest::keyClicks(field, "gat");
        QCOMPARE(shown(), QStringList({"Empty/Gate"}));
    }

    // A hidden search tree prepares itself once the organisation is quiet; the first keystroke
    // then lists what matches without a reset, and the view lays out exactly those rows with
    // every department open. Channels arriving and a rename during the preparation: it starts
    // anew and the next search shows them right.
    void aPreparedSearchTreeShowsTheRightRows()
    {
        TreeWidgets org;
        DeviceListPanel panel;
        panel.Init(0);
        GroupTreeCtrl& search = *panel.SearchTree();
        GroupTreeProxyModel& proxy = *search.Proxy();
        search.SetPrepareAfter(0);
        panel.resize(242, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QLineEdit* field = panel.SearchBar()->findChild<QLineEdit*>();
        const auto shown = [&] {
            const QStringList listed = Shown(search);
            const QStringList laidOut = LaidOut(search);
            return listed == laidOut ? listed : QStringList{"the view lays out " + laidOut.join(", ")};
        };
        const auto allOpen = [&] {
            for (int row = 0; row < proxy.rowCount(); ++row) {
                const QModelIndex department = proxy.index(row, 0);
                if (proxy.rowCount(department) > 0 && !search.View()->isExpanded(department))
                    return false;
            }
            return true;
        };

        QTRY_VERIFY_WITH_TIMEOUT(search.IsPrepared(), 30000);
        QVERIFY(!search.isVisible());
        QVERIFY(panel.MainTree()->isVisible());
        QSignalSpy resets(&proxy, &QAbstractItemModel::modelReset);
        QTest::keyClicks(field, "aisle");
        QVERIFY(search.isVisible());
        QCOMPARE(shown(), QStringList({"Warehouse/Aisle 1", "Warehouse/Aisle 2"}));
        QVERIFY(allOpen());
        QCOMPARE(resets.count(), 0);
        panel.grab().save(QStringLiteral("device_list_panel_prepared_search.png"));
        QTest::keyClicks(field, " 2");
        QCOMPARE(shown(), QStringList({"Warehouse/Aisle 2"}));

        // Cleared: the main tree is back, and the hidden search tree keeps what the empty text
        // listed on the way, prepared. Then channels arrive and one is renamed: it follows them.
        search.SetPrepareAfter(-1);
        panel.SearchBar()->SetText(QString());
        QVERIFY(panel.MainTree()->isVisible());
        QVERIFY(search.IsPrepared());
        QCOMPARE(Shown(search),
                 QStringList({"Lobby/Back door", "Lobby/Lobby entrance", "Warehouse/Aisle 1", "Warehouse/Aisle 2"}));
        TreeHarness& h = org.harness;
        h.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(31, "DEMO4", 1, "Dock aisle"), 3, "Real");
        h.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(21, "DEMO2", 1, "Aisle 9"), 2, "Real,RecordReplay,Alarm");
        h.dm.NotifyChannelAdd(3, 31);
        h.dm.NotifyChannelAdd(2, 21);
        h.Settle();
        search.SetPrepareAfter(0);
        // The department counters are due again: the model's next tick brings them up to date,
        // which ends what the channels started.
        QVERIFY(h.model.IsStatisticsDirty());
        h.clock.Advance(2000);
        QTRY_VERIFY_WITH_TIMEOUT(search.IsPrepared(), 30000);
        resets.clear();
        QTest::keyClicks(field, "aisle");
        QCOMPARE(shown(), QStringList({"Empty/Dock aisle", "Warehouse/Aisle 2", "Warehouse/Aisle 9"}));
        QVERIFY(allOpen());
        QCOMPARE(resets.count(), 0);

        // A whole load arrives while the hidden tree is prepared: the load's reset drops its
        // listing, and no preparation starts while the load has work pending. Part way through
        // the preparation that follows, a channel arrives; prepared to the end, the search shows
        // the new organisation's rows.
        search.SetPrepareAfter(-1);
        panel.SearchBar()->SetText(QString());
        QVERIFY(search.IsPrepared());
        h.dm.NotifyLoad();
        h.Pump();
        QVERIFY(h.model.PendingTaskCount() > 0);
        QCOMPARE(proxy.rowCount(), 0);
        search.SetPrepareAfter(0);
        for (int i = 0; i < 100000 && h.model.PendingTaskCount() > 0; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (h.model.PendingTaskCount() > 0)
                QCOMPARE(proxy.rowCount(), 0);
        }
        QCOMPARE(h.model.PendingTaskCount(), 0);
        // Nor while the load's department counters are still to come.
        QVERIFY(h.model.IsStatisticsDirty());
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCOMPARE(proxy.rowCount(), 0);
        search.SetPrepareAfter(-1);
        h.clock.Advance(2000);
        QTRY_VERIFY_WITH_TIMEOUT(!h.model.IsStatisticsDirty(), 30000);
        QCOMPARE(proxy.rowCount(), 0);
        QVERIFY(!proxy.Prepare(1));
        QVERIFY(!proxy.Prepare(1));
        QVERIFY(proxy.rowCount() > 0);
        h.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(32, "DEMO4", 2, "Side aisle"), 3, "Real");
        h.dm.NotifyChannelAdd(3, 32);
        h.Settle();
        search.SetPrepareAfter(0);
        h.clock.Advance(2000);
        QTRY_VERIFY_WITH_TIMEOUT(search.IsPrepared(), 30000);
        resets.clear();
        QTest::keyClicks(field, "aisle");
        QCOMPARE(shown(), QStringList({"Empty/Dock aisle", "Empty/Side aisle", "Warehouse/Aisle 2", "Warehouse/Aisle 9"}));
        QVERIFY(allOpen());
        QCOMPARE(resets.count(), 0);
    }

    // A load's burst of channel notifications reaches the panel as one queued signal until the
    // panel has taken it; a notification after that signals again.
    void aBurstOfChannelNotificationsSignalsOnce()
    {
        TreeWidgets org;
        DeviceListPanel panel;
        panel.Init(0);
        QSignalSpy added(&panel, &DeviceListPanel::SignalChannelAdd);
        TreeHarness& h = org.harness;
        for (int i = 0; i < 500; ++i)
            h.dm.NotifyChannelAdd(2, 21);
        h.dm.Core().WaitDelivered();
        QCOMPARE(added.count(), 1);
        QCoreApplication::sendPostedEvents(&panel, QEvent::MetaCall);
        h.dm.NotifyChannelAdd(1, 11);
        h.dm.NotifyChannelAdd(1, 12);
        h.dm.Core().WaitDelivered();
        QCOMPARE(added.count(), 2);
        // Nothing of the burst is lost for the tree: every notification is the model's task.
        h.Pump();
        QCOMPARE(h.model.PendingTaskCount(), 502);
    }

    void organisationAnswersAndNotifications_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("departments");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("tip");
        QTest::newRow("no department") << 0 << 0 << 1 << true
                                       << "You have not joined any department, please contact the administrator to assign a role.";
        QTest::newRow("failed") << 3 << 7 << 2 << true << "Failed to obtain department, please try again.";
        QTest::newRow("departments") << 0 << 5 << -1 << false << "";
    }
    void organisationAnswersAndNotifications()
    {
        QFETCH(int, result);
        QFETCH(int, departments);
        QFETCH(int, state);
        QFETCH(bool, shown);
        QFETCH(QString, tip);
        TreeWidgets org;
        DeviceListPanel live, alarm;
        live.Init(0);
        alarm.Init(2);
        for (DeviceListPanel* p : {&live, &alarm}) {
            p->resize(242, 600);
            p->show();
            p->SetTreeState(0);  // loading while the change runs
            QVERIFY(p->Placeholder()->isVisible());
            QVERIFY(p->Placeholder()->LoadingLabel()->isVisible());
            QVERIFY(!p->Placeholder()->PictureButton()->isVisible());
            QCOMPARE(p->Placeholder()->TipLabel()->text(), QString("Loading departments..."));
        }
        live.grab().save(QStringLiteral("device_list_panel_loading.png"));
        QSignalSpy cleared(&alarm, &DeviceListPanel::SignalChannelClear);
        QSignalSpy deleted(&alarm, &DeviceListPanel::SignalChannelDel);
        org.harness.dm.Respond(Make<ZRLogic::DeviceManagerChangeCorpEvent>(
                                   [&](ZRLogic::DeviceManagerChangeCorpEvent& e) { e.iDeptListSize = departments; }),
                               result);
        org.harness.dm.Respond(Make<ZRLogic::DeviceManagerDelChannelEvent>(), 5);  // failed: nothing
        org.harness.dm.NotifyClear();
        org.harness.dm.Core().WaitDelivered();
        QTRY_COMPARE(cleared.count(), 1);
        QCOMPARE(deleted.count(), 0);
        for (DeviceListPanel* p : {&live, &alarm}) {
            QTRY_COMPARE(p->Placeholder()->State(), state);
            QCOMPARE(p->Placeholder()->isVisible(), shown);
            if (shown) {
                QCOMPARE(p->Placeholder()->TipLabel()->text(), tip);
                QVERIFY(!p->Placeholder()->LoadingLabel()->isVisible());
                QVERIFY(p->Placeholder()->PictureButton()->isVisible());
                QCOMPARE(p->Placeholder()->PictureButton()->size(), QSize(166, 118));
            }
        }
        QCoreApplication::processEvents();  // the placeholder's layout follows its new picture size
        if (shown)
            QVERIFY(live.Placeholder()->rect().contains(live.Placeholder()->PictureButton()->geometry()));
        if (shown)
            live.grab().save(QStringLiteral("device_list_panel_state%1.png").arg(state));
        // The same answer again: the placeholder state stays, the panel shows or hides it again.
        live.Placeholder()->setVisible(!shown);
        org.harness.dm.Respond(Make<ZRLogic::DeviceManagerChangeCorpEvent>(
                                   [&](ZRLogic::DeviceManagerChangeCorpEvent& e) { e.iDeptListSize = departments; }),
                               result);
        org.harness.dm.Core().WaitDelivered();
        QTRY_COMPARE(live.Placeholder()->isVisible(), shown);
    }

    void placeholderStates()
    {
        NoneDeviceDlg dlg;
        dlg.resize(313, 526);
        QCOMPARE(dlg.State(), -1);
        QCOMPARE(dlg.TipLabel()->text(),
                 QString("You have not joined any department, \nplease contact the administrator to assign a role."));
        dlg.show();
        dlg.InitTreeStateDlg(1);
        QVERIFY(dlg.isVisible());
        dlg.hide();
        dlg.InitTreeStateDlg(1);  // the same state: nothing happens, it stays hidden
        QVERIFY(!dlg.isVisible());
        dlg.InitTreeStateDlg(2);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.PictureButton()->size(), QSize(166, 118));
        QVERIFY(dlg.PictureButton()->styleSheet().contains("nullpic_faule_166x118.png"));
        dlg.InitTreeStateDlg(0);
        QVERIFY(dlg.LoadingLabel()->isVisible());
        QVERIFY(!dlg.PictureButton()->isVisible());
        dlg.InitTreeStateDlg(1);
        QVERIFY(!dlg.LoadingLabel()->isVisible());
        QVERIFY(dlg.PictureButton()->styleSheet().contains("nobusiness_166x118.png"));
        // At the width of a panel the picture and the whole tip stay inside the placeholder.
        dlg.resize(242, 716);
        dlg.grab().save(QStringLiteral("none_device_dlg_state1.png"));
        QVERIFY(dlg.rect().contains(dlg.PictureButton()->geometry()));
        QVERIFY(dlg.rect().contains(dlg.TipLabel()->geometry()));
        QVERIFY(dlg.TipLabel()->height() >= dlg.TipLabel()->heightForWidth(dlg.TipLabel()->width()));
        dlg.InitTreeStateDlg(3);
        QVERIFY(!dlg.isVisible());
        dlg.show();
        dlg.InitTreeStateDlg(3);  // remembered
        QVERIFY(dlg.isVisible());
    }

    void refreshIsAQueuedViewCommand()
    {
        TreeWidgets org;
        DeviceListPanel panel;
        panel.Init(0);
        panel.resize(242, 600);
        panel.show();
        QSignalSpy commands(&panel, &DeviceListPanel::SignalViewCommon);
        panel.RefreshButton()->click();
        QCOMPARE(commands.count(), 0);  // queued: not yet
        QTRY_COMPARE(commands.count(), 1);
        QCOMPARE(commands.at(0).at(0).toString(), QString("ViewCmd-RefreshTreeBtn"));
        QCOMPARE(commands.at(0).at(1).toString(), QString());
        // The placeholder's picture asks the same.
        panel.SetTreeState(2);
        panel.Placeholder()->PictureButton()->click();
        QCOMPARE(commands.count(), 2);
        QCOMPARE(commands.at(1).at(0).toString(), QString("ViewCmd-RefreshTreeBtn"));
    }

    void noFocusFrame()
    {
        QStandardItemModel model;
        model.appendRow(new QStandardItem("account"));
        QTreeView plain, noFocus;
        noFocus.setItemDelegate(new ItemNoFocusDelegate(&noFocus));
        QImage shots[2];
        int i = 0;
        for (QTreeView* v : {&plain, &noFocus}) {
            v->setModel(&model);
            v->setHeaderHidden(true);
            v->resize(200, 60);
            v->show();
            QVERIFY(QTest::qWaitForWindowExposed(v));
            v->setFocus();
            v->setCurrentIndex(model.index(0, 0));
            v->selectionModel()->clearSelection();
            QStyleOptionViewItem option;
            option.initFrom(v->viewport());
            option.rect = QRect(0, 0, 200, 20);
            option.state |= QStyle::State_HasFocus;
            QImage image(200, 20, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            v->itemDelegate()->paint(&painter, option, model.index(0, 0));
            shots[i++] = image;
        }
        // Without the focus flag the two paint alike when the plain one draws no frame either.
        QStyleOptionViewItem bare;
        bare.initFrom(plain.viewport());
        bare.rect = QRect(0, 0, 200, 20);
        QImage expected(200, 20, QImage::Format_ARGB32);
        expected.fill(Qt::white);
        {
            QPainter painter(&expected);
            plain.itemDelegate()->paint(&painter, bare, model.index(0, 0));
        }
        QVERIFY(shots[0] != expected);  // the plain delegate draws the focus frame
        QCOMPARE(shots[1], expected);
    }

private:
    std::unique_ptr<SettingsSandbox> m_sandbox;
};

QTEST_MAIN(DeviceListPanelTest)
#include "DeviceListPanelTest.moc"
