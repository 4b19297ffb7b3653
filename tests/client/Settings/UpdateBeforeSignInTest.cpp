// A forced update started from the sign-in window, over the real logic library against
// devcloud, with the real update helper: the start-up's sign-in window asks for the latest
// version with the pre-login identity, shows the forced update centred over itself, and the
// person clicks "Update version". The package is downloaded and checked, the person is told
// that the program restarts, the helper gets the hand-over and the sign-in window closes
// refused (so the program ends). Here the program does not end (the test's process is the one
// the helper waits for, with a short wait): the helper changes nothing, starts nothing, keeps
// the package and leaves its report; the next start of the program (VeskProTestHost, the same
// start-up) tells the person why the update was not installed, once.
//
// One session per process: the library object cannot come back after UnInstance.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <memory>

#include "DevCloudFixture.h"
#include "MainWindowFixture.h"
#include "ProgramSession.h"
#include "System/UpdateInstaller.h"
#include "System/VersionUpdateDlg.h"
#include "desktop/InstallerLauncher.h"

using namespace login_test;

namespace {

constexpr int kWaitMs = 60000;

// The production launcher's checks, then the real helper from the build, told to wait only a
// second for the program (this process, which goes on running).
class ShortWaitLauncher : public desktop::InstallerLauncher {
public:
    QList<QStringList> starts;

protected:
    bool StartDetached(const QString& /*program*/, const QStringList& arguments) override
    {
        starts.append(arguments);
        return QProcess::startDetached(QStringLiteral(UPDATE_HELPER),
                                       QStringList{QStringLiteral("--wait-ms=1000")} + arguments);
    }
};

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

}  // namespace

class UpdateBeforeSignInTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        m_cloud = std::make_unique<devcloudtest::DevCloudFixture>(devcloudtest::DevCloudFixture::SignInArgs());
        QVERIFY2(m_cloud->Started(), m_cloud->StartError().c_str());
        QCOMPARE(m_cloud->Control("POST", "/_control/update", R"({"version": "1.5.0", "force": true})"), 200);
        m_sandbox = std::make_unique<SettingsSandbox>();
        QDir().mkpath(m_sandbox->PublicDir());
        ProgramSession::WriteCloudSettings(*m_sandbox, m_cloud->HttpPort());
        m_sandbox->WriteProgramFile("Version.ini", "[Version]\nVersion=1.0.0\n");
        QVERIFY(QDir().mkpath(m_sandbox->ProgramDir() + "/resources"));
        QVERIFY(QFile::copy(QStringLiteral(UPDATE_SIGNING_PUB),
                            m_sandbox->ProgramDir() + "/resources/update-signing.pub"));
        SettingsSandbox::ReloadSettings();
        ResetClientApp();
        VersionUpdateDlg::ResetProcessValues();
        m_previousCa = qgetenv("VESK_REST_CA_FILE");
        qputenv("VESK_REST_CA_FILE", QByteArray::fromStdString(m_cloud->CaFile()));
        m_programFiles = Entries(m_sandbox->ProgramDir());
        m_previousLauncher = DesktopServices::Install(&m_launcher);
        m_program = std::make_unique<ProgramSession>(&m_pages);
    }

    void cleanupTestCase()
    {
        if (m_program) {
            m_program->Close();
            QCOMPARE(m_program->Prompts().Unexpected(), QStringList());
        }
        m_program.reset();
        VersionUpdateDlg::ResetProcessValues();
        DesktopServices::Install(m_previousLauncher);
        qputenv("VESK_REST_CA_FILE", m_previousCa);
        m_sandbox.reset();
        m_cloud.reset();
    }

    // The start-up's sign-in window shows the forced update over itself; "Update version" hands
    // the checked package to the helper and the sign-in window closes refused.
    void aForcedUpdateIsStartedFromTheSignInWindow()
    {
        QPoint signInTopLeft;
        QSize signInSize;
        QPoint updateAt;
        bool updateShown = false;
        bool closed = false;
        m_program->Prompts().ExpectExec(QStringLiteral("LoginDlg"), QDialog::Rejected, [&](QDialog* signIn) {
            QSignalSpy refused(signIn, &QDialog::rejected);
            VersionUpdateDlg* update = nullptr;
            updateShown = QTest::qWaitFor(
                [&] {
                    update = signIn->findChild<VersionUpdateDlg*>();
                    return update && update->isVisible();
                },
                kWaitMs);
            if (!updateShown)
                return;
            signInTopLeft = signIn->mapToGlobal(QPoint(0, 0));
            signInSize = signIn->size();
            updateAt = update->pos();
            m_program->Prompts().ExpectMsgBox(QStringLiteral("The program will restart to install the update."), 1);
            update->findChild<QPushButton*>(QStringLiteral("btnVersionUpdate"))->click();
            closed = QTest::qWaitFor([&] { return refused.count() == 1; }, kWaitMs);
        });
        QVERIFY(!theClientApp.Init());
        QVERIFY(updateShown);
        QCOMPARE(updateAt, signInTopLeft + QPoint((signInSize.width() - 420) / 2, (signInSize.height() - 420) / 2));
        QVERIFY(closed);
        QCOMPARE(m_program->Prompts().Pending(), 0);
        QCOMPARE(m_program->Prompts().Toasts().size(), 0);

        QCOMPARE(m_launcher.starts.size(), 1);
        const QString package = m_sandbox->PublicDir() + "/Updates/VeskPro-update.tar.gz";
        QVERIFY(m_launcher.starts.first().contains("--package=" + package));
        QVERIFY(m_launcher.starts.first().contains("--version=1.5.0"));
        QVERIFY(m_launcher.starts.first().contains("--pid=" + QString::number(QCoreApplication::applicationPid())));
    }

    // This process goes on: the helper's wait runs out. It reports, changes nothing, starts
    // nothing and keeps the package.
    void theHelperWhoseWaitRunsOutReports()
    {
        QCOMPARE(m_launcher.starts.size(), 1);
        const QString report = UpdateInstallSettings::ReportFile();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(report), kWaitMs);
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 QByteArray("result=failed\nversion=1.5.0\ncode=program-still-running\n"
                            "reason=the program did not end; nothing changed\n"));
        QVERIFY(QFile::exists(m_sandbox->PublicDir() + "/Updates/VeskPro-update.tar.gz"));
        const QString program = QFileInfo(m_sandbox->ProgramDir()).absoluteFilePath();
        QCOMPARE(Entries(QFileInfo(program).path()).filter(QFileInfo(program).fileName()),
                 QStringList{QFileInfo(program).fileName()});
        QCOMPARE(Entries(program), m_programFiles);
    }

    // The next start tells the person why, and only once.
    void theNextStartTellsWhy()
    {
        const QString report = UpdateInstallSettings::ReportFile();
        QVERIFY(QFile::exists(report));
        const QString shown = QStringLiteral(
            "host: msgbox The update could not be installed: the program did not close in time; nothing was "
            "changed");
        QString first = NextStart();
        QVERIFY2(first.contains(shown), qPrintable(first));
        QVERIFY(!QFile::exists(report));
        QString second = NextStart();
        QVERIFY2(second.contains("host: ended") && !second.contains("could not be installed"), qPrintable(second));
    }

private:
    // One start of the program (the same start-up, the sign-in window refused); its output.
    QString NextStart()
    {
        QProcess host;
        host.setProcessChannelMode(QProcess::MergedChannels);
        host.start(QStringLiteral(VESK_TEST_HOST),
                   {"--host-program-dir=" + m_sandbox->ProgramDir(), "--host-login=reject", "--host-msgbox=1"});
        if (!host.waitForStarted(kWaitMs))
            return QStringLiteral("(not started)");
        host.waitForFinished(kWaitMs * 2);
        return QString::fromUtf8(host.readAll());
    }

    std::unique_ptr<devcloudtest::DevCloudFixture> m_cloud;
    std::unique_ptr<SettingsSandbox> m_sandbox;
    QStringList m_programFiles;
    QByteArray m_previousCa;
    ShortWaitLauncher m_launcher;
    desktop::InstallerLauncher* m_previousLauncher = nullptr;
    main_window_test::ProgramPages m_pages;
    std::unique_ptr<ProgramSession> m_program;
};

QTEST_MAIN(UpdateBeforeSignInTest)
#include "UpdateBeforeSignInTest.moc"
