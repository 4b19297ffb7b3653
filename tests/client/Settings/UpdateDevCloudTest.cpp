// The version check and the safe update over the real logic library against devcloud: with a
// client older than devcloud's offered version the main window's check shows the update dialog
// and marks the account pop-up, and the about dialog shows its update button; "Update version"
// downloads the package over HTTPS (the test CA), checks its SHA-256 and signature and hands it
// to the installer launcher (a double) with what the helper checks it against; the program then
// ends. A package that is not offered, comes over http or from another host, was changed on the
// way, is signed by another key, has no key to check against or is too large is refused: nothing
// is launched and no file stays.
//
// The steps run in order on one session: the library object cannot come back after
// UnInstance, so the slots share the cloud, the settings and the window.
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include "DevCloudFixture.h"
#include "InstallerLauncherDouble.h"
#include "MainFrame/TitleBarWidget.h"
#include "MainWindowFixture.h"
#include "ProgramSession.h"
#include "System/SystemSetting.h"
#include "System/UpdateInstaller.h"
#include "System/VersionUpdateDlg.h"
#include "userinfo/UserInfoDlg.h"

using namespace login_test;

namespace {

constexpr int kWaitMs = 120000;  // bounds a broken build; a loaded machine takes its time

QStringList UpdateFiles(const QString& publicDir)
{
    return QDir(publicDir + "/Updates").entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// A PEM public key of a fresh Ed25519 key pair: a key that did not sign devcloud's packages.
QByteArray OtherPublicKey()
{
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, static_cast<int>(size));
    BIO_free(bio);
    EVP_PKEY_free(key);
    return pem;
}

}  // namespace

class UpdateDevCloudTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        m_cloud = std::make_unique<devcloudtest::DevCloudFixture>(devcloudtest::DevCloudFixture::SignInArgs());
        QVERIFY2(m_cloud->Started(), m_cloud->StartError().c_str());
        QVERIFY(Offer(R"({"version": "1.5.0"})"));
        m_sandbox = std::make_unique<SettingsSandbox>();
        QDir().mkpath(m_sandbox->PublicDir());
        ProgramSession::WriteCloudSettings(*m_sandbox, m_cloud->HttpPort());
        m_sandbox->WriteProgramFile("Version.ini", "[Version]\nVersion=1.0.0\n");
        QVERIFY(QDir().mkpath(m_sandbox->ProgramDir() + "/resources"));
        m_keyFile = m_sandbox->ProgramDir() + "/resources/update-signing.pub";
        QVERIFY(QFile::copy(QStringLiteral(UPDATE_SIGNING_PUB), m_keyFile));
        SettingsSandbox::ReloadSettings();
        ResetClientApp();
        VersionUpdateDlg::ResetProcessValues();
        m_previousCa = qgetenv("VESK_REST_CA_FILE");
        qputenv("VESK_REST_CA_FILE", QByteArray::fromStdString(m_cloud->CaFile()));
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

    // Signed in with Version.ini older than devcloud's: the main window shows the update
    // dialog, the account pop-up gets its new-version mark, the about dialog its button.
    void mainWindowOffersTheNewerVersion()
    {
        bool accepted = false;
        QVERIFY(m_program->SignInAsDemo(*m_cloud, &accepted));
        QVERIFY(accepted);
        m_window = m_program->Window();
        QVERIFY(m_window);

        QTRY_VERIFY_WITH_TIMEOUT(m_window->GetVersionUpdateDlg() && m_window->GetVersionUpdateDlg()->isVisible(),
                                 kWaitMs);
        QVERIFY(VersionUpdateDlg::HasNewVersion());
        const UpdateOffer offer = VersionUpdateDlg::OfferedUpdate();
        QCOMPARE(offer.version, QStringLiteral("1.5.0"));
        QCOMPARE(offer.url, QStringLiteral("https://127.0.0.1:%1/downloads/VeskPro-update.tar.gz")
                                .arg(m_cloud->HttpsPort()));
        QCOMPARE(offer.sha256.size(), 64);
        QVERIFY(!offer.signature.isEmpty());

        m_window->m_pTitleBarWidget->OnUserInfo();
        QVERIFY(m_window->m_pTitleBarWidget->GetUserInfoDlg());
        QVERIFY(m_window->m_pTitleBarWidget->GetUserInfoDlg()->NewVersionFlag());
        m_window->m_pTitleBarWidget->GetUserInfoDlg()->hide();

        SystemSetting* about = m_window->GetSystemSetting();
        QVERIFY(about);
        about->show();
        QVERIFY(Child<QPushButton>(about, "btnUpdate")->isVisible());
        about->hide();
    }

    void refusedPackages_data()
    {
        QTest::addColumn<QString>("offer");    // control body; {http} and {https} are devcloud's ports
        QTest::addColumn<QString>("key");      // "devcloud", "other" or "none"
        QTest::addColumn<qint64>("maxBytes");  // 0: the program's bound
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("why");  // a word of the logged reason
        const QString pkg = QStringLiteral("/downloads/VeskPro-update.tar.gz");
        QTest::newRow("not offered") << R"({"version": "1.0.0"})" << "devcloud" << qint64(0) << false << "";
        QTest::newRow("http") << R"({"url": "http://127.0.0.1:{http})" + pkg + "\"}" << "devcloud" << qint64(0)
                              << true << "not https";
        QTest::newRow("another host") << R"({"url": "https://localhost:{https})" + pkg + "\"}" << "devcloud"
                                      << qint64(0) << true << "configured server";
        QTest::newRow("wrong hash") << R"({"tampered": true})" << "devcloud" << qint64(0) << true << "SHA-256";
        QTest::newRow("bad signature") << "{}" << "other" << qint64(0) << true << "signature";
        QTest::newRow("no key") << "{}" << "none" << qint64(0) << true << "signing key";
        QTest::newRow("too large") << "{}" << "devcloud" << qint64(64) << true << "larger";
    }
    void refusedPackages()
    {
        QFETCH(QString, offer);
        QFETCH(QString, key);
        QFETCH(qint64, maxBytes);
        QFETCH(bool, offered);
        QFETCH(QString, why);
        QVERIFY(Offer(R"({"version": "1.5.0", "url": "/downloads/VeskPro-update.tar.gz", "tampered": false})"));
        offer.replace("{http}", QString::number(m_cloud->HttpPort()))
            .replace("{https}", QString::number(m_cloud->HttpsPort()));
        QVERIFY(Offer(offer.toStdString()));
        QFile::remove(m_keyFile);
        if (key == QLatin1String("devcloud"))
            QVERIFY(QFile::copy(QStringLiteral(UPDATE_SIGNING_PUB), m_keyFile));
        else if (key == QLatin1String("other"))
            m_sandbox->WriteProgramFile("resources/update-signing.pub", OtherPublicKey());

        VersionUpdateDlg dialog(nullptr);
        QSignalSpy answered(&dialog, &VersionUpdateDlg::SignalQueryInfoCallback);
        dialog.QueryUpgradeInfo(false);
        QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, kWaitMs);
        QCOMPARE(answered.first(), (QList<QVariant>{true, offered, false}));
        const int startsBefore = m_launcher.Starts().size();
        const int toastsBefore = m_program->Prompts().Toasts().size();

        if (!offered) {
            Child<QPushButton>(&dialog, "btnVersionUpdate")->click();
            QCoreApplication::processEvents();
        } else {
            UpdateInstallSettings settings = UpdateInstallSettings::FromProgram();
            if (maxBytes > 0)
                settings.maxBytes = maxBytes;
            // Started from the offer the person sees (its refusal is told over it).
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            UpdateInstaller installer(settings, DesktopServices::InstallerLauncher(), &dialog, nullptr);
            QSignalSpy finished(&installer, &UpdateInstaller::SignalFinished);
            installer.Start(VersionUpdateDlg::OfferedUpdate());
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
            QCOMPARE(finished.first().at(0).toBool(), false);
            QVERIFY2(finished.first().at(1).toString().contains(why), qPrintable(finished.first().at(1).toString()));
            QCOMPARE(m_program->Prompts().Toasts().size(), toastsBefore + 1);
            QCOMPARE(m_program->Prompts().Toasts().last().success, false);
        }
        QCOMPARE(m_launcher.Starts().size(), startsBefore);
        QCOMPARE(UpdateFiles(m_sandbox->PublicDir()), QStringList());
    }

    // "Update version": the package arrives over HTTPS and checks out; the user is told that the
    // program restarts, the update helper gets the package with what it checks it against
    // itself, and the program ends as its exit does (signed out, the event loop left).
    void offeredPackageIsHandedOverAndTheProgramEnds()
    {
        QVERIFY(m_window && m_window->GetVersionUpdateDlg());
        QVERIFY(Offer(R"({"version": "1.5.0", "url": "/downloads/VeskPro-update.tar.gz", "tampered": false})"));
        QFile::remove(m_keyFile);
        QVERIFY(QFile::copy(QStringLiteral(UPDATE_SIGNING_PUB), m_keyFile));
        m_program->Prompts().ExpectMsgBox(QStringLiteral("The program will restart to install the update."), 1);
        const int toastsBefore = m_program->Prompts().Toasts().size();
        Child<QPushButton>(m_window->GetVersionUpdateDlg(), "btnVersionUpdate")->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher.Starts().size(), 1, kWaitMs);
        const desktop::InstallerLauncherDouble::Start start = m_launcher.Starts().first();
        const QString package = m_sandbox->PublicDir() + "/Updates/VeskPro-update.tar.gz";
        const QString program = QFileInfo(m_sandbox->ProgramDir()).absoluteFilePath();
        const UpdateOffer offer = VersionUpdateDlg::OfferedUpdate();
        QCOMPARE(start.program, program + "/veskpro-update");
        QCOMPARE(start.arguments,
                 (QStringList{"--package=" + package, "--folder=" + program,
                              "--pid=" + QString::number(QCoreApplication::applicationPid()), "--version=1.5.0",
                              "--sha256=" + offer.sha256, "--signature=" + offer.signature,
                              "--report=" + m_sandbox->PublicDir() + "/Updates/update-report.txt", "--",
                              QFileInfo(QCoreApplication::applicationFilePath()).fileName()}));
        QCOMPARE(Mode(package), 0600);
        QCOMPARE(Mode(m_sandbox->PublicDir() + "/Updates"), 0700);
        QFile file(package);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex(), offer.sha256.toLatin1());
        QCOMPARE(m_program->Prompts().Toasts().size(), toastsBefore);
        // The program ends: signed out at the cloud, then the event loop is left.
        QTRY_COMPARE_WITH_TIMEOUT(m_program->Exits(), QList<int>{0}, kWaitMs);
        QVERIFY(!m_window->GetVersionUpdateDlg()->isVisible());
        QVERIFY(QFile::remove(package));
    }

private:
    bool Offer(const std::string& body) { return m_cloud->Control("POST", "/_control/update", body) == 200; }

    std::unique_ptr<devcloudtest::DevCloudFixture> m_cloud;
    std::unique_ptr<SettingsSandbox> m_sandbox;
    QString m_keyFile;
    QByteArray m_previousCa;
    desktop::InstallerLauncherDouble m_launcher;
    desktop::InstallerLauncher* m_previousLauncher = nullptr;
    main_window_test::ProgramPages m_pages;
    std::unique_ptr<ProgramSession> m_program;
    MainFrame* m_window = nullptr;
};

QTEST_MAIN(UpdateDevCloudTest)
#include "UpdateDevCloudTest.moc"
