// The device-tree model over a fake device manager that delivers from its own thread, with the
// clock and the ticks in the test's hand: what a load makes, how ticks share the work, what
// state changes do to channel and department rows, the read-state exchange, and the faults the
// model mends (a lock around change notifications, unplaced rows never freed, counters that
// stayed wrong after a channel came again, an idle tick that relays out every view).
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "Common/CentralData/DBUnreadMessage.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeInbox.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeProxyModel.h"
#include "DeviceManagerEvents.h"
#include "MainFrame/AppWindowFactory.h"
#include "MainFrame/QGRTClientApp.h"
#include "TreeHarness.h"

namespace {

using ZRLogic::ChannelInfo_t;

// A small organisation: Lobby (1) with two channels, Store (2) with three.
void FillSmall(OrgFakeDeviceManager& dm)
{
    dm.AddGroup(1, "Lobby", "/Head/Lobby");
    dm.AddGroup(2, "Store", "/Head/Store");
    dm.PutChannel(OrgFakeDeviceManager::MakeChannel(11, "SN-A", 1, "Entrance"), 1, "Real,RecordReplay,Alarm");
    dm.PutChannel(OrgFakeDeviceManager::MakeChannel(12, "SN-A", 2, "Desk", false), 1, "Real");
    dm.PutChannel(OrgFakeDeviceManager::MakeChannel(21, "SN-B", 1, "Aisle 1"), 2, "Real,Alarm");
    dm.PutChannel(OrgFakeDeviceManager::MakeChannel(22, "SN-B", 2, "Aisle 2"), 2, "RecordReplay");
    dm.PutChannel(OrgFakeDeviceManager::MakeChannel(23, "SN-B", 3, "Aisle 3", false), 2, "Real,Alarm");
}

std::unique_ptr<ZRLogic::ZRLogicEvent> MakeEvent(int type, int64_t id)
{
    using namespace ZRLogic;
    switch (type) {
    case DeviceManagerAddGroupEvent::kTypeId: {
        auto e = std::make_unique<DeviceManagerAddGroupEvent>();
        e->iGroupUID = id;
        return e;
    }
    case DeviceManagerDelGroupEvent::kTypeId: {
        auto e = std::make_unique<DeviceManagerDelGroupEvent>();
        e->iGroupUID = id;
        return e;
    }
    case DeviceManagerModifyGroupEvent::kTypeId: {
        auto e = std::make_unique<DeviceManagerModifyGroupEvent>();
        e->iGroupUID = id;
        return e;
    }
    case DeviceManagerModifyDeviceEvent::kTypeId: {
        auto e = std::make_unique<DeviceManagerModifyDeviceEvent>();
        e->iUniqueID = id;
        return e;
    }
    case DeviceManagerDelChannelEvent::kTypeId: {
        auto e = std::make_unique<DeviceManagerDelChannelEvent>();
        e->iChnlUID = id;
        return e;
    }
    case DeviceManagerModifyChannelEvent::kTypeId: {
        auto e = std::make_unique<DeviceManagerModifyChannelEvent>();
        e->iChnlUID = id;
        return e;
    }
    case DeviceManagerNotifyLoadFinishEvent::kTypeId:
        return std::make_unique<DeviceManagerNotifyLoadFinishEvent>();
    case DeviceManagerNotifyGroupDelEvent::kTypeId: {
        auto e = std::make_unique<DeviceManagerNotifyGroupDelEvent>();
        e->iGroupUID = id;
        return e;
    }
    case DeviceManagerNotifyChannelDelEvent::kTypeId: {
        auto e = std::make_unique<DeviceManagerNotifyChannelDelEvent>();
        e->iChnlUID = id;
        return e;
    }
    case DeviceManagerNotifyChannelMoveEvent::kTypeId: {
        auto e = std::make_unique<DeviceManagerNotifyChannelMoveEvent>();
        e->iChnlUID = id;
        return e;
    }
    default:
        return nullptr;
    }
}

QVariant Value(const QModelIndex& at, int role)
{
    return at.data(role);
}

}  // namespace

class GroupTreeModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void aFreshModelHoldsTheTwoPlaceholdersAndObservesTheManager()
    {
        TreeHarness h;
        QCOMPARE(h.model.rowCount(), 2);
        for (int row : {0, 1}) {
            const QModelIndex at = h.model.index(row, 0);
            QCOMPARE(at.data(RoleNodeType).toInt(), static_cast<int>(NodePlaceholder));
            QCOMPARE(at.data(RoleId).toLongLong(), static_cast<qint64>(row));
            QVERIFY(at.data(Qt::DisplayRole).toString().isEmpty());
            QVERIFY(!h.model.hasChildren(at));
        }
        QCOMPARE(h.dm.Core().Observers().size(), static_cast<size_t>(1));
        {
            GroupTreeModel second(&h.dm);
            QCOMPARE(h.dm.Core().Observers().size(), static_cast<size_t>(2));
        }
        QCOMPARE(h.dm.Core().Observers().size(), static_cast<size_t>(1));
        // The application object gets its one model from the program's window factory.
        AppWindowFactory factory;
        std::unique_ptr<QAbstractItemModel> made(factory.CreateGroupTreeModel(&h.dm));
        QVERIFY(qobject_cast<GroupTreeModel*>(made.get()));
        QVERIFY(!made->QObject::parent());
        QCOMPARE(h.dm.Core().Observers().size(), static_cast<size_t>(2));
    }

    // Responses count only with result 0; notifications whatever their result.
    void eventsBecomeSignals_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("response");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("signal");
        using namespace ZRLogic;
        const QByteArray none;
        QTest::newRow("1039 ok") << DeviceManagerAddGroupEvent::kTypeId << true << 0 << QByteArray("SignalInsertGroup");
        QTest::newRow("1039 failed") << DeviceManagerAddGroupEvent::kTypeId << true << 3 << none;
        QTest::newRow("1040 ok") << DeviceManagerDelGroupEvent::kTypeId << true << 0 << QByteArray("SignalRemoveGroup");
        QTest::newRow("1040 failed") << DeviceManagerDelGroupEvent::kTypeId << true << 1 << none;
        QTest::newRow("1041 ok") << DeviceManagerModifyGroupEvent::kTypeId << true << 0 << QByteArray("SignalModifyGroup");
        QTest::newRow("1043 ok") << DeviceManagerModifyDeviceEvent::kTypeId << true << 0
                                 << QByteArray("SignalModifyDeviceName");
        QTest::newRow("1044 ok") << DeviceManagerDelChannelEvent::kTypeId << true << 0
                                 << QByteArray("SignalRemoveChannel");
        QTest::newRow("1044 failed") << DeviceManagerDelChannelEvent::kTypeId << true << 5 << none;
        QTest::newRow("1046 ok") << DeviceManagerModifyChannelEvent::kTypeId << true << 0
                                 << QByteArray("SignalModifyChannel");
        QTest::newRow("1078 ignored") << DeviceManagerNotifyLoadFinishEvent::kTypeId << false << 0 << none;
        QTest::newRow("1080 any result") << DeviceManagerNotifyGroupDelEvent::kTypeId << false << 7
                                         << QByteArray("SignalRemoveGroup");
        QTest::newRow("1082 any result") << DeviceManagerNotifyChannelDelEvent::kTypeId << false << 1
                                         << QByteArray("SignalRemoveChannel");
        QTest::newRow("1083") << DeviceManagerNotifyChannelMoveEvent::kTypeId << false << 0
                              << QByteArray("SignalMoveChannel");
    }
    void eventsBecomeSignals()
    {
        QFETCH(int, type);
        QFETCH(bool, response);
        QFETCH(int, result);
        QFETCH(QByteArray, signal);
        TreeHarness h;
        const QStringList names = {"SignalInsertGroup",    "SignalRemoveGroup",   "SignalModifyGroup",
                                   "SignalModifyDeviceName", "SignalRemoveChannel", "SignalModifyChannel",
                                   "SignalMoveChannel"};
        std::map<QString, std::unique_ptr<QSignalSpy>> spies;
        for (const QString& name : names) {
            const int at = h.model.metaObject()->indexOfSignal(
                QMetaObject::normalizedSignature((name + "(int64_t)").toLatin1().constData()));
            QVERIFY(at >= 0);
            spies[name] = std::make_unique<QSignalSpy>(&h.model, h.model.metaObject()->method(at));
        }
        std::unique_ptr<ZRLogic::ZRLogicEvent> event = MakeEvent(type, 77);
        QVERIFY(event);
        if (response) {
            h.dm.Respond(std::move(event), result);
        } else {
            event->iKind = ZRLogic::ZRLogicEvent::KIND_NOTIFY;
            event->iResult = result;
            h.dm.Core().Deliver(std::move(event));
        }
        h.Pump();
        for (const QString& name : names) {
            const int expected = name.toLatin1() == signal ? 1 : 0;
            QCOMPARE(spies[name]->count(), expected);
            if (expected)
                QCOMPARE(spies[name]->at(0).at(0).value<int64_t>(), static_cast<int64_t>(77));
        }
        // Only an insert makes work; no response changes a row.
        QCOMPARE(h.model.PendingTaskCount(), signal == "SignalInsertGroup" ? 1 : 0);
        QCOMPARE(h.model.rowCount(), 2);
    }

    void aLoadMakesDepartmentAndChannelRowsWithTheirRoles()
    {
        TreeHarness h;
        FillSmall(h.dm);
        h.dm.EditChannel(21, [](ChannelInfo_t& c) {
            c.bPlay = true;
            c.bAlarmNew = true;
            c.iLastAlarmTime = 1700000000;
        });
        h.readStates[{"SN-B", 1}] = {false, 1700000000};  // the store knows the unread alarm
        h.Load();
        QCOMPARE(TreeHarness::Names(h.model), QStringList({"#0", "#1", "Lobby", "Store"}));
        QCOMPARE(TreeHarness::Names(h.model, h.Group(2)), QStringList({"Aisle 1", "Aisle 2", "Aisle 3"}));

        const QModelIndex aisle1 = h.Channel(2, 21);
        const QModelIndex aisle3 = h.Channel(2, 23);
        struct Row {
            QModelIndex at;
            int role;
            QVariant expected;
        };
        const Row rows[] = {
            {aisle1, Qt::DisplayRole, "Aisle 1"},  {aisle1, Qt::ToolTipRole, "Aisle 1"},
            {aisle1, RoleId, 21},                  {aisle1, RoleNodeType, NodeChannel},
            {aisle1, RoleName, "Aisle 1"},         {aisle1, RoleOnline, 1},
            {aisle1, RoleOnlineReal, 1},           {aisle1, RoleOnlineRecordReplay, 0},
            {aisle1, RoleOnlineAlarm, 1},          {aisle1, RoleCount, 1},
            {aisle1, RoleCountReal, 1},            {aisle1, RoleCountRecordReplay, 0},
            {aisle1, RoleCountAlarm, 1},           {aisle1, RoleNewAlarm, 1},
            {aisle1, RolePlaying, 1},              {aisle1, RoleLastAlarmTime, 1700000000},
            {aisle1, RoleRightReal, true},         {aisle1, RoleRightRecordReplay, false},
            {aisle1, RoleRightAlarm, true},        {aisle1, RoleSerial, "SN-B"},
            // Offline with rights: the online-by-right roles stay 0.
            {aisle3, RoleOnline, 0},               {aisle3, RoleOnlineReal, 0},
            {aisle3, RoleCountReal, 1},            {aisle3, RoleRightReal, true},
            {h.Group(2), RoleNodeType, NodeGroup}, {h.Group(2), RoleName, "Store"},
            {h.Group(2), RoleId, 2},               {h.Group(2), Qt::DisplayRole, "Store"},
        };
        for (const Row& row : rows) {
            QVERIFY2(row.at.isValid(), qPrintable(QString::number(row.role)));
            const QVariant got = Value(row.at, row.role);
            QVERIFY2(got.toString() == row.expected.toString(),
                     qPrintable(QStringLiteral("role %1: %2 != %3").arg(row.role).arg(got.toString(),
                                                                                    row.expected.toString())));
        }
        QCOMPARE(aisle1.data(RoleLastAlarmTime).userType(), qMetaTypeId<qint64>());
        QCOMPARE(aisle1.data(RoleId).userType(), qMetaTypeId<qint64>());
        QVERIFY(!aisle1.data(RoleEditName).isValid());
        QVERIFY(h.model.flags(aisle1) & Qt::ItemNeverHasChildren);
        QVERIFY(!(h.model.flags(h.Group(2)) & Qt::ItemNeverHasChildren));
    }

    // Inserting what is there already: one department row, whose name stays; one channel row
    // per department, whose display text stays while its roles follow the record.
    void insertingAgainKeepsOneRow()
    {
        TreeHarness h;
        FillSmall(h.dm);
        h.Load();
        h.dm.AddGroup(1, "Lobby renamed");
        h.dm.EditChannel(11, [](ChannelInfo_t& c) { c.strDisplayName = "Front door"; });
        h.dm.NotifyGroupAdd(1);
        h.dm.NotifyChannelAdd(1, 11);
        h.Settle();
        QCOMPARE(TreeHarness::Names(h.model), QStringList({"#0", "#1", "Lobby", "Store"}));
        QCOMPARE(h.model.rowCount(h.Group(1)), 2);
        const QModelIndex entrance = h.Channel(1, 11);
        QCOMPARE(entrance.data(Qt::DisplayRole).toString(), QString("Entrance"));
        QCOMPARE(entrance.data(RoleName).toString(), QString("Front door"));
        QCOMPARE(entrance.data(Qt::ToolTipRole).toString(), QString("Front door"));
    }

    // Counters follow a channel that comes again only when a counted value changed (its online
    // state or rights), not when only its playing state did.
    void insertingAgainMarksTheStatisticsOnlyWhenACountedValueChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("dirty");
        QTest::newRow("nothing") << "none" << false;
        QTest::newRow("playing") << "play" << false;
        QTest::newRow("offline") << "offline" << true;
        QTest::newRow("right lost") << "right" << true;
    }
    void insertingAgainMarksTheStatisticsOnlyWhenACountedValueChanged()
    {
        QFETCH(QString, change);
        QFETCH(bool, dirty);
        TreeHarness h;
        FillSmall(h.dm);
        h.Load();
        h.Tick();  // the statistics of the load
        QVERIFY(!h.model.IsStatisticsDirty());
        const ChannelInfo_t before = h.dm.Channel(11);
        if (change == "play")
            h.dm.EditChannel(11, [](ChannelInfo_t& c) { c.bPlay = true; });
        if (change == "offline")
            h.dm.EditChannel(11, [](ChannelInfo_t& c) { c.bOnline = false; });
        if (change == "right")
            h.dm.PutChannel(before, 1, "Real");
        QSignalSpy changes(&h.model, &QAbstractItemModel::dataChanged);
        h.dm.NotifyChannelAdd(1, 11);
        h.Settle();
        QCOMPARE(h.model.IsStatisticsDirty(), dirty);
        QCOMPARE(changes.isEmpty(), change == "none");
        QCOMPARE(h.model.rowCount(h.Group(1)), 2);
        if (dirty) {
            h.clock.Advance(2000);
            h.Tick();
            const QModelIndex lobby = h.Group(1);
            const int live = change == "offline" ? 0 : 1;
            QCOMPARE(lobby.data(RoleOnlineReal).toInt(), live);
            QCOMPARE(lobby.data(RoleCountRecordReplay).toInt(), change == "right" ? 0 : 1);
        }
    }

    // Each tick works until the clock says 12 ms have passed, then leaves the rest to the next.
    void aTickWorksTwelveMilliseconds_data()
    {
        QTest::addColumn<int>("msPerChannel");
        QTest::addColumn<QList<int>>("perTick");  // channel rows after each tick
        QTest::newRow("free") << 0 << QList<int>{12};
        QTest::newRow("10 ms") << 10 << QList<int>{2, 4, 6, 8, 10, 12};
        QTest::newRow("5 ms") << 5 << QList<int>{3, 6, 9, 12};
        QTest::newRow("7 ms") << 7 << QList<int>{2, 4, 6, 8, 10, 12};
        QTest::newRow("40 ms") << 40 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    }
    void aTickWorksTwelveMilliseconds()
    {
        QFETCH(int, msPerChannel);
        QFETCH(QList<int>, perTick);
        TreeHarness h;
        h.dm.AddGroup(1, "Lobby");
        for (int i = 0; i < 12; ++i)
            h.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(100 + i, "SN", i, "C" + std::to_string(i)), 1, "Real");
        h.dm.OnChannelLookup([&] { h.clock.Advance(msPerChannel); });
        h.dm.NotifyLoad();
        h.Pump();
        QList<int> got;
        while (h.model.PendingTaskCount() > 0 && got.size() < 20) {
            h.Tick();
            got << h.model.rowCount(h.Group(1));
        }
        QCOMPARE(got, perTick);
    }

    // A tick announces its departments with one insertion and each department's new channels
    // with one more; idle ticks say nothing; working ticks are bracketed for the views.
    void aTickAnnouncesOneInsertionPerDepartmentAndIdleTicksAreSilent()
    {
        TreeHarness h;
        FillSmall(h.dm);
        h.dm.AddGroup(3, "Empty");
        QSignalSpy inserted(&h.model, &QAbstractItemModel::rowsInserted);
        QSignalSpy delay(&h.model, &GroupTreeModel::SignalDelayUpdate);
        h.dm.NotifyLoad();
        h.Pump();
        QCOMPARE(h.model.PendingTaskCount(), 8);
        QCOMPARE(delay.count(), 0);
        h.Tick();
        QCOMPARE(h.model.PendingTaskCount(), 0);
        QCOMPARE(inserted.count(), 3);
        QCOMPARE(inserted.at(0).at(0).value<QModelIndex>(), QModelIndex());
        QCOMPARE(inserted.at(0).at(1).toInt(), 2);
        QCOMPARE(inserted.at(0).at(2).toInt(), 4);
        QCOMPARE(inserted.at(1).at(0).value<QModelIndex>().data(RoleId).toLongLong(), 1);
        QCOMPARE(inserted.at(1).at(2).toInt(), 1);
        QCOMPARE(inserted.at(2).at(0).value<QModelIndex>().data(RoleId).toLongLong(), 2);
        QCOMPARE(inserted.at(2).at(2).toInt(), 2);
        QCOMPARE(delay.count(), 2);
        QCOMPARE(delay.at(0).at(0).toBool(), true);
        QCOMPARE(delay.at(1).at(0).toBool(), false);

        // Nothing pending and the statistics done: ten idle ticks emit nothing at all.
        QSignalSpy anything(&h.model, &GroupTreeModel::SignalViewCommon);
        for (int i = 0; i < 10; ++i) {
            h.clock.Advance(100);
            h.Tick();
        }
        QCOMPARE(delay.count(), 2);
        QCOMPARE(anything.count(), 0);
    }

    // A load's departments are announced a slice per tick; each slice takes its place among the
    // departments already shown (by name), and the channels follow their departments.
    void departmentsComeInSlicesInTheirPlace()
    {
        TreeHarness h;
        const int count = 2 * GroupTreeModel::kGroupsPerTick + 7;
        QStringList names;
        for (int i = 0; i < count; ++i) {
            // Arrival order is not name order: each slice lands between earlier ones.
            const std::string name = "Dept " + QString::number((i * 7919) % count).rightJustified(4, '0').toStdString();
            names << QString::fromStdString(name);
            h.dm.AddGroup(1000 + i, name);
            h.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(5000 + i, "SN" + std::to_string(i), 1, "Cam " + name),
                            1000 + i, "Real");
        }
        GroupTreeProxyModel tree(nullptr, GroupTree::kModeLive);
        tree.SetTreeModel(&h.model);
        h.dm.NotifyLoad();
        h.Pump();
        QList<int> perTick;  // departments shown after each tick
        while (h.model.PendingTaskCount() > 0 && perTick.size() < 20) {
            h.Tick();
            QStringList shown = TreeHarness::Names(tree);
            shown.removeAll("#0");
            shown.removeAll("#1");
            QStringList sorted = shown;
            std::sort(sorted.begin(), sorted.end());
            QCOMPARE(shown, sorted);
            perTick << shown.size();
        }
        const int slice = GroupTreeModel::kGroupsPerTick;
        QCOMPARE(perTick.mid(0, 3), QList<int>({slice, 2 * slice, count}));
        std::sort(names.begin(), names.end());
        QCOMPARE(TreeHarness::Names(tree), names + QStringList({"#1", "#0"}));
        for (int i = 0; i < count; ++i) {
            const QModelIndex department = TreeHarness::Find(tree, 1000 + i);
            QCOMPARE(TreeHarness::Names(tree, department),
                     QStringList({"Cam " + department.data(RoleName).toString()}));
        }
    }

    // After a pass at second T the next runs at the first tick of second T+2 or later; a pass
    // needs a change; it reports the red dot every time it runs.
    void statisticsRunAtMostEveryTwoSeconds()
    {
        TreeHarness h;
        FillSmall(h.dm);
        h.clock.SetNowMs(1000000000500);  // second 1000000000, half way
        QSignalSpy commands(&h.model, &GroupTreeModel::SignalViewCommon);
        h.Load();
        QCOMPARE(commands.count(), 1);  // the first pass needs no wait
        QCOMPARE(commands.at(0).at(0).toString(), QString("ViewCmd-AlarmModuleRedDot"));
        QCOMPARE(commands.at(0).at(1).toString(), QString("hide"));

        struct Step {
            qint64 advanceMs;
            bool change;
            int passes;
        };
        const Step steps[] = {
            {0, true, 1},     // second T: no
            {500, false, 1},  // second T+1 (1000000001.0): the change waits
            {100, true, 1},   // T+1: changed but too soon
            {900, false, 2},  // T+2: the change waiting since T+1 is served
            {2000, false, 2}, // T+4: nothing changed, nothing runs
        };
        for (const Step& step : steps) {
            h.clock.Advance(step.advanceMs);
            if (step.change) {
                h.dm.NotifyOnline(12, true);
                h.Pump();
            }
            h.Tick();
            QCOMPARE(commands.count(), step.passes);
        }
    }

    void departmentCountersFollowTheRights()
    {
        TreeHarness h;
        h.dm.AddGroup(1, "Lobby", "/Head/Lobby");
        // Three channels, two online; the one holding "Real" is online; one unread alarm
        // without the alarm right.
        h.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(1, "S", 1, "a"), 1, "Real,RecordReplay");
        h.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(2, "S", 2, "b"), 1, "RecordReplay");
        h.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(3, "S", 3, "c", false), 1, "Alarm");
        h.dm.EditChannel(2, [](ChannelInfo_t& c) { c.bAlarmNew = true; });
        h.readStates[{"S", 2}] = {false, 0};
        QSignalSpy commands(&h.model, &GroupTreeModel::SignalViewCommon);
        h.Load();
        const QModelIndex lobby = h.Group(1);
        const std::pair<int, int> expected[] = {
            {RoleOnline, 2},    {RoleCount, 3},          {RoleOnlineReal, 1},        {RoleCountReal, 1},
            {RoleOnlineRecordReplay, 2}, {RoleCountRecordReplay, 2}, {RoleOnlineAlarm, 0}, {RoleCountAlarm, 1},
            {RoleNewAlarm, 0},
        };
        for (const auto& e : expected)
            QVERIFY2(lobby.data(e.first).toInt() == e.second, qPrintable(QString::number(e.first)));
        QCOMPARE(lobby.data(Qt::ToolTipRole).toString(), QString("/Head/Lobby"));
        QCOMPARE(h.Channel(1, 2).data(RoleNewAlarm).toInt(), 1);
        QCOMPARE(commands.last().at(1).toString(), QString("hide"));

        // An unread alarm on the channel with the alarm right lights the dot.
        h.dm.NotifyAlarm(3, true, 1700000100);
        h.Pump();
        h.clock.Advance(2000);
        h.Tick();
        QCOMPARE(lobby.data(RoleNewAlarm).toInt(), 1);
        QCOMPARE(commands.last().at(1).toString(), QString("show"));
    }

    // One channel in two departments: every state change reaches both rows.
    void stateChangesReachEveryRowOfAChannel_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("dirty");
        QTest::newRow("offline") << "offline" << int(RoleOnline) << QVariant(0) << true;
        QTest::newRow("offline by right") << "offline" << int(RoleOnlineReal) << QVariant(0) << true;
        QTest::newRow("playing") << "play" << int(RolePlaying) << QVariant(1) << false;
        QTest::newRow("alarm") << "alarm" << int(RoleNewAlarm) << QVariant(1) << true;
        QTest::newRow("alarm time") << "alarm" << int(RoleLastAlarmTime) << QVariant(1700000200) << true;
        QTest::newRow("alarm time 0 keeps the time") << "alarm0" << int(RoleLastAlarmTime) << QVariant(1600000000)
                                                     << true;
    }
    void stateChangesReachEveryRowOfAChannel()
    {
        QFETCH(QString, change);
        QFETCH(int, role);
        QFETCH(QVariant, value);
        QFETCH(bool, dirty);
        TreeHarness h;
        FillSmall(h.dm);
        h.dm.EditChannel(11, [](ChannelInfo_t& c) { c.iLastAlarmTime = 1600000000; });
        h.dm.PutChannel(h.dm.Channel(11), 2, "Real,Alarm");
        h.Load();
        h.Tick();
        QVERIFY(!h.model.IsStatisticsDirty());
        QSignalSpy changes(&h.model, &QAbstractItemModel::dataChanged);
        if (change == "offline")
            h.dm.NotifyOnline(11, false);
        else if (change == "play")
            h.dm.NotifyPlay(11, true);
        else
            h.dm.NotifyAlarm(11, true, change == "alarm" ? 1700000200 : 0);
        h.Pump();
        QCOMPARE(changes.count(), 2);
        for (qint64 group : {1, 2})
            QCOMPARE(h.Channel(group, 11).data(role).toString(), value.toString());
        QCOMPARE(h.model.IsStatisticsDirty(), dirty);
    }

    // Read states come from one query of the store per load; the device manager is told only
    // where that changes its record, and the answer sets the rows.
    void readStatesArePreloadedOncePerLoad()
    {
        TreeHarness h;
        FillSmall(h.dm);
        h.dm.EditChannel(22, [](ChannelInfo_t& c) {
            c.bAlarmNew = true;
            c.iLastAlarmTime = 1700000400;
        });
        h.readStates[{"SN-A", 1}] = {false, 1700000300};  // stored unread: told
        h.readStates[{"SN-A", 2}] = {true, 0};            // stored read, as the record: not told
        h.readStates[{"SN-B", 2}] = {false, 1700000400};  // unread, as the record: not told
        h.Load();
        QCOMPARE(h.readStateQueries, 1);
        const std::vector<FakeCall> calls = h.dm.Core().Calls("ModifyAlarmNew");
        QCOMPARE(calls.size(), static_cast<size_t>(1));
        QCOMPARE(QString::fromStdString(calls[0].args), QString("11|true|1700000300"));
        QCOMPARE(h.Channel(1, 11).data(RoleNewAlarm).toInt(), 1);
        QCOMPARE(h.Channel(1, 11).data(RoleLastAlarmTime).toLongLong(), 1700000300);
        QCOMPARE(h.Channel(2, 22).data(RoleNewAlarm).toInt(), 1);
        QCOMPARE(h.Channel(1, 12).data(RoleNewAlarm).toInt(), 0);

        // The next load asks the store again.
        h.Load();
        QCOMPARE(h.readStateQueries, 2);
    }

    // Without a source of its own the model asks the application object's unread store.
    void readStatesComeFromTheUnreadStore()
    {
        QTemporaryDir dir;
        DBUnreadMessage store(dir.path());
        QVERIFY(!store.InsertChannelReadState("SN-B", 3));
        theClientApp.m_pUnreadMessageDB = &store;
        {
            TreeHarness h(false);
            FillSmall(h.dm);
            h.Load();
            const std::vector<FakeCall> calls = h.dm.Core().Calls("ModifyAlarmNew");
            QCOMPARE(calls.size(), static_cast<size_t>(1));
            QVERIFY(QString::fromStdString(calls[0].args).startsWith("23|true|"));
            QCOMPARE(h.Channel(2, 23).data(RoleNewAlarm).toInt(), 1);
        }
        theClientApp.m_pUnreadMessageDB = nullptr;
    }

    // The decision itself: the flag differs, or a stored time the record lacks.
    void readStateChangesTheRecord_data()
    {
        QTest::addColumn<bool>("read");
        QTest::addColumn<qint64>("storedTime");
        QTest::addColumn<bool>("recordNew");
        QTest::addColumn<qint64>("recordTime");
        QTest::addColumn<bool>("changes");
        QTest::newRow("read, no row") << true << qint64(0) << false << qint64(0) << false;
        QTest::newRow("read, record new") << true << qint64(0) << true << qint64(5) << true;
        QTest::newRow("unread") << false << qint64(9) << false << qint64(0) << true;
        QTest::newRow("unread, same") << false << qint64(9) << true << qint64(9) << false;
        QTest::newRow("unread, other time") << false << qint64(9) << true << qint64(8) << true;
        QTest::newRow("read with a time the record lacks") << true << qint64(9) << false << qint64(0) << true;
    }
    void readStateChangesTheRecord()
    {
        QFETCH(bool, read);
        QFETCH(qint64, storedTime);
        QFETCH(bool, recordNew);
        QFETCH(qint64, recordTime);
        QFETCH(bool, changes);
        QCOMPARE(GroupTreeReadStates::ChangesRecord(read, storedTime, recordNew, recordTime), changes);
    }

    // The bus thread's notifications reach the GUI thread through the inbox in the order they
    // were posted, whatever the two threads' timing; the poster is told to wake the taker exactly
    // once for each batch the taker then finds.
    void notificationsCrossInOrderWithOneWakeUpPerBatch()
    {
        GroupTreeInbox inbox;
        QVERIFY(inbox.Take().empty());
        QVERIFY(inbox.Post({GroupTreeNotification::kClear}));
        QVERIFY(!inbox.Post({GroupTreeNotification::kInsertChannel, 11, 1}));
        QVERIFY(!inbox.Post({GroupTreeNotification::kAlarmRead, 11, -1, 1700000000, true}));
        const std::vector<GroupTreeNotification> first = inbox.Take();
        QCOMPARE(first.size(), size_t(3));
        QCOMPARE(first[0].kind, GroupTreeNotification::kClear);
        QCOMPARE(first[1].kind, GroupTreeNotification::kInsertChannel);
        QCOMPARE(first[1].iGroupUID, int64_t(1));
        QCOMPARE(first[2].iTime, int64_t(1700000000));
        QVERIFY(first[2].bFlag);
        QVERIFY(inbox.Take().empty());
        QVERIFY(inbox.Post({GroupTreeNotification::kRemoveGroup, 5}));
        QCOMPARE(inbox.Take().size(), size_t(1));

        constexpr int64_t kCount = 200000;
        std::atomic<int> wakes{0};
        std::atomic<bool> done{false};
        std::thread poster([&] {
            for (int64_t i = 0; i < kCount; ++i) {
                if (inbox.Post({GroupTreeNotification::kInsertChannel, i, i % 7}))
                    ++wakes;
            }
            done = true;
        });
        std::vector<int64_t> seen;
        seen.reserve(kCount);
        int batches = 0;
        for (bool last = false; !last;) {
            last = done.load();  // a take after the poster ended finds the rest
            const std::vector<GroupTreeNotification> batch = inbox.Take();
            batches += batch.empty() ? 0 : 1;
            for (const GroupTreeNotification& n : batch)
                seen.push_back(n.iId);
        }
        poster.join();
        QCOMPARE(static_cast<int64_t>(seen.size()), kCount);
        for (int64_t i = 0; i < kCount; ++i) {
            if (seen[static_cast<size_t>(i)] != i)
                QFAIL(qPrintable(QStringLiteral("notification %1 came as %2").arg(i).arg(seen[static_cast<size_t>(i)])));
        }
        QCOMPARE(wakes.load(), batches);
    }

    // Clearing drops pending work and every record, unplaced ones included (the sanitizer
    // sees no leak), and keeps the red-dot state until the next pass.
    void clearEmptiesTheModel()
    {
        TreeHarness h;
        FillSmall(h.dm);
        h.Load();
        h.dm.AddGroup(42, "Never announced");
        h.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(99, "SN-Z", 1, "Nowhere"), 42, "Real");
        h.dm.NotifyChannelAdd(42, 99);  // its department has no row: unplaced
        h.Settle();
        h.clock.Advance(2000);
        h.Tick();
        QVERIFY(!h.model.IsStatisticsDirty());
        h.dm.NotifyGroupAdd(1);
        h.dm.NotifyChannelAdd(2, 21);
        h.Pump();
        QCOMPARE(h.model.PendingTaskCount(), 2);
        QSignalSpy commands(&h.model, &GroupTreeModel::SignalViewCommon);
        QSignalSpy reset(&h.model, &QAbstractItemModel::modelReset);
        h.model.Clear();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(h.model.PendingTaskCount(), 0);
        QCOMPARE(TreeHarness::Names(h.model), QStringList({"#0", "#1"}));
        h.clock.Advance(5000);
        h.Tick();
        QCOMPARE(commands.count(), 0);
        // Updates for channels that no longer have rows are harmless.
        h.dm.NotifyOnline(99, false);
        h.dm.NotifyOnline(11, false);
        h.Pump();
        QCOMPARE(h.model.rowCount(), 2);
    }

    // A channel whose department has no row is kept out of sight and out of the counters, and
    // stays so when the department arrives later.
    void aChannelWithoutItsDepartmentIsUnplaced()
    {
        TreeHarness h;
        FillSmall(h.dm);
        h.dm.NotifyClear();
        h.dm.NotifyChannelAdd(1, 11);
        h.dm.NotifyGroupAdd(1);
        h.dm.NotifyChannelAdd(1, 12);
        h.Settle();
        h.dm.NotifyOnline(11, false);
        h.Pump();
        h.clock.Advance(2000);
        h.Tick();
        QCOMPARE(TreeHarness::Names(h.model, h.Group(1)), QStringList({"Desk"}));
        QCOMPARE(h.Group(1).data(RoleCount).toInt(), 1);
    }

    void removingAndRenamingDepartments()
    {
        TreeHarness h;
        FillSmall(h.dm);
        h.dm.AddGroup(3, "Dock");
        h.Load();
        // Removing drops the row and the first pending insert of that department only.
        h.dm.NotifyGroupAdd(3);
        h.dm.NotifyGroupAdd(3);
        h.Pump();
        h.model.OnRemoveGroup(3);
        QCOMPARE(h.model.PendingTaskCount(), 1);
        QCOMPARE(TreeHarness::Names(h.model), QStringList({"#0", "#1", "Lobby", "Store"}));
        h.model.OnRemoveGroup(1);
        QCOMPARE(TreeHarness::Names(h.model), QStringList({"#0", "#1", "Store"}));
        h.dm.NotifyOnline(11, false);  // its rows went with the department
        h.Pump();

        // Renaming shows the counts until the next statistics pass.
        h.dm.AddGroup(2, "Warehouse");
        h.model.OnModifyGroup(2);
        QCOMPARE(h.Group(2).data(Qt::DisplayRole).toString(), QString("Warehouse  (2/3)"));
        QCOMPARE(h.Group(2).data(RoleName).toString(), QString("Warehouse"));
        h.dm.NotifyOnline(21, false);
        h.Pump();
        h.clock.Advance(2000);
        h.Tick();
        QCOMPARE(h.Group(2).data(Qt::DisplayRole).toString(), QString("Warehouse"));
        QCOMPARE(h.Group(2).data(Qt::ToolTipRole).toString(), QString("/Warehouse"));
    }

    void aTaskWithoutItsRecordIsDropped()
    {
        TreeHarness h;
        FillSmall(h.dm);
        h.dm.NotifyClear();
        h.dm.NotifyGroupAdd(1);
        h.dm.NotifyGroupAdd(8);          // no such department
        h.dm.NotifyChannelAdd(1, 404);   // no such channel
        h.dm.NotifyChannelAdd(8, 11);    // no such department
        h.dm.NotifyChannelAdd(1, 12);
        h.Settle();
        QCOMPARE(TreeHarness::Names(h.model), QStringList({"#0", "#1", "Lobby"}));
        QCOMPARE(TreeHarness::Names(h.model, h.Group(1)), QStringList({"Desk"}));
    }

    // The editor's write goes through a proxy and returns (it once locked against itself);
    // only the edit role is taken.
    void setDataThroughAProxyTakesTheEditName()
    {
        TreeHarness h;
        FillSmall(h.dm);
        h.Load();
        GroupTreeProxyModel proxy(nullptr, 0);
        proxy.SetTreeModel(&h.model);
        const QModelIndex lobby = proxy.mapFromSource(h.Group(1));
        const QModelIndex entrance = proxy.mapFromSource(h.Channel(1, 11));
        QVERIFY(entrance.isValid());
        QSignalSpy changes(&h.model, &QAbstractItemModel::dataChanged);
        QVERIFY(proxy.setData(entrance, QString("Front"), RoleEditName));
        QCOMPARE(entrance.data(RoleEditName).toString(), QString("Front"));
        QCOMPARE(changes.count(), 1);
        QVERIFY(proxy.setData(lobby, QString("Hall"), RoleEditName));
        QCOMPARE(lobby.data(RoleEditName).toString(), QString("Hall"));
        QVERIFY(!proxy.setData(entrance, QString("x"), RoleName));
        QCOMPARE(entrance.data(RoleName).toString(), QString("Entrance"));
    }
};

QTEST_GUILESS_MAIN(GroupTreeModelTest)
#include "GroupTreeModelTest.moc"
