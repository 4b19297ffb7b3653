// CrashHandler in this process: the signal-safe text and report names, a report written on
// request with the earlier ones removed (and nothing else), refusals, and the double. Reports
// of real crashes are tested with child processes in tests/client/DebugTool.
#include "CrashHandlerDouble.h"
#include "desktop/CrashHandler.h"
#include "desktop/SignalSafeText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sys/stat.h>

#include <climits>

namespace {

// Replaces an existing file's content; true only if all bytes were accepted.
bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A file that cannot be opened gives an empty array, just as an empty file does, so callers
// compare with content that is not empty.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Masks off the file type and keeps the permission bits: a regular file with st_mode 0100600 gives
// 0600. The failure value -1 equals no mode. stat follows links.
int Mode(const QString& path)
{
    struct stat st;
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

}  // namespace

// Signal handlers belong to the whole process, and a second CrashHandler is refused while one is
// installed. A test that installs one therefore has to uninstall it, or later tests would see
// refusals for the wrong reason.
class CrashHandlerTest : public QObject {
    Q_OBJECT

private slots:
    void signalSafeTextNumbers_data();
    void signalSafeTextNumbers();
    void signalSafeTextCutsAndStaysTerminated();
    void reportNameMatchesTheCalendar_data();
    void reportNameMatchesTheCalendar();
    void reportNameThatDoesNotFitIsRefused();
    void reportOnRequestReplacesOnlyEarlierReports();
    void installIsRefused_data();
    void installIsRefused();
    void uninstallPutsTheEarlierHandlersBack();
    void doubleRecordsInstall();
};

// digits is the least number of digits, not a width: the sign is not counted (-5 with 3 gives
// -005) and a longer number is not cut. The smallest value has a row because its magnitude does
// not fit a signed 64-bit number, so simply negating it would overflow.
void CrashHandlerTest::signalSafeTextNumbers_data()
{
    QTest::addColumn<qlonglong>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0LL << 1 << "0";
    QTest::newRow("padded") << 7LL << 4 << "0007";
    QTest::newRow("wider than padding") << 12345LL << 2 << "12345";
    QTest::newRow("negative") << -42LL << 1 << "-42";
    QTest::newRow("negative padded") << -5LL << 3 << "-005";
    QTest::newRow("largest") << LLONG_MAX << 1 << "9223372036854775807";
    QTest::newRow("smallest") << LLONG_MIN << 1 << "-9223372036854775808";
}

void CrashHandlerTest::signalSafeTextNumbers()
{
    QFETCH(qlonglong, value);
    QFETCH(int, digits);
    QFETCH(QString, expected);
    char buf[64];
    desktop::SignalSafeText text(buf, sizeof(buf));
    text.AddDecimal(value, digits);
    QCOMPARE(QString::fromLatin1(text.Text()), expected);
    QCOMPARE(text.Length(), size_t(expected.size()));
    // Clear() starts the same buffer afresh, so the hex text must not follow the decimal one. The
    // first value has exactly the 8 digits asked for; the second, with no width given, needs all
    // 16.
    text.Clear();
    text.AddHex(0x1234abcdULL, 8).Add(' ').AddHex(~0ULL);
    QCOMPARE(QString::fromLatin1(text.Text()), QStringLiteral("0x1234abcd 0xffffffffffffffff"));
}

void CrashHandlerTest::signalSafeTextCutsAndStaysTerminated()
{
    char buf[8];
    // Filled with a non-zero byte, so that the terminator found below must have been written by
    // SignalSafeText.
    memset(buf, 'x', sizeof(buf));
    desktop::SignalSafeText text(buf, sizeof(buf));
    // Six letters and six digits are 12 characters for a buffer of 8. Seven fit beside the
    // terminator, so the number is cut after its first digit: "abcdef1".
    text.Add("abcdef").AddDecimal(123456);
    QVERIFY(text.Truncated());
    QCOMPARE(QByteArray(buf), QByteArray("abcdef1"));
    QCOMPARE(text.Length(), size_t(7));
}

// utc is in seconds since 1970 and offset in seconds east of UTC. The rows sit on the edges of the
// calendar: leap days, centuries, and offsets that change the date.
void CrashHandlerTest::reportNameMatchesTheCalendar_data()
{
    QTest::addColumn<qlonglong>("utc");
    QTest::addColumn<int>("offset");
    QTest::newRow("epoch") << 0LL << 0;
    QTest::newRow("2020-05-23 10:15:30 +08:00") << 1590200130LL << 8 * 3600;
    QTest::newRow("leap day end") << 1583020799LL << 0;
    // 23:59:59 on 29 February 2020 plus 19800 seconds (5:30) is 05:29:59 on 1 March.
    QTest::newRow("offset crosses to the next day") << 1583020799LL << 19800;
    // Midnight on 1 March 2020 less 12600 seconds (3:30) is 20:30:00 on 29 February.
    QTest::newRow("offset crosses to the day before") << 1583020800LL << -12600;
    QTest::newRow("2000-03-01") << 951868800LL << 0;
    // This is midnight on 1 March 1900; a rule that takes every fourth year as a leap year would
    // land on 29 February.
    QTest::newRow("1900 is no leap year") << -2203891200LL << 0;
    QTest::newRow("2100-12-31 23:59:59") << 4133980799LL << 0;
    // The local second is -3601, which is 22:59:59 on 31 December 1969. The division into days has
    // to round down: day -1, second 82799, not day 0 with a negative time.
    QTest::newRow("before 1970 with an offset") << -1LL << -3600;
}

// QDateTime works out the same date independently and serves as the reference. The second row
// gives "/p/veskPro.dmp-20200523-101530-4321.dmp", with the last argument as the number before the
// ending.
void CrashHandlerTest::reportNameMatchesTheCalendar()
{
    QFETCH(qlonglong, utc);
    QFETCH(int, offset);
    char buf[256];
    QVERIFY(desktop::CrashHandler::ReportName(buf, sizeof(buf), "/p/veskPro.dmp", utc, offset, 4321));
    const QDateTime local = QDateTime::fromSecsSinceEpoch(utc, Qt::OffsetFromUTC, offset);
    const QString expected =
        QStringLiteral("/p/veskPro.dmp-%1-4321.dmp").arg(local.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QCOMPARE(QString::fromLatin1(buf), expected);
}

// The full name has 39 characters: 14 for the base, 16 for date and time with their dashes, 5 for
// "-4321" and 4 for ".dmp". A buffer of 30 cannot hold it; the call returns false but still leaves
// 29 characters and a terminator.
void CrashHandlerTest::reportNameThatDoesNotFitIsRefused()
{
    char buf[30];
    QVERIFY(!desktop::CrashHandler::ReportName(buf, sizeof(buf), "/p/veskPro.dmp", 0, 0, 4321));
    QCOMPARE(strlen(buf), sizeof(buf) - 1);
}

// Fills a folder with names that do and do not follow the report pattern (base name, dash,
// anything, ".dmp"), writes a report, and then checks both groups. A change to the clean-up rule
// in CrashHandler has to keep both lists right.
void CrashHandlerTest::reportOnRequestReplacesOnlyEarlierReports()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QDir folder(tmp.filePath(QStringLiteral("Public")));
    // mkpath(".") creates the folder itself, which Install() needs to find.
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    const QDir outside(tmp.filePath(QStringLiteral("outside")));
    QVERIFY(outside.mkpath(QStringLiteral(".")));
    const QString target = outside.filePath(QStringLiteral("kept.dmp"));
    QVERIFY(WriteFile(target, "not ours"));

    const QStringList earlier = {QStringLiteral("veskPro.dmp-20200101-000000-1.dmp"),
                                 QStringLiteral("veskPro.dmp-20200523-101530-4321.dmp")};
    for (const QString& name : earlier)
        QVERIFY(WriteFile(folder.filePath(name), "old report"));
    // A link named like a report goes as a link; what it points to stays.
    QVERIFY(QFile::link(target, folder.filePath(QStringLiteral("veskPro.dmp-link.dmp"))));
    // Near misses of the pattern: "veskPro.dmp.dmp" lacks the dash and "veskPro.dmp-1.dmp.txt" has
    // another ending.
    const QStringList kept = {QStringLiteral("notes.dmp.txt"), QStringLiteral("other.dmp"),
                              QStringLiteral("veskPro.dmp.dmp"), QStringLiteral("veskPro.dmp-1.dmp.txt"),
                              QStringLiteral("Settings.ini")};
    for (const QString& name : kept)
        QVERIFY(WriteFile(folder.filePath(name), "keep"));
    // A directory whose name fits the pattern must stay, so the name alone does not decide.
    QVERIFY(folder.mkpath(QStringLiteral("veskPro.dmp-folder.dmp")));

    desktop::CrashHandler handler;
    QVERIFY(handler.Install(folder.path(), QStringLiteral("veskPro.dmp"), QStringLiteral("VeskPro 9.9.9 test")));
    QVERIFY(handler.IsInstalled());
    char path[4096];
    QVERIFY(handler.WriteReport(path, sizeof(path)));
    // The handler hands back the path as file system bytes; decodeName turns them into the form Qt
    // compares.
    const QString report = QFile::decodeName(path);
    QCOMPARE(QFileInfo(report).path(), folder.path());
    QVERIFY(QFileInfo(report).fileName().startsWith(QStringLiteral("veskPro.dmp-")));
    QVERIFY(QFileInfo(report).fileName().endsWith(QStringLiteral("-%1.dmp").arg(QCoreApplication::applicationPid())));
    // Only the owner may read or write the report, which holds details of the process's memory.
    QCOMPARE(Mode(report), 0600);

    const QString text = QString::fromUtf8(ReadFile(report));
    QVERIFY(text.startsWith(QStringLiteral("VeskPro 9.9.9 test\n")));
    QVERIFY(text.contains(QStringLiteral("\nsignal: none")));
    QVERIFY(text.contains(QStringLiteral("\nregisters:\n")));
    // The leading line break ties each heading to the start of a line, and the comparison below
    // fixes the order of the sections. indexOf gives -1 for a heading that is absent, which fails
    // it too.
    const int backtrace = text.indexOf(QStringLiteral("\nbacktrace:\n"));
    const int maps = text.indexOf(QStringLiteral("\nmaps:\n"));
    QVERIFY(backtrace > 0 && maps > backtrace);
    // The heading's own two line breaks are part of the slice, so more than two means at least two
    // lines under it.
    QVERIFY(text.mid(backtrace, maps - backtrace).count(QLatin1Char('\n')) > 2);  // frames
    QVERIFY(text.mid(maps).contains(QStringLiteral("r-xp")));                     // the mapped code

    for (const QString& name : earlier)
        QVERIFY2(!QFile::exists(folder.filePath(name)), qPrintable(name));
    // isSymLink asks about the entry itself and not about its target. The next check shows that
    // the target was neither removed nor written through the link.
    QVERIFY(!QFileInfo(folder.filePath(QStringLiteral("veskPro.dmp-link.dmp"))).isSymLink());
    QCOMPARE(ReadFile(target), QByteArray("not ours"));
    for (const QString& name : kept)
        QVERIFY2(QFile::exists(folder.filePath(name)), qPrintable(name));
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("veskPro.dmp-folder.dmp"))).isDir());

    // A second report in this run replaces the first: one report stays.
    char second[4096];
    QVERIFY(handler.WriteReport(second, sizeof(second)));
    QVERIFY(QFile::exists(QFile::decodeName(second)));
    // The name holds the time in whole seconds and the process id, so both reports may carry the
    // same name; counting files works either way. QDir::Files leaves out the directory
    // "veskPro.dmp-folder.dmp", which also fits the filter and would make it two.
    QCOMPARE(folder.entryList({QStringLiteral("veskPro.dmp-*.dmp")}, QDir::Files).size(), 1);
    handler.Uninstall();
    QVERIFY(!handler.IsInstalled());
    QVERIFY(!handler.WriteReport());
}

// folder is relative to the temporary directory made in installIsRefused(), which creates "file"
// as a plain file and leaves "missing" absent.
void CrashHandlerTest::installIsRefused_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("base");
    QTest::newRow("missing folder") << QStringLiteral("missing") << QStringLiteral("veskPro.dmp");
    QTest::newRow("a file, not a folder") << QStringLiteral("file") << QStringLiteral("veskPro.dmp");
    QTest::newRow("no folder") << QString() << QStringLiteral("veskPro.dmp");
    QTest::newRow("no name") << QStringLiteral(".") << QString();
    // 5000 characters are more than Linux takes for a single name (255) or a whole path (4096).
    QTest::newRow("path too long") << QStringLiteral(".") << QString(5000, QLatin1Char('n'));
}

void CrashHandlerTest::installIsRefused()
{
    QFETCH(QString, folder);
    QFETCH(QString, base);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(WriteFile(tmp.filePath(QStringLiteral("file")), "x"));
    // An empty folder has to stay empty: filePath() would turn it into the temporary directory,
    // which exists, and the row would no longer test a lack of folder.
    const QString path = folder.isEmpty() ? QString() : tmp.filePath(folder);
    desktop::CrashHandler handler;
    QVERIFY(!handler.Install(path, base, QStringLiteral("h")));
    QVERIFY(!handler.IsInstalled());
}

void CrashHandlerTest::uninstallPutsTheEarlierHandlersBack()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    struct sigaction before = {};
    // With a null new action sigaction only reads the current one; sigaltstack below is used the
    // same way.
    sigaction(SIGSEGV, nullptr, &before);
    stack_t stackBefore = {};
    sigaltstack(nullptr, &stackBefore);
    {
        desktop::CrashHandler handler;
        desktop::CrashHandler other;
        QVERIFY(handler.Install(tmp.path(), QStringLiteral("veskPro.dmp"), QStringLiteral("h")));
        QVERIFY(!other.Install(tmp.path(), QStringLiteral("veskPro.dmp"), QStringLiteral("h")));  // one at a time
        struct sigaction during = {};
        sigaction(SIGSEGV, nullptr, &during);
        // SA_ONSTACK puts the handler on the alternate stack; without it, a crash from an
        // exhausted normal stack would leave the handler no room to run.
        QVERIFY(during.sa_flags & SA_ONSTACK);
        stack_t stackDuring = {};
        sigaltstack(nullptr, &stackDuring);
        QVERIFY(stackDuring.ss_sp != stackBefore.ss_sp);
        QVERIFY(stackDuring.ss_size >= 64 * 1024);
        handler.Uninstall();
    }
    struct sigaction after = {};
    sigaction(SIGSEGV, nullptr, &after);
    // On Linux sa_sigaction and sa_handler share storage, so this comparison holds for either kind
    // of earlier handler.
    QVERIFY(after.sa_sigaction == before.sa_sigaction);
    QCOMPARE(after.sa_flags, before.sa_flags);
    stack_t stackAfter = {};
    sigaltstack(nullptr, &stackAfter);
    QCOMPARE(stackAfter.ss_sp, stackBefore.ss_sp);
}

// The double refuses a second Install() as the real handler does, yet counts it, so Installs() is
// 2. Reports() likewise counts the request that was set to fail.
void CrashHandlerTest::doubleRecordsInstall()
{
    desktop::CrashHandlerDouble handler;
    QVERIFY(handler.Install(QStringLiteral("/pub"), QStringLiteral("veskPro.dmp"), QStringLiteral("head")));
    QVERIFY(!handler.Install(QStringLiteral("/pub"), QStringLiteral("veskPro.dmp"), QStringLiteral("head")));
    QCOMPARE(handler.Folder(), QStringLiteral("/pub"));
    QCOMPARE(handler.BaseName(), QStringLiteral("veskPro.dmp"));
    QCOMPARE(handler.Headline(), QStringLiteral("head"));
    QVERIFY(handler.WriteReport());
    handler.SetReportResult(false);
    QVERIFY(!handler.WriteReport());
    QCOMPARE(handler.Reports(), 2);
    QCOMPARE(handler.Installs(), 2);
}

QTEST_GUILESS_MAIN(CrashHandlerTest)
#include "CrashHandlerTest.moc"
