// Fault drill: the push broker restarts while the program is signed in. The whole program over
// the real logic library, signed in to devcloud with its MQTT broker, offscreen: an alarm pops
// up; the broker goes down and comes back on the same port; the program's push client comes
// back by itself, and an alarm pushed after the restart pops up with its channel's name.
#include <QElapsedTimer>
#include <QTest>
#include <memory>
#include <string>

#include "CloudPushes.h"
#include "CloudWithBroker.h"
#include "Common/Notify/MessageNotification.h"
#include "DevCloudFixture.h"
#include "SignedInProgram.h"

using drill::kWaitMs;

class BrokerRestartDrillTest : public QObject {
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

    void anAlarmPopsUpBeforeTheRestart() { VerifyPopsUp("c-0002", QStringLiteral("Aisle 1")); }

    void anAlarmPushedAfterTheBrokerRestartPopsUp()
    {
        std::string error;
        QVERIFY2(m_drill.pushed->Broker().Restart(&error), error.c_str());
        VerifyPopsUp("c-0001", QStringLiteral("Lobby entrance"));
        // Nothing asked the person anything, and the program is still signed in.
        QVERIFY(!theClientApp.m_bRestart);
        QVERIFY(m_drill.program->Exits().isEmpty());
        QVERIFY(m_drill.program->Window()->isVisible());
    }

private:
    // Pushes an alarm of the channel and waits until it pops up with the channel's name. After a
    // restart devcloud's publisher and the program's push client each come back on their own
    // back-off: an alarm published while the program is not yet subscribed again reaches nobody
    // (the broker keeps nothing), so until one pops up a new one is pushed every few seconds.
    void VerifyPopsUp(const std::string& channel, const QString& channelName)
    {
        int64_t alarmId = -1;
        auto poppedUp = [&] { return m_popup->isVisible() && m_popup->CurrentMessage().iMsgId == alarmId; };
        QElapsedTimer waited;
        waited.start();
        while (!poppedUp() && waited.elapsed() < kWaitMs) {
            const int64_t pushed = drill::PushAlarm(*m_drill.cloud, channel, m_drill.cloud->DemoAccount());
            if (pushed > 0)
                alarmId = pushed;
            (void)QTest::qWaitFor(poppedUp, kRepushMs);  // not up yet: push another
        }
        QVERIFY(poppedUp());
        QCOMPARE(m_popup->CurrentMessage().strChannelName, channelName);
    }

    static constexpr int kRepushMs = 5000;

    drill::ProgramWithBroker m_drill;
    MessageNotification* m_popup = nullptr;
};

QTEST_MAIN(BrokerRestartDrillTest)
#include "BrokerRestartDrillTest.moc"
