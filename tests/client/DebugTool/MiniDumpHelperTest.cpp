// Crash reports of real crashes: a child process installs MiniDumpHelper and dies; one report
// of mode 0600 is left with the signal, a backtrace and the memory map, the report of an
// earlier run is gone and other files stay. Also the install through a double.
#include "CrashHandlerDouble.h"
#include "BuildInfo.h"
#include "DebugTool/MiniDumpHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sys/stat.h>

namespace {

// WriteOnly creates the file or empties an existing one. The QFile destructor closes and flushes
// it on return, so the data is in place before a child process looks at the folder.
bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// The mask drops the file type bits that st_mode also carries: a regular file's 0100600 becomes
// 0600. A failed stat gives -1, which equals no real mode, so a comparison with 0600 fails for a
// missing file too.
int Mode(const QString& path)
{
    struct stat st;
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A sanitizer build catches these signals itself unless told not to: the program's own
// handler must see them, as in a plain build.
QProcessEnvironment ChildEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString off = QStringLiteral(
        "handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigill=0:handle_sigfpe=0:"
        "allow_user_segv_handler=1:detect_leaks=0:use_sigaltstack=0");
    // insert replaces a value inherited from the caller's environment, while the rest of that
    // environment stays as it was.
    env.insert(QStringLiteral("ASAN_OPTIONS"), off);
    env.insert(QStringLiteral("UBSAN_OPTIONS"), off + QStringLiteral(":print_stacktrace=1"));
    return env;
}

}  // namespace

// The first two tests run the child program, since a real crash would end the test run. The last
// one works on the singleton inside this process and is the one place here that installs it; the
// helper refuses a second install.
class MiniDumpHelperTest : public QObject {
    Q_OBJECT

private slots:
    void crashLeavesOneReport_data();
    void crashLeavesOneReport();
    void reportOnRequestLetsTheProgramGoOn();
    void installHandsTheNameFolderAndBuildOver();
};

// signo is compared both with the child's exit code and with the number in the report, signame
// with the text beside it.
void MiniDumpHelperTest::crashLeavesOneReport_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("signo");
    QTest::addColumn<QString>("signame");
    QTest::newRow("bad memory access") << "segv" << SIGSEGV << "SIGSEGV";
    QTest::newRow("bad access on a worker thread") << "segv-thread" << SIGSEGV << "SIGSEGV";
    // The overflowed stack has no room left for a signal handler, so this row passes only if the
    // handler runs on a stack of its own.
    QTest::newRow("stack overflow") << "stack" << SIGSEGV << "SIGSEGV";
    QTest::newRow("abort") << "abort" << SIGABRT << "SIGABRT";
    // The runtime answers a pure virtual call by terminating, which ends in abort; hence SIGABRT.
    QTest::newRow("pure virtual call") << "purevirtual" << SIGABRT << "SIGABRT";
    QTest::newRow("division by zero") << "fpe" << SIGFPE << "SIGFPE";
    QTest::newRow("illegal instruction") << "ill" << SIGILL << "SIGILL";
}

void MiniDumpHelperTest::crashLeavesOneReport()
{
    QFETCH(QString, mode);
    QFETCH(int, signo);
    QFETCH(QString, signame);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // The blank and the non-ASCII letter check that the folder's path survives the argument list
    // and the child's UTF-8 conversion.
    const QDir folder(tmp.filePath(QStringLiteral("Public ü")));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    // Same shape as a real report name (date, time, process id), so the helper has to recognise it
    // as a report of an earlier run.
    const QString earlier = folder.filePath(QStringLiteral("veskPro.dmp-20200101-000000-1.dmp"));
    QVERIFY(WriteFile(earlier, "report of an earlier run"));
    QVERIFY(WriteFile(folder.filePath(QStringLiteral("notes.dmp.txt")), "keep"));
    QVERIFY(WriteFile(folder.filePath(QStringLiteral("Settings.ini")), "keep"));

    QProcess child;
    child.setProcessEnvironment(ChildEnvironment());
    child.start(QStringLiteral(CRASH_CHILD), {folder.path(), mode});
    QVERIFY(child.waitForStarted());
    // Has to be read while the child runs: QProcess gives 0 once the process has finished.
    const qint64 pid = child.processId();
    QVERIFY(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    const QString errors = QString::fromUtf8(child.readAllStandardError());
    // The child prints "ready" after Install has returned 0. A refused install, which exits with
    // 3, therefore shows up here, with the child's error output in the message.
    QVERIFY2(output.startsWith(QStringLiteral("ready\n")), qPrintable(output + errors));
    // On Unix QProcess reports death by a signal as CrashExit with the signal number as exit code,
    // 11 for SIGSEGV on Linux. A handler that left through exit would give NormalExit.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(child.exitCode(), signo);  // the signal's own default action ended it
    QVERIFY(output.contains(QStringLiteral("enter my_exception_handle handle")));

    // The pattern matches the earlier report as well, so a count of one means that the old one
    // went and a new one came.
    const QStringList reports = folder.entryList({QStringLiteral("veskPro.dmp-*.dmp")}, QDir::Files);
    QCOMPARE(reports.size(), 1);
    // Ties the report to this child: for process id 4321, veskPro.dmp-20240102-030405-4321.dmp
    // matches, while the earlier report ending in -1 does not.
    const QRegularExpression name(QStringLiteral("^veskPro\\.dmp-\\d{8}-\\d{6}-%1\\.dmp$").arg(pid));
    QVERIFY2(name.match(reports[0]).hasMatch(), qPrintable(reports[0]));
    const QString report = folder.filePath(reports[0]);
    QCOMPARE(Mode(report), 0600);
    QVERIFY(!QFile::exists(earlier));
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("notes.dmp.txt"))));
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("Settings.ini"))));

    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.startsWith(MiniDumpHelper::Headline() + QLatin1Char('\n')));
    // The leading newline pins the field to the start of a line; the first row expects "signal: 11
    // SIGSEGV" on Linux.
    QVERIFY(text.contains(QStringLiteral("\nsignal: %1 %2\n").arg(signo).arg(signame)));
    QVERIFY(text.contains(QStringLiteral("\ncode: ")));
    // abort raises its signal without a faulting memory access, so no address is asked for.
    if (signo != SIGABRT)
        QVERIFY(text.contains(QStringLiteral("\naddress: 0x")));
    QVERIFY(text.contains(QStringLiteral("\nregisters:\n")));
#if defined(__x86_64__)
    QVERIFY(text.contains(QStringLiteral("\n  rip 0x")));
#endif
    const int backtrace = text.indexOf(QStringLiteral("\nbacktrace:\n"));
    const int maps = text.indexOf(QStringLiteral("\nmaps:\n"));
    // indexOf gives -1 for a missing heading, so this rejects an absent section as well as the
    // wrong order, and the slice below has a positive length.
    QVERIFY(backtrace > 0 && maps > backtrace);
    const QString frames = text.mid(backtrace, maps - backtrace);
    // The slice holds two newlines around its heading and none after its last line, so n lines of
    // frames give n + 1 newlines: more than 3 means at least three lines.
    QVERIFY(frames.count(QLatin1Char('\n')) > 3);
    QVERIFY2(frames.contains(QStringLiteral("debugtool_crash_child")), qPrintable(frames));
    QVERIFY(text.mid(maps).contains(QStringLiteral("r-xp")));
    QVERIFY(text.mid(maps).contains(QStringLiteral("[stack]")));
}

void MiniDumpHelperTest::reportOnRequestLetsTheProgramGoOn()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString earlier = tmp.filePath(QStringLiteral("veskPro.dmp-20200101-000000-1.dmp"));
    QVERIFY(WriteFile(earlier, "old"));
    QProcess child;
    child.setProcessEnvironment(ChildEnvironment());
    child.start(QStringLiteral(CRASH_CHILD), {tmp.path(), QStringLiteral("report")});
    QVERIFY(child.waitForFinished(60000));
    // The child returns 0 straight after DoMiniDump, so a normal exit with 0 shows that control
    // came back from the report.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY(QString::fromUtf8(child.readAllStandardOutput()).contains(QStringLiteral("DoMiniDump OK...")));
    const QStringList reports = QDir(tmp.path()).entryList({QStringLiteral("veskPro.dmp-*.dmp")}, QDir::Files);
    QCOMPARE(reports.size(), 1);
    QVERIFY(!QFile::exists(earlier));
    QFile file(QDir(tmp.path()).filePath(reports[0]));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("\nsignal: none"));
}

void MiniDumpHelperTest::installHandsTheNameFolderAndBuildOver()
{
    auto* handler = new desktop::CrashHandlerDouble;
    MiniDumpHelper* helper = MiniDumpHelper::Instance();
    QCOMPARE(MiniDumpHelper::Instance(), helper);
    // Ownership passes to the helper; the raw pointer kept above serves to question the double
    // afterwards. The double has to be in place before Install, which hands it the folder and the
    // name.
    helper->SetCrashHandler(std::unique_ptr<desktop::CrashHandler>(handler));
    QCOMPARE(helper->Install("veskPro.dmp", QStringLiteral("/pub")), 0);
    QCOMPARE(handler->Folder(), QStringLiteral("/pub"));
    QCOMPARE(handler->BaseName(), QStringLiteral("veskPro.dmp"));
    QVERIFY(handler->Headline().contains(BuildInfo::Version()));
    QVERIFY(handler->Headline().contains(BuildInfo::Revision()));
    QVERIFY(handler->Headline().contains(BuildInfo::Date()));
    QCOMPARE(helper->DoMiniDump(), 1);
    QCOMPARE(handler->Reports(), 1);
    handler->SetReportResult(false);
    QCOMPARE(helper->DoMiniDump(), 1);  // 1 also when nothing was written
    // Installed already: a second install is refused; a null name is taken as one blank.
    QCOMPARE(helper->Install(nullptr, QStringLiteral("/pub")), -1);
    QCOMPARE(helper->DumpName(), std::string(" "));
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(MiniDumpHelperTest)
#include "MiniDumpHelperTest.moc"
