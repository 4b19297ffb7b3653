// The device tree over the real logic library and devcloud's generated organisation of 100,000
// channels in 2,000 departments: every channel once, in its own department, and every
// department with as many channels as devcloud gives it. No time is asserted.
#include <QTest>
#include <set>

#include "CloudSession.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeModel.h"
#include "DeviceManager/IDeviceManager.h"
#include "vtl/DPrintLog.h"

namespace {

constexpr int kChannels = 100000;
constexpr int kDepartments = 2000;
constexpr int kPerDevice = 4;  // devcloud's generator: four channels per device

// The department index of a generated id such as "gd000123" or "gc000004567" (-1 otherwise).
int Number(const std::string& id, const char* prefix)
{
    if (id.rfind(prefix, 0) != 0 || id.size() <= 2)
        return -1;
    return std::stoi(id.substr(2));
}

}  // namespace

class DeviceTreeLargeCloudTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theGeneratedOrganisation()
    {
        vtl::DPrintLog::instance()->SetLevel(4);
        CloudSession::Options options;
        options.devcloudArgs = {"--generate-channels", std::to_string(kChannels), "--generate-depts",
                                std::to_string(kDepartments), "--https-port", "-1"};
        options.corpId = "corp-generated";
        options.pushParam.clear();
        CloudSession session(options);
        std::string error;
        QVERIFY2(session.Start(&error), error.c_str());

        GroupTreeModel model(session.Device());
        QCOMPARE(session.ResultOf(session.ChangeCorp(true)), 0);
        const auto placed = [&model] {
            int count = 0;
            for (int row = 0; row < model.rowCount(); ++row)
                count += model.rowCount(model.index(row, 0));
            return count;
        };
        QTRY_VERIFY_WITH_TIMEOUT(placed() == kChannels && model.PendingTaskCount() == 0, 600000);

        // The devices of department k are k, k + 2000, ... below 25,000.
        const int devices = kChannels / kPerDevice;
        std::set<int64_t> seen;
        int departments = 0;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex department = model.index(row, 0);
            if (department.data(RoleNodeType).toInt() != NodeGroup)
                continue;
            ++departments;
            ZRLogic::GroupInfo_t group;
            QCOMPARE(session.Device()->GetGroupInfo(department.data(RoleId).toLongLong(), &group), 0);
            const int k = Number(group.strDeptId, "gd");
            QVERIFY2(k >= 0 && k < kDepartments, group.strDeptId.c_str());
            const int expected = kPerDevice * ((devices - k + kDepartments - 1) / kDepartments);
            QCOMPARE(model.rowCount(department), expected);
            for (int c = 0; c < model.rowCount(department); ++c) {
                const int64_t id = model.index(c, 0, department).data(RoleId).toLongLong();
                QVERIFY2(seen.insert(id).second, "a channel shows twice");
                ZRLogic::ChannelInfo_t channel;
                QCOMPARE(session.Device()->GetChannelInfo(id, &channel), 0);
                const int index = Number(channel.strId, "gc");
                QVERIFY2(index >= 0 && (index / kPerDevice) % kDepartments == k, channel.strId.c_str());
            }
        }
        QCOMPARE(departments, kDepartments);
        QCOMPARE(static_cast<int>(seen.size()), kChannels);
    }
};

QTEST_GUILESS_MAIN(DeviceTreeLargeCloudTest)
#include "DeviceTreeLargeCloudTest.moc"
