// The SOS dialog on the real logic library against devcloud: after the demo organisation has
// loaded, the live-view action opens the alarm's linked channels with the unique ids the
// library gave the fixture's channels, and a channel the organisation lacks opens nothing.
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "DevCloudConnect.h"
#include <DevCloudFixture.h>

#include "ClientAppReset.h"
#include "Common/SosAlarmDlg.h"
#include "KitTestSupport.h"
#include "ZRLogicInterface.h"

namespace {

// Records what the managers report, on their bus thread; the test waits on it.
class Recorder : public ZRLogic::IZRLogicObserver {
public:
    virtual ~Recorder() = default;
    struct Seen {
        int type;
        int seq;
        int result;
    };

    int OnLogicEvent(ZRLogic::ZRLogicEvent* e) override { return Add(e); }
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* e) override { return Add(e); }

    // The result of the response to `seq`, or -100 when none came within the limit.
    int ResultOf(int seq)
    {
        // -100 stands for "no answer yet": a response that itself carried -100 would keep the wait
        // going until the limit.
        int result = -100;
        Wait([&] {
            // Runs with the mutex held, over the events seen so far. Channel-add notifications are
            // left out, so one that carries the same sequence number is not taken for the
            // response. Without a break, the last match wins.
            for (const Seen& s : m_seen)
                if (s.seq == seq && s.type != ZRLogic::DeviceManagerNotifyChannelAddEvent::kTypeId)
                    result = s.result;
            return result != -100;
        });
        return result;
    }
    bool WaitChannels(int count)
    {
        return Wait([&] {
            // Counted afresh on each wake, so channels reported before this call count too, and
            // more than `count` also passes.
            int added = 0;
            for (const Seen& s : m_seen)
                added += s.type == ZRLogic::DeviceManagerNotifyChannelAddEvent::kTypeId ? 1 : 0;
            return added >= count;
        });
    }

private:
    int Add(ZRLogic::ZRLogicEvent* e)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copies the three numbers, so nothing here depends on the event object after the callback
        // returns.
        m_seen.push_back(Seen{e->iType, e->iSeq, e->iResult});
        m_changed.notify_all();
        return 0;
    }
    // Checks `done` before sleeping, so an event recorded before the wait began is still found.
    // Returns what `done` says when the 60 seconds run out. `done` runs under the mutex and must
    // not lock it again.
    bool Wait(const std::function<bool()>& done)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), done);
    }

    // Guards m_seen, which the bus thread fills while the test thread reads it.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Seen> m_seen;
};

// The cast is unchecked: `Manager` must be the interface that belongs to `id`.
template <class Manager>
Manager* Module(int id)
{
    // The library's objects are reached through const pointers, as the program does.
    return static_cast<Manager*>(const_cast<ZRLogic::IZRLogic*>(ZRLogic::ZRLogic::Instance()->GetLogicMdl(id)));
}

}  // namespace

class SosOnRealLogicTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensTheLinkedChannelsOfTheDemoOrganisation()
    {
        kit_test::SkinSandbox sandbox;
        QTemporaryDir folder;
        devcloudtest::DevCloudFixture cloud;
        QVERIFY2(cloud.Started(), cloud.StartError().c_str());

        const ZRLogic::ZRLogic* logic = ZRLogic::ZRLogic::Instance();
        ZRLogic::LogicParam_t param;
        param.strPublicDir = folder.path().toStdString();
        param.iLogLevel = 4;
        QCOMPARE(logic->Init(param), 0);
        auto* user = Module<ZRLogic::IUserManager>(ZRLogic::MODULE_USER);
        auto* devices = Module<ZRLogic::IDeviceManager>(ZRLogic::MODULE_DEVICE);
        QVERIFY(user && devices);
        Recorder recorder;
        // Registered before the first request, so that no response can arrive unrecorded.
        user->AddObserver(&recorder);
        devices->AddObserver(&recorder);

        ZRLogic::ConnectParam_t connect = devcloudtest::ConnectParam(cloud, "02:00:00:00:00:19");
        // Each request returns its sequence number, and ResultOf blocks until the matching
        // response, so connect, login and organisation change run strictly one after another.
        QCOMPARE(recorder.ResultOf(user->Connect(&connect)), 0);
        QCOMPARE(recorder.ResultOf(user->LoginAccount("", cloud.DemoAccount().c_str(), cloud.DemoPassword().c_str())), 0);
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("user"))));
        logic->SetCurUserDataDir(folder.filePath(QStringLiteral("user")).toStdString());
        QCOMPARE(recorder.ResultOf(devices->ChangeCorp("corp-demo", false)), 0);
        QVERIFY(recorder.WaitChannels(6));  // the demo organisation's six channels

        theClientApp.m_pDeviceManager = devices;
        {
            // This scope destroys the dialog and the window before the library is shut down below.
            kit_test::KitMainWindow main;
            SosAlarmDlg dialog;
            MessageInfo_t alarm;
            alarm.strDeviceId = QStringLiteral("DEMO00000002");
            alarm.strChannelName = QStringLiteral("Store aisle");
            alarm.iRecvTime = QDateTime::currentSecsSinceEpoch();
            alarm.vecRelated.resize(1);
            // The order matters: the plays are checked by index, so link 0 (device DEMO00000002,
            // channel "3") must become play 0 in window 0.
            alarm.vecLinkChannels = {{0, "DEMO00000002", "3"}, {0, "DEMO00000001", "1"},
                                     {0, "SHOP00000001", "1"},  // another organisation's
                                     {0, "DEMO00000009", "1"}};
            dialog.AddSosAlarm(alarm);
            dialog.findChild<QPushButton*>(QStringLiteral("btnReal"))->click();

            // The two links that can't be resolved still count as plays, with a uid of -1, so the
            // others keep their window positions.
            QCOMPARE(main.plays.size(), 4);
            // Looks the uid up in the library again instead of expecting a fixed value. A failed
            // check returns from this lambda only, so the checks after it still run.
            const auto check = [&](int i, const char* device, int number) {
                const kit_test::KitMainWindow::Play& play = main.plays[i];
                QCOMPARE(play.window, i);
                QVERIFY(play.selectNext);
                QVERIFY(play.uid >= 0);
                ZRLogic::ChannelInfo_t info;
                QCOMPARE(devices->GetChannelInfo(play.uid, &info), 0);
                QCOMPARE(info.strDeviceId, std::string(device));
                QCOMPARE(info.iChannelId, number);
            };
            check(0, "DEMO00000002", 3);
            check(1, "DEMO00000001", 1);
            QCOMPARE(main.plays[2].uid, int64_t(-1));
            QCOMPARE(main.plays[3].uid, int64_t(-1));
            QVERIFY(dialog.isHidden());
        }
        ResetClientApp();
        // The recorder is a local object, so it is detached from both managers while they still
        // exist, before UnInit and UnInstance.
        user->RemoveObserver(&recorder);
        devices->RemoveObserver(&recorder);
        logic->UnInit();
        ZRLogic::ZRLogic::UnInstance();
    }
};

QTEST_MAIN(SosOnRealLogicTest)
#include "SosOnRealLogicTest.moc"
