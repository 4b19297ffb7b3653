// Fault drill: the account is signed in elsewhere, and the cloud says so twice. The whole
// program over the real logic library, signed in to devcloud with its MQTT broker, offscreen:
// a "remoteLogin" push shows the notice "Current account is login on the other place, prepare
// to logout..." once; a second "remoteLogin" pushed while the notice is open shows nothing
// (an alarm pushed after it still pops up, so the second one was handled before it); after
// the notice the main window goes and the program leaves its event loop once, with its restart
// asked for (the restarted program shows the one sign-in window), and no sign-in window comes
// up in this process again.
#include <QLabel>
#include <QTest>
#include <memory>

#include "AlarmChannelLoaded.h"
#include "CloudPushes.h"
#include "CloudWithBroker.h"
#include "Common/ConfirmDlg.h"
#include "Common/Notify/MessageNotification.h"
#include "DevCloudFixture.h"
#include "SignedInProgram.h"

using drill::kWaitMs;

class RemoteLoginDrillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        const QString failed = m_drill.Start();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    void cleanupTestCase()
    {
        QCOMPARE(m_drill.UnexpectedPrompts(), QStringList());
        m_drill.End();
    }

    void aSecondRemoteLoginWhileTheNoticeIsOpenShowsNothing()
    {
        auto* popup = dynamic_cast<MessageNotification*>(theClientApp.m_pMessageNotification);
        QVERIFY(popup);
        QVERIFY(!theClientApp.m_bRestart);
        // The alarm pushed below ("c-0002": DEMO00000002, channel 1) pops up once its channel is loaded.
        QVERIFY2(WaitForAlarmChannel("DEMO00000002", 1, kWaitMs), "the program did not load the alarm's channel");
        int notices = 0;
        QString noticeText;
        bool alarmAfterwards = false;
        m_drill.program->Prompts().ExpectExec(QStringLiteral("ConfirmDlg"), QDialog::Accepted, [&](QDialog* dialog) {
            ++notices;
            QVERIFY(dialog == theClientApp.m_pRemoteLoginDlg);
            noticeText = dialog->findChild<QLabel*>(QStringLiteral("labText"))->text();
            // The cloud says it again while the notice is open; an alarm follows it on the
            // same road and pops up, so the second one has reached the program by then.
            QVERIFY(PushRemoteLogin(2));
            const int64_t alarmId = drill::PushAlarm(*m_drill.cloud, "c-0002", m_drill.cloud->DemoAccount());
            QVERIFY(alarmId > 0);
            alarmAfterwards = QTest::qWaitFor(
                [&] { return popup->isVisible() && popup->CurrentMessage().iMsgId == alarmId; }, kWaitMs);
        });
        QVERIFY(PushRemoteLogin(1));
        QTRY_COMPARE_WITH_TIMEOUT(m_drill.program->Exits().size(), 1, kWaitMs);
        QVERIFY2(alarmAfterwards, "the alarm pushed after the second notice did not pop up");

        QCOMPARE(notices, 1);
        QCOMPARE(noticeText, QStringLiteral("Current account is login on the other place, prepare to logout..."));
        QCOMPARE(m_drill.program->Prompts().ExecutedDialogs().count(QStringLiteral("ConfirmDlg")), 1);
        QCOMPARE(m_drill.program->Prompts().ExecutedDialogs().count(QStringLiteral("LoginDlg")), 1);
        QCOMPARE(m_drill.program->Exits(), QList<int>{0});
        QVERIFY(theClientApp.m_bRestart);
        QVERIFY(m_drill.program->Window()->isHidden());
        // Neither "remoteLogin" popped up: the only card is the alarm.
        QCOMPARE(popup->CardTitle(), QStringLiteral("NEW (1/1)"));
    }

private:
    bool PushRemoteLogin(int64_t msgId)
    {
        return drill::PushMessageOfType(*m_drill.cloud, m_drill.cloud->DemoAccount(), "remoteLogin", msgId);
    }

    drill::ProgramWithBroker m_drill;
};

QTEST_MAIN(RemoteLoginDrillTest)
#include "RemoteLoginDrillTest.moc"
