// The update as a person lives it, with the whole program under a virtual X server: a copy of
// the program folder runs; devcloud (with its broker) offers a newer version whose package the
// test built from that copy (Version.ini naming the new number) and signed with the test signing
// key. Signed in, the person clicks "Update version": the program downloads and checks the
// package, says it restarts to install, and ends; the update helper checks the package itself,
// swaps the folder and starts the program again, which tells the helper that it started once its
// sign-in window is on the screen (so the helper keeps it), signs in by itself and shows the new
// number in its about dialog. With the signature spoilt between the program's check and the
// helper (the program's check passed), the helper installs nothing, starts the old version, and
// that start logs and shows why. A signed package whose program crashes as it starts is
// installed, seen to end, and swapped back for the old version, which tells the person why in
// the program's language (Chinese here).
//
// The update that installs and the one that is put back run as run.sh runs the program: under
// the build's ProgramLauncher, which adopts the update helper and then the version it starts.
// The launcher must stay (run.sh keeps the services up for as long as it runs) until that
// version has signed in again and ended, and nothing may outlive it.
//
// The program that starts after the update is not the test's child: it writes its output to a
// file and names its process there; without the launcher the test waits for its end.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <archive.h>
#include <archive_entry.h>
#include <csignal>
#include <memory>
#include <unistd.h>

#include "CloudWithBroker.h"
#include "DriverProcess.h"
#include "DriverSettings.h"
#include "SettingsSandbox.h"

namespace {

constexpr int kTimeoutMs = 600000;
const char kNewVersion[] = "99.0.1";

// The programs a program folder holds (the build's bin/ holds every test program too).
bool IsProgramFile(const QFileInfo& file)
{
    static const QStringList programs = {QStringLiteral("VeskPro"), QStringLiteral("VeskProDriver"),
                                         QStringLiteral("veskpro-update")};
    if (!file.isExecutable() || file.isDir())
        return true;  // resources and settings files
    return programs.contains(file.fileName()) || file.fileName().contains(QLatin1String(".so"));
}

// Copies the program part of `from` into the new folder `to`: files are hard-linked where the
// file system allows (the programs are large), else copied; links are kept as they are.
bool CopyProgramFolder(const QString& from, const QString& to, QString* why)
{
    if (!QDir().mkpath(to)) {
        *why = "cannot make " + to;
        return false;
    }
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                                           QDir::System)) {
        const QString target = to + "/" + entry.fileName();
        if (entry.isSymLink()) {
            if (!QFile::link(entry.symLinkTarget(), target)) {
                *why = "cannot link " + target;
                return false;
            }
        } else if (entry.isDir()) {
            if (!CopyProgramFolder(entry.filePath(), target, why))
                return false;
        } else if (IsProgramFile(entry)) {
            if (::link(QFile::encodeName(entry.filePath()).constData(), QFile::encodeName(target).constData()) != 0 &&
                !QFile::copy(entry.filePath(), target)) {
                *why = "cannot copy " + entry.filePath();
                return false;
            }
        }
    }
    return true;
}

// A gzip-compressed tar package of the folder's contents, Version.ini replaced by `version`.
bool WritePackage(const QString& folder, const QString& package, const QByteArray& versionIni, QString* why)
{
    archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
    archive_write_set_filter_option(a, "gzip", "compression-level", "1");
    if (archive_write_open_filename(a, QFile::encodeName(package).constData()) != ARCHIVE_OK) {
        *why = "cannot write " + package;
        archive_write_free(a);
        return false;
    }
    bool ok = true;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (ok && it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString name = QDir(folder).relativeFilePath(entry.filePath());
        QByteArray body;
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, QFile::encodeName(name).constData());
        if (entry.isSymLink()) {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, QFile::encodeName(QFile(entry.filePath()).symLinkTarget()).constData());
            archive_entry_set_perm(e, 0777);
        } else if (entry.isDir()) {
            archive_entry_set_filetype(e, AE_IFDIR);
            archive_entry_set_perm(e, 0755);
        } else {
            if (name == QLatin1String("Version.ini")) {
                body = versionIni;
            } else {
                QFile file(entry.filePath());
                ok = file.open(QIODevice::ReadOnly);
                body = file.readAll();
            }
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, entry.isExecutable() ? 0755 : 0644);
            archive_entry_set_size(e, body.size());
        }
        ok = ok && archive_write_header(a, e) == ARCHIVE_OK &&
             (body.isEmpty() || archive_write_data(a, body.constData(), static_cast<size_t>(body.size())) == body.size());
        archive_entry_free(e);
        if (!ok)
            *why = "cannot pack " + name;
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

QString Ini(const QString& file, const QString& key)
{
    QSettings ini(file, QSettings::IniFormat);
    return ini.value(key).toString();
}

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool ProcessRuns(long long pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0 &&
           !ReadText(QStringLiteral("/proc/%1/stat").arg(pid)).section(QLatin1Char(')'), -1).startsWith(" Z");
}

// The process the start after the update names in its output file; 0 when it named none.
long long AfterPid(const QString& afterFile)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("driver: process (\\d+)")).match(ReadText(afterFile));
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

// How the program is started: as run.sh does, or on its own.
enum class Start { kUnderLauncher, kAlone };

}  // namespace

class UpdateInstallTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        const QString bin = QFileInfo(QStringLiteral(VESK_DRIVER)).absolutePath();
        m_oldVersion = Ini(bin + "/Version.ini", "Version/Version");
        QVERIFY(!m_oldVersion.isEmpty());
        // The package: the program folder as built, with the newer number.
        QString why;
        const QString staged = m_work.filePath("staged/VeskPro");
        QVERIFY2(CopyProgramFolder(bin, staged, &why), qPrintable(why));
        m_package = m_work.filePath("VeskPro-" + QString::fromLatin1(kNewVersion) + ".tar.gz");
        QVERIFY2(WritePackage(staged, m_package,
                              "[Version]\nVersion=" + QByteArray(kNewVersion) + "\n", &why),
                 qPrintable(why));
        QVERIFY(QDir(m_work.filePath("staged")).removeRecursively());

        std::vector<std::string> args = devcloudtest::DevCloudFixture::SignInArgs();
        args.push_back("--update-package");
        args.push_back(m_package.toStdString());
        m_pushed = std::make_unique<CloudWithBroker>(args);
        QVERIFY2(m_pushed->Started(), m_pushed->Error());
        m_cloud = &m_pushed->Cloud();
        const QString offer = QStringLiteral(R"({"version": "%1", "url": "/downloads/%2", "badSignature": false})")
                                  .arg(QString::fromLatin1(kNewVersion), QFileInfo(m_package).fileName());
        QCOMPARE(m_cloud->Control("POST", "/_control/update", offer.toStdString()), 200);
        // Packages come over HTTPS from devcloud, whose certificate the test CA signed.
        qputenv("VESK_REST_CA_FILE", QByteArray::fromStdString(m_cloud->CaFile()));
    }

    void cleanupTestCase()
    {
        qunsetenv("VESK_REST_CA_FILE");
        m_cloud = nullptr;
        m_pushed.reset();
    }

    void theUpdateInstallsAndTheNewVersionStarts()
    {
        Run run = UpdateOnce(QStringLiteral("installs"), *m_cloud, false, Start::kUnderLauncher);
        // The launcher ended with the new version's own end, once it had signed in and quit.
        QVERIFY2(run.exitCode == 0, qPrintable(run.out));
        QVERIFY2(run.out.contains("driver: message box refused: The program will restart to install the update."),
                 qPrintable(run.out));
        QVERIFY2(run.out.contains("driver: update handed to the update helper"), qPrintable(run.out));
        QVERIFY2(run.after.contains("driver: all steps done"), qPrintable(run.out + run.after));
        QVERIFY2(run.after.contains("driver: signed in by itself"), qPrintable(run.after));
        QVERIFY(!run.outlived);

        // The new version runs from the program folder; the old one is kept beside it.
        QCOMPARE(Ini(run.folder + "/Version.ini", "Version/Version"), QString::fromLatin1(kNewVersion));
        QCOMPARE(Ini(run.folder + ".previous/Version.ini", "Version/Version"), m_oldVersion);
        QVERIFY2(run.after.contains(QRegularExpression(QStringLiteral("driver: about: \"[^\"]*%1")
                                                           .arg(QRegularExpression::escape(kNewVersion)))),
                 qPrintable(run.after));
        QVERIFY2(!run.after.contains("The update could not be installed"), qPrintable(run.after));
        QVERIFY2(run.log.contains("update to version " + QString::fromLatin1(kNewVersion) + " installed"),
                 qPrintable(run.log));
        // The new version told the helper that it started, once, and was kept.
        QCOMPARE(run.log.count("told the update helper that the program started"), 1);
        QVERIFY2(!run.log.contains("start channel was not taken"), qPrintable(run.log));
        QCOMPARE(run.updates, QStringList());
    }

    void aSignatureTheHelperRefusesLeavesTheOldVersion()
    {
        Run run = UpdateOnce(QStringLiteral("refused"), *m_cloud, true, Start::kAlone);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out));
        QVERIFY2(run.out.contains("driver: update helper started (with a spoilt signature)"), qPrintable(run.out));
        QVERIFY2(run.after.contains("driver: all steps done"), qPrintable(run.after));

        // Nothing installed: the old version, nothing beside it; it started, and told why.
        QCOMPARE(Ini(run.folder + "/Version.ini", "Version/Version"), m_oldVersion);
        QCOMPARE(QDir(QFileInfo(run.folder).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"VeskPro"});
        QVERIFY2(run.after.contains("driver: message box refused: The update could not be installed: "
                                    "the update package's checksum or signature is not valid"),
                 qPrintable(run.after));
        QVERIFY2(run.after.contains(QRegularExpression(
                     QStringLiteral("driver: about: \"[^\"]*%1").arg(QRegularExpression::escape(m_oldVersion)))),
                 qPrintable(run.after));
        QVERIFY2(run.log.contains("not installed: the package's signature does not verify"), qPrintable(run.log));
        QCOMPARE(run.updates, QStringList());
    }

    // The package's program crashes as it starts (a segmentation fault): signed and complete as
    // far as the helper's checks go, it ends at once when started. The helper puts the old
    // version back and starts it; in Chinese it says why in Chinese alone.
    void aNewVersionThatCrashesAtOnceIsPutBack()
    {
        QString why;
        const QString bin = QFileInfo(QStringLiteral(VESK_DRIVER)).absolutePath();
        const QString staged = m_work.filePath("staged-crashing/VeskPro");
        QVERIFY(QDir().mkpath(staged + "/resources"));
        QFile crashing(staged + "/VeskProDriver");
        QVERIFY(crashing.open(QIODevice::WriteOnly));
        QVERIFY(crashing.write("#!/bin/sh\nulimit -c 0\nkill -SEGV $$\n") > 0);
        crashing.close();
        QVERIFY(crashing.setPermissions(crashing.permissions() | QFile::ExeOwner));
        QVERIFY(QFile::copy(bin + "/resources/update-signing.pub", staged + "/resources/update-signing.pub"));
        const QString package = m_work.filePath("VeskPro-crashing-" + QString::fromLatin1(kNewVersion) + ".tar.gz");
        QVERIFY2(WritePackage(staged, package, "[Version]\nVersion=" + QByteArray(kNewVersion) + "\n", &why),
                 qPrintable(why));
        QVERIFY(QDir(m_work.filePath("staged-crashing")).removeRecursively());
        std::vector<std::string> args = devcloudtest::DevCloudFixture::SignInArgs();
        args.push_back("--update-package");
        args.push_back(package.toStdString());
        CloudWithBroker pushed(args);
        QVERIFY2(pushed.Started(), pushed.Error());
        const QString offer = QStringLiteral(R"({"version": "%1", "url": "/downloads/%2"})")
                                  .arg(QString::fromLatin1(kNewVersion), QFileInfo(package).fileName());
        QCOMPARE(pushed.Cloud().Control("POST", "/_control/update", offer.toStdString()), 200);

        Run run = UpdateOnce(QStringLiteral("crashes"), pushed.Cloud(), false, Start::kUnderLauncher, 1);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out));
        QVERIFY2(run.out.contains("driver: update handed to the update helper"), qPrintable(run.out));
        QVERIFY2(run.after.contains("driver: all steps done"), qPrintable(run.out + run.after));
        QVERIFY(!run.outlived);

        // The old version is back, nothing beside it, and it runs.
        QCOMPARE(Ini(run.folder + "/Version.ini", "Version/Version"), m_oldVersion);
        QCOMPARE(QDir(QFileInfo(run.folder).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"VeskPro"});
        QVERIFY2(run.after.contains(QRegularExpression(
                     QStringLiteral("driver: about: \"[^\"]*%1").arg(QRegularExpression::escape(m_oldVersion)))),
                 qPrintable(run.after));
        // Told in Chinese alone; the helper's own words only in the log.
        const QRegularExpression told(QStringLiteral("driver: message box refused: ([^\n]*)"));
        QCOMPARE(told.match(run.after).captured(1),
                 QString::fromUtf8("无法安装此更新：新版本未能正常启动，已恢复原版本"));
        QVERIFY2(run.log.contains(QRegularExpression(
                     QStringLiteral("not installed: the new version does not start \\(it ended \\d+ ms after its "
                                    "start with signal 11 [^;]*\\); the previous version was put back"))),
                 qPrintable(run.log));
        QCOMPARE(run.updates, QStringList());
    }

private:
    struct Run {
        int exitCode = -1;
        QString out;      // the program that updated
        QString after;    // the start the helper made
        QString log;      // the program's log files
        QString folder;   // the program folder
        QStringList updates;  // what the Updates folder kept
        bool outlived = false;  // the start after the update still ran when the launcher ended
    };

    // One update offered by `cloud` from a fresh copy of the program folder and a fresh data
    // folder, the program in the language numbered `language` (1 Chinese, 2 English). Under the
    // launcher, exitCode is the launcher's.
    Run UpdateOnce(const QString& name, devcloudtest::DevCloudFixture& cloud, bool spoilSignature, Start start,
                   int language = 2)
    {
        Run run;
        const QString bin = QFileInfo(QStringLiteral(VESK_DRIVER)).absolutePath();
        run.folder = m_work.filePath(name + "/VeskPro");
        QString why;
        if (!CopyProgramFolder(bin, run.folder, &why)) {
            run.out = why;
            return run;
        }
        SettingsSandbox sandbox;
        const QString driver = run.folder + "/VeskProDriver";
        if (!WriteDriverSettings(sandbox, driver, cloud.HttpPort(), &why)) {
            run.out = why;
            return run;
        }
        {
            QSettings ini(sandbox.PublicDir() + "/Settings.ini", QSettings::IniFormat);
            ini.setValue("Language/CurrentLanguage", language);
        }
        const QString passwordFile = m_work.filePath(name + "-password");
        if (!WriteDriverPassword(passwordFile, cloud.DemoPassword(), &why)) {
            run.out = why;
            return run;
        }
        const QString shots = m_work.filePath(name + "-shots");
        const QString afterFile = m_work.filePath(name + "-after.txt");
        QStringList args = {"--drive=sign-in-window,sign-in,main-window,update-install",
                            "--auto-login",
                            "--account=" + QString::fromStdString(cloud.DemoAccount()),
                            "--password-file=" + passwordFile,
                            "--shots=" + shots,
                            "--step-timeout-ms=150000",
                            "--after-update=auto-sign-in,about:after-update,quit",
                            "--after-update-out=" + afterFile};
        if (spoilSignature)
            args << "--spoil-update-signature";
        const bool underLauncher = start == Start::kUnderLauncher;
        {
            DriverProcess program(underLauncher ? QStringLiteral(VESK_PROGRAM_LAUNCHER) : driver);
            if (program.Start(underLauncher ? QStringList{driver} + args : args, kTimeoutMs))
                run.exitCode = program.Finish(kTimeoutMs);
            run.out = program.Out() + program.Err();
        }
        // The start the helper made: its output names its process; it ends by itself. The
        // launcher has waited for it already.
        long long pid = AfterPid(afterFile);
        if (underLauncher) {
            run.outlived = ProcessRuns(pid);
        } else {
            // Either wait may run out: what the start wrote (or did not) is what the test checks.
            static_cast<void>(QTest::qWaitFor([&] { return (pid = AfterPid(afterFile)) > 0; }, kTimeoutMs));
            static_cast<void>(QTest::qWaitFor([&] { return pid > 0 && !ProcessRuns(pid); }, kTimeoutMs));
        }
        if (ProcessRuns(pid))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        run.after = ReadText(afterFile);
        QDirIterator logs(sandbox.Root(), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (logs.hasNext())
            run.log += ReadText(logs.next());
        run.updates = QDir(sandbox.PublicDir() + "/Updates").entryList(QDir::Files | QDir::Hidden | QDir::System);
        return run;
    }

    QTemporaryDir m_work{QStringLiteral(VESK_UPDATE_WORK) + "/update-XXXXXX"};
    QString m_oldVersion;
    QString m_package;
    std::unique_ptr<CloudWithBroker> m_pushed;
    devcloudtest::DevCloudFixture* m_cloud = nullptr;
};

QTEST_MAIN(UpdateInstallTest)
#include "UpdateInstallTest.moc"
