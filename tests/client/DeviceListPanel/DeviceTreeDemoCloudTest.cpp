// The device tree over the real logic library signed in to devcloud as the demo account: the
// demo organisation loads into the one model, the live, playback and alarm trees list what
// their rights allow with the live counters, and an "offline" push for a channel turns its row
// offline and its department's count down after the next statistics pass.
#include <QElapsedTimer>
#include <QTest>
#include <set>

#include "CloudSession.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeModel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeProxyModel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeRules.h"
#include "TreeHarness.h"

namespace {

// Channel names of a tree in tree order, departments flattened.
QStringList Channels(const QAbstractItemModel& tree)
{
    QStringList names;
    for (int row = 0; row < tree.rowCount(); ++row)
        names << TreeHarness::Names(tree, tree.index(row, 0));
    return names;
}

int PlacedChannels(const QAbstractItemModel& model)
{
    int count = 0;
    for (int row = 0; row < model.rowCount(); ++row)
        count += model.rowCount(model.index(row, 0));
    return count;
}

QModelIndex Department(const QAbstractItemModel& tree, const QString& name)
{
    for (int row = 0; row < tree.rowCount(); ++row) {
        if (tree.index(row, 0).data(RoleName).toString() == name)
            return tree.index(row, 0);
    }
    return QModelIndex();
}

QString Counts(const QModelIndex& department, int mode)
{
    const int online = department.data(GroupTreeRules::OnlineRoleOfMode(mode)).toInt();
    const int count = department.data(GroupTreeRules::CountRoleOfMode(mode)).toInt();
    return QStringLiteral("%1/%2").arg(online).arg(count);
}

}  // namespace

class DeviceTreeDemoCloudTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theDemoOrganisationInThreeTrees()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        CloudSession::Options options;
        options.broker = true;
        CloudSession session(options);
        std::string error;
        QVERIFY2(session.Start(&error), error.c_str());

        GroupTreeModel model(session.Device());
        GroupTreeProxyModel live(nullptr, GroupTree::kModeLive);
        GroupTreeProxyModel playback(nullptr, GroupTree::kModePlayback);
        GroupTreeProxyModel alarm(nullptr, GroupTree::kModeAlarm);
        for (GroupTreeProxyModel* tree : {&live, &playback, &alarm})
            tree->SetTreeModel(&model);

        QCOMPARE(session.ResultOf(session.ChangeCorp(false)), 0);
        QTRY_VERIFY_WITH_TIMEOUT(PlacedChannels(model) == 7 && model.PendingTaskCount() == 0 &&
                                     !model.IsStatisticsDirty(),
                                 60000);

        QCOMPARE(TreeHarness::Names(live), QStringList({"Head office", "Loading dock", "Lobby", "Warehouse", "#1", "#0"}));
        const std::pair<const char*, const char*> liveCounts[] = {
            {"Head office", "0/0"}, {"Lobby", "2/2"}, {"Warehouse", "3/4"}, {"Loading dock", "0/1"}};
        for (const auto& expected : liveCounts)
            QCOMPARE(Counts(Department(live, expected.first), GroupTree::kModeLive), QString(expected.second));
        QCOMPARE(Channels(live), QStringList({"Dock gate", "Lobby entrance", "Reception desk", "Aisle 1", "Aisle 2",
                                              "Aisle 3", "Back door"}));
        const QModelIndex aisle3 = live.index(2, 0, Department(live, "Warehouse"));
        QCOMPARE(aisle3.data(RoleName).toString(), QString("Aisle 3"));
        QCOMPARE(aisle3.data(RoleOnline).toInt(), 0);
        QCOMPARE(Channels(playback),
                 QStringList({"Lobby entrance", "Reception desk", "Aisle 1", "Aisle 2", "Back door"}));
        const QStringList alarmed = Channels(alarm);
        QCOMPARE(std::set<QString>(alarmed.begin(), alarmed.end()),
                 std::set<QString>({"Lobby entrance", "Reception desk", "Aisle 1", "Aisle 2", "Dock gate"}));

        // An "offline" push for the lobby camera's channel, sent again until the push client
        // is listening: the row goes offline, the department's count follows.
        const QModelIndex entrance = live.index(0, 0, Department(live, "Lobby"));
        QCOMPARE(entrance.data(RoleName).toString(), QString("Lobby entrance"));
        const auto offline = [&entrance] { return entrance.data(RoleOnline).toInt() == 0; };
        QElapsedTimer pushing;  // a loaded machine may take minutes to bring the push client up
        pushing.start();
        for (int attempt = 0; !offline() && pushing.elapsed() < 180000; ++attempt) {
            QVERIFY(session.Push("\"msgType\":\"offline\",\"msgId\":" + std::to_string(9100 + attempt) +
                                 ",\"msgTime\":1700000002,\"msgTitle\":\"\",\"msgBody\":\"\",\"msgDeviceId\":\"DEMO00000001\",\"msgChannelId\":1"));
            (void)QTest::qWaitFor(offline, 2000);
        }
        QVERIFY(offline());
        QTRY_COMPARE_WITH_TIMEOUT(Counts(Department(live, "Lobby"), GroupTree::kModeLive), QString("1/2"), 60000);
    }
};

QTEST_GUILESS_MAIN(DeviceTreeDemoCloudTest)
#include "DeviceTreeDemoCloudTest.moc"
