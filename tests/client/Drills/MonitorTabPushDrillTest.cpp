// Fault drill: the monitor's tab is opened twice and closed, then the push broker restarts. The
// whole program over the real logic library, signed in to devcloud with its MQTT broker,
// offscreen: the Monitor tile is clicked, and clicked again while its tab is open; the monitor
// app is then subscribed at the cloud. The person closes the tab: the cloud holds no
// subscription of the app any more. The broker goes down and comes back; the program's push
// client comes back by itself (an alarm pushed to the account pops up) and registers its
// subscriptions again, but not the closed tab's app: the cloud still holds none of it, so a
// push to that app reaches nobody and nothing pops up for it.
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "CloudPushes.h"
#include "CloudWithBroker.h"
#include "Common/Notify/MessageNotification.h"
#include "DevCloudFixture.h"
#include "SignedInProgram.h"
#include "vtl/JsonText.h"

using drill::kWaitMs;

namespace {

// The push parameters devcloud holds for the account's subscriptions of the monitor app
// ("1:" and the organisation's push parameter).
std::vector<std::string> MonitorAppSubscriptions(devcloudtest::DevCloudFixture& cloud)
{
    std::vector<std::string> found;
    std::string answer;
    if (cloud.Control("GET", "/_control/push/subscriptions", "", &answer) != 200)
        return {"(the subscriptions could not be read)"};
    vtl::Json::Value v;
    if (!vtl::JsonText::Read(answer, &v, vtl::JsonReadOptions::Strict(100)))
        return {"(the subscriptions did not parse)"};
    for (const auto& s : v["subscriptions"]) {
        const std::string param = s["pushParam"].asString();
        if (s["account"].asString() == cloud.DemoAccount() && param.compare(0, 2, "1:") == 0)
            found.push_back(param);
    }
    return found;
}

}  // namespace

class MonitorTabPushDrillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        const QString failed = m_drill.Start();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        m_popup = dynamic_cast<MessageNotification*>(theClientApp.m_pMessageNotification);
        QVERIFY(m_popup);
    }

    void cleanupTestCase()
    {
        QCOMPARE(m_drill.UnexpectedPrompts(), QStringList());
        m_drill.End();
    }

    void theMonitorTileTwiceSubscribesItsApp()
    {
        QVERIFY(m_drill.program->OpenMonitor());
        // Read once: the parameter taken is the one the wait saw.
        std::vector<std::string> subscribed;
        QVERIFY2(QTest::qWaitFor([&] { return (subscribed = MonitorAppSubscriptions(*m_drill.cloud)).size() == 1; },
                                 kWaitMs),
                 qPrintable(QString::number(subscribed.size()) + " subscriptions"));
        m_param = subscribed.front();
        // The tab is open: the tile only brings it forward.
        QVERIFY(m_drill.program->OpenMonitor());
        QCOMPARE(m_drill.program->Window()->TabBar()->count(), 2);
    }

    void closingTheTabEndsTheSubscription()
    {
        QTabBar* tabs = m_drill.program->Window()->TabBar();
        auto* close = qobject_cast<QPushButton*>(tabs->tabButton(1, QTabBar::RightSide));
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(tabs->count(), 1);
        QVERIFY(QTest::qWaitFor([&] { return MonitorAppSubscriptions(*m_drill.cloud).empty(); }, kWaitMs));
    }

    void afterTheBrokerRestartTheClosedAppStaysUnsubscribed()
    {
        std::string error;
        QVERIFY2(m_drill.pushed->Broker().Restart(&error), error.c_str());
        // Back online and registered again: an alarm to the account pops up. The manager
        // registers every subscription before it hands on a delivery that came after, so what
        // the cloud holds now is all that comes back.
        VerifyAccountAlarmPopsUp();
        QCOMPARE(MonitorAppSubscriptions(*m_drill.cloud), std::vector<std::string>());
        // A push to the closed tab's app reaches nobody: the cloud finds no subscriber for it.
        vtl::Json::Value body(vtl::Json::objectValue);
        body["pushParam"] = m_param;
        body["message"] = "[{\"content\":{\"alert\":{\"msgId\":777001,\"msgType\":\"system\",\"msgTime\":0,"
                          "\"msgTitle\":\"app\",\"msgBody\":\"\"}}}]";
        QCOMPARE(m_drill.cloud->Control("POST", "/_control/push", vtl::JsonText::WriteCompact(body)), 404);
        QVERIFY(!m_popup->isVisible() || m_popup->CurrentMessage().iMsgId != 777001);
        QCOMPARE(m_drill.program->Window()->TabBar()->count(), 1);
    }

private:
    // Pushes an alarm to the account until one pops up: devcloud's publisher and the program's
    // push client each come back on their own back-off, and an alarm published before the
    // client subscribed again reaches nobody.
    void VerifyAccountAlarmPopsUp()
    {
        int64_t alarmId = -1;
        auto poppedUp = [&] { return m_popup->isVisible() && m_popup->CurrentMessage().iMsgId == alarmId; };
        QElapsedTimer waited;
        waited.start();
        while (!poppedUp() && waited.elapsed() < kWaitMs) {
            const int64_t pushed = drill::PushAlarm(*m_drill.cloud, "c-0002", m_drill.cloud->DemoAccount());
            if (pushed > 0)
                alarmId = pushed;
            (void)QTest::qWaitFor(poppedUp, kRepushMs);
        }
        QVERIFY(poppedUp());
    }

    static constexpr int kRepushMs = 5000;

    drill::ProgramWithBroker m_drill;
    MessageNotification* m_popup = nullptr;
    std::string m_param;
};

QTEST_MAIN(MonitorTabPushDrillTest)
#include "MonitorTabPushDrillTest.moc"
