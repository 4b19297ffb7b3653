// Fault drill: devcloud stops while the program is signed in and comes back on the same ports.
// The whole program over the real logic library and its real windows, offscreen:
//   - signed in with the monitor open and its tree loaded, devcloud goes down; the tree's
//     refresh then shows "Failed to obtain department, please try again." with its refresh
//     button, the main window stays up and nothing asks the person anything;
//   - devcloud comes back (a restarted service: the sessions it held are gone); the refresh
//     button asks again, the cloud refuses the old session, and the program signs out with
//     its notice "Password has been modified or other login exceptions, prepare to logout...",
//     once, leaving its event loop for the restart that brings back the sign-in window.
// Never a hang: every step waits a bounded time for what a person would see.
#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "Common/ConfirmDlg.h"
#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/NoneDeviceDlg.h"
#include "DevCloudFixture.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "SignedInProgram.h"

using drill::kWaitMs;

class CloudRestartDrillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_program = std::make_unique<drill::SignedInProgram>();
        m_cloud = std::make_unique<devcloudtest::DevCloudFixture>(devcloudtest::DevCloudFixture::SignInArgs());
        QVERIFY2(m_cloud->Started(), m_cloud->StartError().c_str());
        QVERIFY(m_program->SignInTo(*m_cloud));
        QVERIFY(m_program->OpenMonitor());
        m_page = m_program->LivePage();
        QVERIFY(m_page);
        QVERIFY(m_page->LeftBar()->Panel()->Placeholder()->isHidden());
    }

    void cleanupTestCase()
    {
        if (m_program)
            QCOMPARE(m_program->Prompts().Unexpected(), QStringList());
        m_program.reset();
        m_cloud.reset();
    }

    void whileTheCloudIsDownTheRefreshShowsTheFailure()
    {
        const int port = m_cloud->HttpPort();
        QVERIFY(m_cloud->Stop());
        Panel()->RefreshButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(Placeholder()->isVisible() && Placeholder()->PictureButton()->isVisible(), kWaitMs);
        QCOMPARE(Placeholder()->TipLabel()->text(), QStringLiteral("Failed to obtain department, please try again."));
        // The tree's panel and the monitor page each hear the failed load on their own queued
        // event; the refresh button only asks again once the page has heard it too.
        QTRY_COMPARE_WITH_TIMEOUT(m_program->Window()->MonitorPage()->RefreshState(), int(Monitor::kStateFailed),
                                  kWaitMs);
        // Still signed in, the window up, no question.
        QVERIFY(m_program->Window()->isVisible());
        QVERIFY(m_program->Exits().isEmpty());
        QVERIFY(!theClientApp.m_bRestart);
        QCOMPARE(m_program->Prompts().ExecutedDialogs(), QStringList{QStringLiteral("LoginDlg")});

        QVERIFY2(m_cloud->StartAgain(), m_cloud->StartError().c_str());
        QCOMPARE(m_cloud->HttpPort(), port);
    }

    void backOnTheSamePortsTheOldSessionSignsOutWithTheNotice()
    {
        QString noticeText;
        m_program->Prompts().ExpectExec(QStringLiteral("ConfirmDlg"), QDialog::Accepted, [&](QDialog* dialog) {
            QVERIFY(dialog == theClientApp.m_pRemoteLoginDlg);
            noticeText = dialog->findChild<QLabel*>(QStringLiteral("labText"))->text();
        });
        Placeholder()->PictureButton()->click();
        QVERIFY2(QTest::qWaitFor([&] { return !m_program->Exits().isEmpty(); }, kWaitMs),
                 qPrintable(QStringLiteral("no sign-out; the cloud saw: ") + Calls()));
        QCOMPARE(noticeText,
                 QStringLiteral("Password has been modified or other login exceptions, prepare to logout..."));
        QCOMPARE(m_program->Prompts().ExecutedDialogs().count(QStringLiteral("ConfirmDlg")), 1);
        QCOMPARE(m_program->Exits(), QList<int>{0});
        QVERIFY(theClientApp.m_bRestart);
        QVERIFY(m_program->Window()->isHidden());
        // The cloud saw the old session's call answered "no valid session".
        bool refused = false;
        for (const devcloudtest::DevCloudCall& call : m_cloud->Journal())
            refused = refused || call.code == 10005;
        QVERIFY(refused);
    }

private:
    // What devcloud has answered since it came back, "operation code" each.
    QString Calls()
    {
        QStringList calls;
        for (const devcloudtest::DevCloudCall& call : m_cloud->Journal())
            calls << QString::fromStdString(call.operation) + QLatin1Char(' ') + QString::number(call.code);
        return calls.join(QStringLiteral(", "));
    }
    DeviceListPanel* Panel() const { return m_page->LeftBar()->Panel(); }
    NoneDeviceDlg* Placeholder() const { return Panel()->Placeholder(); }

    std::unique_ptr<drill::SignedInProgram> m_program;
    std::unique_ptr<devcloudtest::DevCloudFixture> m_cloud;
    RealMonitor* m_page = nullptr;
};

QTEST_MAIN(CloudRestartDrillTest)
#include "CloudRestartDrillTest.moc"
