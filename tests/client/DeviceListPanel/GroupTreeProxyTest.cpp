// What one device tree lists of the shared model: the filter (the mode's right, the search text
// on name and serial) and the order (placeholders last, alarm mode by newest alarm, then locale
// name, then id) in the main and the search kind, checked against the rules read through the
// roles; how the listing follows the model; the one-pass search update, which keeps the
// department rows, their expansion and the selection of the channels still listed; and the
// search's work keystroke by keystroke.
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QTreeView>
#include <QThread>
#include <algorithm>
#include <mutex>

#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeProxyModel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeRules.h"
#include "Common/ParallelSlices.h"
#include "TreeHarness.h"

namespace {

struct ChannelSpec {
    int64_t id;
    int64_t group;
    const char* name;
    const char* serial;
    const char* rights;
    int64_t alarmTime;
};

// Departments whose locale order differs from the code order (apple, Banana, Éclair), channels
// with every combination the rules tell apart.
void FillRules(OrgFakeDeviceManager& dm)
{
    dm.AddGroup(1, "Banana");
    dm.AddGroup(2, "apple");
    dm.AddGroup(3, "\xC3\x89" "clair");
    const ChannelSpec channels[] = {
        {101, 1, "Gate", "B1", "Real", 0},
        {201, 2, "xAbCx", "S1", "Real,RecordReplay,Alarm", 100},
        {202, 2, "Zeta", "QQABC9", "Real,Alarm", 300},
        {205, 2, "Same", "S5", "Real,RecordReplay,Alarm", 300},
        {204, 2, "Same", "S4", "Real,RecordReplay", 300},
        {206, 2, "eel", "S6", "RecordReplay", 500},
        {207, 2, "Dock", "S7", "", 900},
    };
    for (const ChannelSpec& c : channels) {
        ZRLogic::ChannelInfo_t info = OrgFakeDeviceManager::MakeChannel(c.id, c.serial, 1, c.name);
        info.iLastAlarmTime = c.alarmTime;
        dm.PutChannel(info, c.group, c.rights);
    }
}

// "name(id)" of the rows below parent.
QStringList Listing(const QAbstractItemModel& m, const QModelIndex& parent)
{
    QStringList out;
    for (int row = 0; row < m.rowCount(parent); ++row) {
        const QModelIndex at = m.index(row, 0, parent);
        out << QStringLiteral("%1(%2)").arg(at.data(RoleName).toString()).arg(at.data(RoleId).toLongLong());
    }
    return out;
}

// What the rules read through the roles say the proxy lists below a source department.
QStringList ByRules(const GroupTreeProxyModel& proxy, const QAbstractItemModel& source, const QModelIndex& group)
{
    std::vector<QModelIndex> accepted;
    for (int row = 0; row < source.rowCount(group); ++row) {
        if (proxy.filterAcceptsRow(row, group))
            accepted.push_back(source.index(row, 0, group));
    }
    std::sort(accepted.begin(), accepted.end(),
              [&proxy](const QModelIndex& a, const QModelIndex& b) { return proxy.lessThan(a, b); });
    QStringList out;
    for (const QModelIndex& at : accepted)
        out << QStringLiteral("%1(%2)").arg(at.data(RoleName).toString()).arg(at.data(RoleId).toLongLong());
    return out;
}

}  // namespace

Q_DECLARE_METATYPE(std::vector<size_t>)

class GroupTreeProxyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void filterAndOrder_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("apple");  // what the department "apple" lists
        QTest::addColumn<QStringList>("banana");
        const QStringList gate = {"Gate(101)"};
        QTest::newRow("live: the right, then name, then id") << 0 << ""
            << QStringList{"Same(204)", "Same(205)", "xAbCx(201)", "Zeta(202)"} << gate;
        QTest::newRow("playback: alarm times do not order") << 1 << ""
            << QStringList{"eel(206)", "Same(204)", "Same(205)", "xAbCx(201)"} << QStringList();
        QTest::newRow("alarm: newest first, then name") << 2 << ""
            << QStringList{"Same(205)", "Zeta(202)", "xAbCx(201)"} << QStringList();
        QTest::newRow("text on name and serial, any case") << 0 << "ABC"
            << QStringList{"xAbCx(201)", "Zeta(202)"} << QStringList();
        QTest::newRow("text in the alarm tree") << 2 << "abc" << QStringList{"Zeta(202)", "xAbCx(201)"}
                                                << QStringList();
        QTest::newRow("serial only") << 0 << "s5" << QStringList{"Same(205)"} << QStringList();
        QTest::newRow("no right, whatever the text") << 0 << "dock" << QStringList() << QStringList();
        QTest::newRow("no right in playback") << 1 << "gate" << QStringList() << QStringList();
        QTest::newRow("unknown mode lists no channel") << 7 << "" << QStringList() << QStringList();
    }
    void filterAndOrder()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(QStringList, apple);
        QFETCH(QStringList, banana);
        TreeHarness h;
        FillRules(h.dm);
        h.Load();
        for (int kind : {GroupTree::kKindMain, GroupTree::kKindSearch}) {
            GroupTreeProxyModel proxy(nullptr, mode);
            if (kind == GroupTree::kKindSearch)
                proxy.SetActive(false);
            proxy.SetTreeModel(&h.model);
            proxy.SetFilterText(text);
            if (kind == GroupTree::kKindSearch) {
                QCOMPARE(proxy.rowCount(), 0);
                proxy.SetActive(true);
            }
            QCOMPARE(proxy.FilterText(), text.toLower());
            // Every department stays, in locale order, the placeholders behind them (1, then 0).
            QCOMPARE(TreeHarness::Names(proxy), QStringList({"apple", "Banana", "\xC3\x89" "clair", "#1", "#0"}));
            const QModelIndex appleRow = proxy.index(0, 0);
            QCOMPARE(Listing(proxy, appleRow), apple);
            QCOMPARE(Listing(proxy, proxy.index(1, 0)), banana);
            QCOMPARE(proxy.rowCount(proxy.index(2, 0)), 0);
            QCOMPARE(proxy.hasChildren(appleRow), !apple.isEmpty());
            // The listing is what the rules say, read through the roles.
            QCOMPARE(Listing(proxy, appleRow), ByRules(proxy, h.model, h.Group(2)));
            QCOMPARE(Listing(proxy, proxy.index(1, 0)), ByRules(proxy, h.model, h.Group(1)));
            // Every listed row maps back to the same source row and has its flags.
            for (int row = 0; row < proxy.rowCount(appleRow); ++row) {
                const QModelIndex at = proxy.index(row, 0, appleRow);
                QCOMPARE(proxy.mapFromSource(proxy.mapToSource(at)), at);
                QCOMPARE(proxy.flags(at), h.model.flags(proxy.mapToSource(at)));
            }
            for (int row = 0; row < proxy.rowCount(); ++row)
                QCOMPARE(proxy.flags(proxy.index(row, 0)), h.model.flags(proxy.mapToSource(proxy.index(row, 0))));
            proxy.SetFilterText(QString());
            QCOMPARE(Listing(proxy, appleRow), ByRules(proxy, h.model, h.Group(2)));
        }
    }

    void theRulesAsPureFunctions_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("leftType");
        QTest::addColumn<qint64>("leftId");
        QTest::addColumn<QString>("leftName");
        QTest::addColumn<qint64>("leftTime");
        QTest::addColumn<int>("rightType");
        QTest::addColumn<qint64>("rightId");
        QTest::addColumn<QString>("rightName");
        QTest::addColumn<qint64>("rightTime");
        QTest::addColumn<bool>("less");
        const int g = NodeGroup, c = NodeChannel, p = NodePlaceholder;
        QTest::newRow("placeholders: 1 before 0") << 0 << p << qint64(1) << "" << qint64(0) << p << qint64(0) << ""
                                                  << qint64(0) << true;
        QTest::newRow("placeholder after a department") << 0 << p << qint64(1) << "" << qint64(0) << g << qint64(9)
                                                        << "z" << qint64(0) << false;
        QTest::newRow("department before a placeholder") << 0 << g << qint64(9) << "z" << qint64(0) << p << qint64(0)
                                                         << "" << qint64(0) << true;
        QTest::newRow("channel before department") << 0 << c << qint64(9) << "z" << qint64(0) << g << qint64(1) << "a"
                                                   << qint64(0) << true;
        QTest::newRow("alarm: later first") << 2 << c << qint64(1) << "z" << qint64(9) << c << qint64(2) << "a"
                                            << qint64(5) << true;
        QTest::newRow("live: name, not time") << 0 << c << qint64(1) << "z" << qint64(9) << c << qint64(2) << "a"
                                              << qint64(5) << false;
        QTest::newRow("locale: a2 before B1") << 0 << c << qint64(1) << "a2" << qint64(0) << c << qint64(2) << "B1"
                                              << qint64(0) << true;
        QTest::newRow("equal names: smaller id") << 2 << c << qint64(7) << "x" << qint64(3) << c << qint64(8) << "x"
                                                 << qint64(3) << true;
        QTest::newRow("equal names: larger id") << 0 << c << qint64(8) << "x" << qint64(0) << c << qint64(7) << "x"
                                                << qint64(0) << false;
    }
    void theRulesAsPureFunctions()
    {
        QFETCH(int, mode);
        GroupTreeRowKey left;
        QFETCH(int, leftType);
        QFETCH(qint64, leftId);
        QFETCH(QString, leftName);
        QFETCH(qint64, leftTime);
        left = {leftType, leftId, leftName, leftTime};
        QFETCH(int, rightType);
        QFETCH(qint64, rightId);
        QFETCH(QString, rightName);
        QFETCH(qint64, rightTime);
        const GroupTreeRowKey right{rightType, rightId, rightName, rightTime};
        QFETCH(bool, less);
        QCOMPARE(GroupTreeRules::LessThan(mode, left, right), less);
        using GroupTreeRules::ChildFilter;
        QCOMPARE(GroupTreeRules::FilterChild(NodeGroup, false, "x", "y", "zz"), ChildFilter::kAccept);
        QCOMPARE(GroupTreeRules::FilterChild(NodePlaceholder, true, "x", "y", ""), ChildFilter::kRejectUnknown);
        QCOMPARE(GroupTreeRules::FilterChild(NodeChannel, false, "abc", "abc", ""), ChildFilter::kReject);
        QCOMPARE(GroupTreeRules::FilterChild(NodeChannel, true, "xabcx", "", "abc"), ChildFilter::kAccept);
        QCOMPARE(GroupTreeRules::FilterChild(NodeChannel, true, "x", "qqabc9", "abc"), ChildFilter::kAccept);
        QCOMPARE(GroupTreeRules::FilterChild(NodeChannel, true, "x", "y", "abc"), ChildFilter::kReject);
    }

    void searchTextMatching_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("part");
        QTest::addColumn<bool>("contains");
        QTest::newRow("empty part") << "abc" << "" << true;
        QTest::newRow("empty text") << "" << "a" << false;
        QTest::newRow("whole") << "recorder" << "recorder" << true;
        QTest::newRow("at the start") << "recorder 12" << "rec" << true;
        QTest::newRow("at the end") << "recorder 12" << "r 12" << true;
        QTest::newRow("longer than the text") << "rec" << "reco" << false;
        QTest::newRow("first character again and again") << "aaab" << "aab" << true;
        QTest::newRow("almost at the end") << "recorder 12" << "r 13" << false;
        QTest::newRow("beyond Latin-1") << QStringLiteral("\u524d\u95e8\u5165\u53e3") << QStringLiteral("\u95e8\u5165")
                                        << true;
        QTest::newRow("case as it stands") << "gen00001" << "GEN" << false;
    }
    void searchTextMatching()
    {
        QFETCH(QString, text);
        QFETCH(QString, part);
        QFETCH(bool, contains);
        QCOMPARE(GroupTreeRules::Contains(text, part), contains);
        QCOMPARE(GroupTreeRules::Contains(text, part), text.contains(part, Qt::CaseSensitive));
        QCOMPARE(GroupTreeRules::MatchesText(text, QString(), part), contains);
        QCOMPARE(GroupTreeRules::MatchesText(QString(), text, part), contains);
    }

    // The listing follows inserts, right changes and alarm times at once, in the opened
    // departments; unopened ones cost nothing until they are opened.
    void theListingFollowsTheModel()
    {
        TreeHarness h;
        FillRules(h.dm);
        h.Load();
        GroupTreeProxyModel alarms(nullptr, GroupTree::kModeAlarm);
        alarms.SetTreeModel(&h.model);
        const QModelIndex apple = alarms.index(0, 0);
        QCOMPARE(Listing(alarms, apple), QStringList({"Same(205)", "Zeta(202)", "xAbCx(201)"}));
        QSignalSpy inserted(&alarms, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&alarms, &QAbstractItemModel::rowsRemoved);

        // A new alarm moves xAbCx to the top.
        h.dm.NotifyAlarm(201, true, 800);
        h.Pump();
        QCOMPARE(Listing(alarms, apple), QStringList({"xAbCx(201)", "Same(205)", "Zeta(202)"}));
        // Losing the right removes the row; a new channel joins in its place; a channel in the
        // unopened Banana makes no signal.
        h.dm.PutChannel(h.dm.Channel(202), 2, "Real");
        ZRLogic::ChannelInfo_t fresh = OrgFakeDeviceManager::MakeChannel(208, "S8", 1, "Mid");
        fresh.iLastAlarmTime = 400;
        h.dm.PutChannel(fresh, 2, "Alarm");
        h.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(102, "B2", 1, "Post"), 1, "Alarm");
        h.dm.NotifyChannelAdd(2, 202);
        h.dm.NotifyChannelAdd(2, 208);
        h.dm.NotifyChannelAdd(1, 102);
        h.Settle();
        QCOMPARE(Listing(alarms, apple), QStringList({"xAbCx(201)", "Mid(208)", "Same(205)"}));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(0).value<QModelIndex>(), apple);
        QCOMPARE(Listing(alarms, alarms.index(1, 0)), QStringList({"Post(102)"}));

        // A new department takes its place in the order.
        h.dm.AddGroup(4, "Cherry");
        h.dm.NotifyGroupAdd(4);
        h.Settle();
        QCOMPARE(TreeHarness::Names(alarms),
                 QStringList({"apple", "Banana", "Cherry", "\xC3\x89" "clair", "#1", "#0"}));
        QCOMPARE(Listing(alarms, alarms.index(0, 0)), QStringList({"xAbCx(201)", "Mid(208)", "Same(205)"}));

        // Removing a department removes its row; clearing the model empties the proxy.
        h.model.OnRemoveGroup(1);
        QCOMPARE(TreeHarness::Names(alarms), QStringList({"apple", "Cherry", "\xC3\x89" "clair", "#1", "#0"}));
        h.model.Clear();
        QCOMPARE(TreeHarness::Names(alarms), QStringList({"#1", "#0"}));
    }

    // A hidden search tree holds no rows and follows nothing; shown again it lists every
    // department with its channels in one reset (the view lays every row out once).
    void anInactiveProxyHoldsNoRows()
    {
        TreeHarness h;
        FillRules(h.dm);
        h.Load();
        GroupTreeProxyModel search(nullptr, GroupTree::kModeLive);
        search.SetTreeModel(&h.model);
        search.SetFilterText("a");
        search.SetActive(false);
        QCOMPARE(search.rowCount(), 0);
        QSignalSpy anything(&search, &QAbstractItemModel::rowsInserted);
        h.dm.NotifyOnline(201, false);
        h.dm.AddGroup(4, "Cherry");
        h.dm.NotifyGroupAdd(4);
        h.Settle();
        QCOMPARE(anything.count(), 0);
        QVERIFY(!search.mapFromSource(h.Group(2)).isValid());
        QSignalSpy reset(&search, &QAbstractItemModel::modelReset);
        search.SetFilterText("S");
        search.SetActive(true);
        QCOMPARE(anything.count(), 0);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(Listing(search, search.index(0, 0)), QStringList({"Same(204)", "Same(205)", "xAbCx(201)"}));
    }

    // A hidden search tree prepared step by step lists every department with its channels as
    // the empty text lists them (one insertion per department with some, whatever text is
    // stored); it follows changed data, and rows coming into the source end the preparation (it
    // lists nothing again until prepared anew). Prepared, it becomes active with the text's
    // listing as one layout change that keeps the department rows; before that, with one reset.
    void aPreparedSearchTreeBecomesActiveWithoutAReset()
    {
        TreeHarness h;
        FillRules(h.dm);
        h.Load();
        GroupTreeProxyModel search(nullptr, GroupTree::kModeLive);
        search.SetActive(false);
        search.SetTreeModel(&h.model);
        search.SetFilterText("S");
        GroupTreeProxyModel all(nullptr, GroupTree::kModeLive);  // what the empty text lists
        all.SetTreeModel(&h.model);
        const auto listsAll = [&] {
            QStringList differences;
            if (TreeHarness::Names(search) != TreeHarness::Names(all))
                differences << "departments: " + TreeHarness::Names(search).join(", ");
            for (int row = 0; row < all.rowCount() && row < search.rowCount(); ++row) {
                if (Listing(search, search.index(row, 0)) != Listing(all, all.index(row, 0)))
                    differences << "row " + QString::number(row) + ": " + Listing(search, search.index(row, 0)).join(", ");
            }
            return differences;
        };
        const auto prepare = [&] {
            int steps = 1;
            while (!search.Prepare(1) && steps < 100)
                ++steps;
            return steps;
        };
        QSignalSpy inserted(&search, &QAbstractItemModel::rowsInserted);
        QSignalSpy resets(&search, &QAbstractItemModel::modelReset);
        QSignalSpy layouts(&search, &QAbstractItemModel::layoutChanged);

        // The first step lists the departments alone, the next ones a department's channels each.
        QVERIFY(!search.Prepare(1));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(TreeHarness::Names(search), TreeHarness::Names(all));
        const QModelIndex apple = search.index(0, 0);
        QCOMPARE(search.rowCount(apple), 0);
        QVERIFY(!search.hasChildren(apple));
        QVERIFY(!search.index(0, 0, apple).isValid());
        QVERIFY(!search.mapFromSource(h.Channel(2, 201)).isValid());
        QVERIFY(!search.Prepare(1));
        QCOMPARE(inserted.count(), 1);  // one department's channels
        const QModelIndex first = inserted.at(0).at(0).value<QModelIndex>();
        QVERIFY(search.rowCount(first) > 0);
        QCOMPARE(Listing(search, first), Listing(all, all.index(first.row(), 0)));
        QVERIFY(!search.IsPrepared());
        QVERIFY(prepare() < 100);
        QVERIFY(search.IsPrepared());
        QVERIFY(!search.IsActive());
        QCOMPARE(listsAll(), QStringList());
        QCOMPARE(inserted.count(), 2);  // apple and Banana; Éclair and the placeholders have none
        QCOMPARE(search.MatchedChannels(), qint64(0));

        // Changed data is followed: xAbCx loses the live right, Zeta is renamed.
        h.dm.PutChannel(h.dm.Channel(201), 2, "RecordReplay");
        h.dm.NotifyChannelAdd(2, 201);
        h.Settle();
        h.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(202, "QQABC9", 1, "Sun"), 2, "Real,Alarm");
        h.dm.NotifyChannelAdd(2, 202);
        h.Settle();
        QCOMPARE(Listing(all, all.index(0, 0)), QStringList({"Same(204)", "Same(205)", "Sun(202)"}));
        QVERIFY(search.IsPrepared());
        QCOMPARE(listsAll(), QStringList());

        // A channel arriving is followed in place: the prepared listing keeps its rows (no
        // reset) and lists the channel where it belongs; it stays prepared.
        resets.clear();
        inserted.clear();
        const QPersistentModelIndex bananaRow(search.index(1, 0));
        h.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(209, "S9", 1, "Sable"), 2, "Real");
        h.dm.NotifyChannelAdd(2, 209);
        h.Settle();
        QCOMPARE(Listing(all, all.index(0, 0)), QStringList({"Sable(209)", "Same(204)", "Same(205)", "Sun(202)"}));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(bananaRow, QPersistentModelIndex(search.index(1, 0)));
        QVERIFY(search.IsPrepared());
        QCOMPARE(listsAll(), QStringList());
        // A department arriving with a channel comes unprepared, in its place among the others;
        // preparing again lists its channels, still without a reset.
        h.dm.AddGroup(4, "Cellar");
        h.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(401, "C1", 1, "Stair"), 4, "Real");
        h.dm.NotifyGroupAdd(4);
        h.dm.NotifyChannelAdd(4, 401);
        h.Settle();
        QCOMPARE(TreeHarness::Names(search), TreeHarness::Names(all));
        QCOMPARE(search.rowCount(TreeHarness::Find(search, 4)), 0);
        QVERIFY(!search.IsPrepared());
        QVERIFY(prepare() < 100);
        QVERIFY(search.IsPrepared());
        QCOMPARE(listsAll(), QStringList());
        QCOMPARE(resets.count(), 0);
        QCOMPARE(bananaRow, QPersistentModelIndex(search.index(TreeHarness::Names(all).indexOf("Banana"), 0)));

        // Becoming active: the text's listing as one layout change; the department rows stay.
        const QPersistentModelIndex appleRow(search.index(0, 0));
        resets.clear();
        layouts.clear();
        inserted.clear();
        search.SetActive(true);
        QVERIFY(search.IsActive());
        QVERIFY(!search.IsPrepared());
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(layouts.count(), 1);
        QCOMPARE(appleRow, QPersistentModelIndex(search.index(0, 0)));
        QCOMPARE(search.MatchedChannels(), qint64(6));  // every listed channel once (Cellar's Stair too)
        QCOMPARE(Listing(search, search.index(0, 0)), QStringList({"Sable(209)", "Same(204)", "Same(205)", "Sun(202)"}));
        for (qint64 id : {1, 2, 3})
            QCOMPARE(Listing(search, TreeHarness::Find(search, id)), ByRules(search, h.model, h.Group(id)));
        search.SetFilterText("sa");
        QCOMPARE(Listing(search, search.index(0, 0)), QStringList({"Sable(209)", "Same(204)", "Same(205)"}));

        // Hidden it lists nothing; shown before its preparation is complete, it lists with a reset.
        search.SetActive(false);
        QCOMPARE(search.rowCount(), 0);
        QVERIFY(!search.IsPrepared());
        QVERIFY(!search.Prepare(1));
        QVERIFY(!search.Prepare(1));
        resets.clear();
        search.SetActive(true);
        QCOMPARE(resets.count(), 1);
        for (qint64 id : {1, 2, 3})
            QCOMPARE(Listing(search, TreeHarness::Find(search, id)), ByRules(search, h.model, h.Group(id)));
        QCOMPARE(Listing(search, search.index(0, 0)), QStringList({"Sable(209)", "Same(204)", "Same(205)"}));
        // An active proxy has nothing to prepare.
        QVERIFY(search.Prepare(1));
        QVERIFY(!search.IsPrepared());
    }

    // A keystroke that removes scattered rows: one layout change that keeps every department
    // row, its expansion and the selected channels still listed; a department that had no
    // listed channel gets its new ones as an insertion.
    void aKeystrokeKeepsDepartmentsExpansionAndSelection()
    {
        TreeHarness h;
        h.dm.AddGroup(1, "One");
        h.dm.AddGroup(2, "Two");
        h.dm.AddGroup(3, "Three");
        for (int i = 0; i < 30; ++i) {
            const std::string name = (i % 3 == 0 ? "cam keep " : "cam drop ") + std::to_string(100 + i);
            h.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(1000 + i, "SN", i, name), 1 + i % 2, "Real");
        }
        h.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(2000, "SN", 1, "other"), 3, "Real");
        h.Load();
        GroupTreeProxyModel search(nullptr, GroupTree::kModeLive);
        search.SetTreeModel(&h.model);
        search.SetFilterText("keep");
        QTreeView view;
        view.setModel(&search);
        view.setSelectionMode(QAbstractItemView::MultiSelection);
        view.expandAll();
        const QModelIndex one = search.index(0, 0);
        const QModelIndex three = search.index(1, 0);
        const QModelIndex two = search.index(2, 0);
        QCOMPARE(TreeHarness::Names(search), QStringList({"One", "Three", "Two", "#1", "#0"}));
        QCOMPARE(search.rowCount(three), 0);
        view.collapse(two);
        // Select two channels of One: "cam keep 106" and "cam keep 112".
        QItemSelectionModel* selection = view.selectionModel();
        selection->select(search.index(1, 0, one), QItemSelectionModel::Select);
        selection->select(search.index(2, 0, one), QItemSelectionModel::Select);
        QCOMPARE(selection->selectedIndexes().size(), 2);

        QSignalSpy layouts(&search, &QAbstractItemModel::layoutChanged);
        QSignalSpy removed(&search, &QAbstractItemModel::rowsRemoved);
        search.SetFilterText("keep 11");  // keeps 112 and 118 of One, 115 of Two
        QCOMPARE(layouts.count(), 1);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(TreeHarness::Names(search), QStringList({"One", "Three", "Two", "#1", "#0"}));
        QCOMPARE(Listing(search, one), QStringList({"cam keep 112(1012)", "cam keep 118(1018)"}));
        QVERIFY(view.isExpanded(one));
        QVERIFY(!view.isExpanded(two));
        const QModelIndexList selected = selection->selectedIndexes();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.at(0).data(RoleId).toLongLong(), qint64(1012));

        // "other" appears in Three, which had nothing listed: an insertion of its own.
        QSignalSpy inserted(&search, &QAbstractItemModel::rowsInserted);
        search.SetFilterText("o");
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(0).value<QModelIndex>(), three);
        QCOMPARE(Listing(search, three), QStringList({"other(2000)"}));
        QCOMPARE(selection->selectedIndexes().size(), 0);  // "cam ..." has no "o"
    }

    // Typing in a search tree, step by step: each text lists what the rules say in every
    // department, whether it lengthens the last text (at either end), shortens it or replaces
    // it, also after channels arrived during the search; a text that lists the same rows tells
    // the views nothing (they keep their laid-out rows), any other tells them. The work: a
    // longer text matches only the listed channels, a text erased back to an earlier one of the
    // search matches none, one that holds an earlier text only what that one listed; channels
    // arriving make every text match afresh.
    void aSearchFollowsEveryKeystroke_data()
    {
        QTest::addColumn<bool>("sliced");
        QTest::newRow("on the GUI thread") << false;
        QTest::newRow("in slices on several threads") << true;
    }
    void aSearchFollowsEveryKeystroke()
    {
        QFETCH(bool, sliced);
        TreeHarness h;
        h.dm.AddGroup(1, "One");
        h.dm.AddGroup(2, "Two");
        h.dm.AddGroup(3, "Three");
        const ChannelSpec channels[] = {
            {11, 1, "Gate north", "AB100", "Real", 0}, {12, 1, "Gate south", "AB200", "Real", 0},
            {13, 1, "Yard", "CD100", "Real", 0},       {21, 2, "gate east", "EF100", "Real", 0},
            {22, 2, "Dock", "AB300", "Real", 0},       {23, 2, "Gate hidden", "EF200", "Alarm", 0},
            {31, 3, "Office", "GH100", "Real", 0},
        };
        for (const ChannelSpec& c : channels)
            h.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(c.id, c.serial, 1, c.name), c.group, c.rights);
        h.Load();
        GroupTreeProxyModel search(nullptr, GroupTree::kModeLive);
        search.SetSlicedMatchingFrom(sliced ? 1 : GroupTreeProxyModel::kSlicedMatchingFrom);
        search.SetActive(false);
        search.SetTreeModel(&h.model);
        search.SetActive(true);
        QSignalSpy layouts(&search, &QAbstractItemModel::layoutChanged);
        QSignalSpy inserted(&search, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&search, &QAbstractItemModel::rowsRemoved);
        QSignalSpy resets(&search, &QAbstractItemModel::modelReset);
        const auto told = [&] {
            const int count = layouts.count() + inserted.count() + removed.count() + resets.count();
            layouts.clear();
            inserted.clear();
            removed.clear();
            resets.clear();
            return count > 0;
        };
        const auto listed = [&] {
            QStringList all;
            for (qint64 id : {1, 2, 3}) {
                const QModelIndex group = TreeHarness::Find(search, id);
                const QStringList shown = Listing(search, group);
                if (shown != ByRules(search, h.model, h.Group(id)))
                    return QStringList{QStringLiteral("department %1 differs from the rules").arg(id)};
                all << shown;
            }
            return all;
        };
        struct Step {
            const char* text;
            QStringList listed;
            bool told;
            int matched;  // channels matched against the text
        };
        qint64 matchedBefore = search.MatchedChannels();
        const auto matched = [&] {
            const qint64 count = search.MatchedChannels() - matchedBefore;
            matchedBefore = search.MatchedChannels();
            return static_cast<int>(count);
        };
        const QStringList gates = {"Gate north(11)", "Gate south(12)", "gate east(21)"};
        const Step typing[] = {
            {"a", {"Gate north(11)", "Gate south(12)", "Yard(13)", "Dock(22)", "gate east(21)"}, true, 6},
            {"at", gates, true, 5},
            {"ate", gates, false, 3},   // the same rows: nothing to lay out again
            {"gate", gates, false, 3},  // lengthened at the front
            {"gate ", gates, false, 3},
            {"gate s", {"Gate south(12)"}, true, 3},
            {"gate", gates, true, 0},  // erased back to an earlier text
            {"ab", {"Gate north(11)", "Gate south(12)", "Dock(22)"}, true, 5},  // replaced: what "a" listed
            {"", {"Gate north(11)", "Gate south(12)", "Yard(13)", "Dock(22)", "gate east(21)", "Office(31)"}, true, 0},
            {"gate", gates, true, 6},
        };
        for (const Step& step : typing) {
            search.SetFilterText(QString::fromLatin1(step.text));
            QCOMPARE(listed(), step.listed);
            QCOMPARE(told(), step.told);
            QCOMPARE(matched(), step.matched);
        }

        // Channels arrive while "gate" is searched: the ones that match join their departments
        // (Three, which listed nothing, with an insertion), and the next keystrokes match them too.
        h.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(14, "ZZ1", 1, "Gate west"), 1, "Real");
        h.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(32, "ZZ2", 1, "Gatehouse"), 3, "Real");
        h.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(24, "ZZ3", 1, "Car park"), 2, "Real");
        h.dm.NotifyChannelAdd(1, 14);
        h.dm.NotifyChannelAdd(3, 32);
        h.dm.NotifyChannelAdd(2, 24);
        h.Settle();
        QCOMPARE(listed(), QStringList({"Gate north(11)", "Gate south(12)", "Gate west(14)", "gate east(21)",
                                        "Gatehouse(32)"}));
        QVERIFY(told());
        matched();
        const Step afterTheLoad[] = {
            {"gate w", {"Gate west(14)"}, true, 5},
            {"gate we", {"Gate west(14)"}, false, 1},
            {"gateh", {"Gatehouse(32)"}, true, 5},  // holds "gate"
            {"ga", {"Gate north(11)", "Gate south(12)", "Gate west(14)", "gate east(21)", "Gatehouse(32)"}, true, 9},
            {"zz", {"Gate west(14)", "Car park(24)", "Gatehouse(32)"}, true, 9},
        };
        for (const Step& step : afterTheLoad) {
            search.SetFilterText(QString::fromLatin1(step.text));
            QCOMPARE(listed(), step.listed);
            QCOMPARE(told(), step.told);
            QCOMPARE(matched(), step.matched);
        }
    }

    // Where the matching of a keystroke is cut into runs of departments of about equal work.
    void matchingCutsIntoRunsOfEqualWork_data()
    {
        QTest::addColumn<std::vector<size_t>>("weights");
        QTest::addColumn<int>("slices");
        QTest::addColumn<std::vector<size_t>>("cuts");
        using W = std::vector<size_t>;
        QTest::newRow("halves") << W{1, 1, 1, 1} << 2 << W{2};
        QTest::newRow("one item each") << W{1, 1, 1, 1} << 4 << W{1, 2, 3};
        QTest::newRow("more runs than items") << W{7, 7} << 4 << W{1};
        QTest::newRow("one heavy first item") << W{100, 1, 1} << 4 << W{1, 2};
        QTest::newRow("one heavy last item") << W{1, 1, 1, 100} << 2 << W{3};
        QTest::newRow("empty items between") << W{10, 0, 0, 10} << 2 << W{1};
        QTest::newRow("no work at all") << W{0, 0, 0} << 2 << W{1};
        QTest::newRow("one run") << W{3, 3, 3} << 1 << W{};
        QTest::newRow("one item") << W{5} << 4 << W{};
        QTest::newRow("no items") << W{} << 4 << W{};
    }
    void matchingCutsIntoRunsOfEqualWork()
    {
        QFETCH(std::vector<size_t>, weights);
        QFETCH(int, slices);
        QFETCH(std::vector<size_t>, cuts);
        QCOMPARE(ParallelSlices::Cuts(weights, slices), cuts);
    }

    // Every item is worked on once, the first run on the calling thread and the others on the
    // pool's, and the call returns only when all are done.
    void slicesRunOnceEachBesideTheCaller()
    {
        const std::vector<size_t> weights(1000, 1);
        std::mutex mutex;
        std::vector<int> visits(weights.size(), 0);
        std::vector<std::pair<size_t, QThread*>> runs;
        ParallelSlices::Run(weights, [&](size_t begin, size_t end) {
            std::lock_guard<std::mutex> lock(mutex);
            runs.emplace_back(begin, QThread::currentThread());
            for (size_t i = begin; i < end; ++i)
                ++visits[i];
        });
        QVERIFY(std::all_of(visits.begin(), visits.end(), [](int n) { return n == 1; }));
        QCOMPARE(static_cast<int>(runs.size()), ParallelSlices::Helpers() + 1);
        for (const auto& run : runs)
            QCOMPARE(run.second == QThread::currentThread(), run.first == 0);
        ParallelSlices::Run({}, [&](size_t, size_t) { runs.clear(); });
        QVERIFY(!runs.empty());  // nothing called for no items
    }

    // The proxy follows only a device-tree model; another model shows nothing.
    void anotherSourceShowsNothing()
    {
        QStringListModel plain(QStringList{"a", "b"});
        GroupTreeProxyModel proxy(nullptr, 0);
        proxy.SetTreeModel(&plain);
        QCOMPARE(proxy.rowCount(), 0);
        QVERIFY(!proxy.mapFromSource(plain.index(0, 0)).isValid());
    }
};

QTEST_MAIN(GroupTreeProxyTest)
#include "GroupTreeProxyTest.moc"
