// Archiver with the real 7z program, and its double.
#include "ArchiverDouble.h"
#include "desktop/Archiver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

namespace {

// A short write counts as failure too. The destructor of f flushes and closes the file on return,
// so 7z can read it right after.
bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// The bytes of every member of the zip `archive`, as 7z extracts them.
QByteArray Extract(const QString& archive)
{
    QProcess p;
    // With -so the members go to standard output one after another without separators, so the
    // result equals one file's content only if nothing else was packed. The -- keeps the archive
    // name from being read as a switch.
    p.start(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-so"), QStringLiteral("--"), archive});
    // The marker text makes a failed or hanging 7z show up in the caller's comparison.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QByteArray("<7z failed>");
    return p.readAllStandardOutput();
}

}  // namespace

// Qt Test runs the private slots by name: initTestCase once before the others, and the slot ending
// in _data to supply the rows of its namesake.
class ArchiverTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void packsNamesAsTheyStand_data();
    void packsNamesAsTheyStand();
    void failureIsReportedAsFailure();
    void argumentsKeepNamesFromSwitches();
    void doubleAnswersAsSet();
};

void ArchiverTest::initTestCase()
{
    // As the program sets it: file names are UTF-8 whatever the locale.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    // A failure here makes Qt Test skip all the test functions, so a missing program is reported
    // once.
    if (QStandardPaths::findExecutable(QStringLiteral("7z")).isEmpty())
        QFAIL("7z is not installed (scripts/setup.sh installs p7zip-full)");
}

void ArchiverTest::packsNamesAsTheyStand_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("logs") << QStringLiteral("other.log");
    // A leading dash would look like a switch to 7z.
    QTest::newRow("dash") << QStringLiteral("logs") << QStringLiteral("-r.log");
    // Read as a list file, this name would point to list.log, whose content names abc.log.
    QTest::newRow("at") << QStringLiteral("logs") << QStringLiteral("@list.log");
    // Read as a pattern, this would match the neighbour abc.log as well as the file itself.
    QTest::newRow("wildcard") << QStringLiteral("logs") << QStringLiteral("a*.log");
    QTest::newRow("blank and quote") << QStringLiteral("my logs") << QStringLiteral("x \"y\".log");
    QTest::newRow("non-ASCII") << QStringLiteral("日志 ü") << QStringLiteral("记录 é.log");
}

void ArchiverTest::packsNamesAsTheyStand()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QDir dir(tmp.filePath(folder));
    // QTemporaryDir creates only its own root, so the subfolder has to be made here.
    QVERIFY(dir.mkpath(QStringLiteral(".")));
    const QString log = dir.filePath(name);
    // A neighbour that a wildcard or a list file would drag in.
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("abc.log")), "neighbour\n"));
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("list.log")), "abc.log\n"));
    // Carrying the name in the content sets the file apart from both neighbours.
    const QByteArray content = "line 1\nline 2 " + name.toUtf8() + "\n";
    QVERIFY(WriteFile(log, content));
    const QString zip = dir.filePath(QStringLiteral("packed.zip"));

    QVERIFY(desktop::Archiver().Pack(zip, {log}));
    QVERIFY(QFileInfo(zip).isFile());
    // Bytes of a wrongly added neighbour would lengthen the output and break this comparison.
    QCOMPARE(Extract(zip), content);
    // Only that file went in.
    QProcess list;
    list.start(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("--"), zip});
    QVERIFY(list.waitForFinished(60000));
    const QString listing = QString::fromUtf8(list.readAllStandardOutput());
    // The -slt listing has a Path line per entry. The leading line break ties the match to the
    // start of a line.
    QCOMPARE(listing.count(QStringLiteral("\nPath = ")), 2);  // the archive itself and one member
    QVERIFY(listing.contains(QStringLiteral("\nPath = ") + name + QLatin1Char('\n')));
    QVERIFY(QFile::exists(log));  // packing never removes the source
}

void ArchiverTest::failureIsReportedAsFailure()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString zip = tmp.filePath(QStringLiteral("a.zip"));
    // 7z makes an empty archive for a missing file but exits with 1: still a failure.
    QVERIFY(!desktop::Archiver().Pack(zip, {tmp.filePath(QStringLiteral("missing.log"))}));
    const QString log = tmp.filePath(QStringLiteral("b.log"));
    QVERIFY(WriteFile(log, "x"));
    // A program that cannot be started has to end as false as well.
    QVERIFY(!desktop::Archiver(tmp.filePath(QStringLiteral("no-such-7z"))).Pack(zip, {log}));
    // Neither an empty file list nor an empty archive name may count as success.
    QVERIFY(!desktop::Archiver().Pack(zip, {}));
    QVERIFY(!desktop::Archiver().Pack(QString(), {log}));
    // A program that exits with 0 without making the archive is no success either.
    QVERIFY(!QFile::exists(tmp.filePath(QStringLiteral("c.zip"))));
    QVERIFY(!desktop::Archiver(QStringLiteral("true")).Pack(tmp.filePath(QStringLiteral("c.zip")), {log}));
}

void ArchiverTest::argumentsKeepNamesFromSwitches()
{
    const QStringList args = desktop::Archiver::PackArguments(QStringLiteral("/l/x.zip"),
                                                              {QStringLiteral("/l/-a.log"), QStringLiteral("/l/b c.log")});
    // Everything after -- is taken as a name, so switches must stand before it. The -spd switch
    // turns off wildcard matching. The archive is at index 6 and the files follow from 7.
    QCOMPARE(args, QStringList({"a", "-tzip", "-bd", "-y", "-spd", "--", "/l/x.zip", "/l/-a.log", "/l/b c.log"}));
    // Relative names are made absolute against the current folder, so @y.log no longer begins with
    // the @ that would mark a list file.
    const QStringList relative = desktop::Archiver::PackArguments(QStringLiteral("x.zip"), {QStringLiteral("@y.log")});
    QCOMPARE(relative.at(6), QDir::current().absoluteFilePath(QStringLiteral("x.zip")));
    QCOMPARE(relative.at(7), QDir::current().absoluteFilePath(QStringLiteral("@y.log")));
}

void ArchiverTest::doubleAnswersAsSet()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    desktop::ArchiverDouble archiver;
    const QString zip = tmp.filePath(QStringLiteral("a.zip"));
    // The source file does not exist: the double does not need it, yet it leaves a file at the
    // archive path as a real run would.
    QVERIFY(archiver.Pack(zip, {QStringLiteral("/x/a.log")}));
    QVERIFY(QFile::exists(zip));
    archiver.SetSucceed(false);
    const QString zip2 = tmp.filePath(QStringLiteral("b.zip"));
    QVERIFY(!archiver.Pack(zip2, {QStringLiteral("/x/b.log")}));
    QVERIFY(!QFile::exists(zip2));
    // The failed call is recorded too, so index 1 holds the second request.
    QCOMPARE(archiver.Calls().size(), 2);
    QCOMPARE(archiver.Calls().at(1).files, QStringList{QStringLiteral("/x/b.log")});
}

// The guiless main sets up a QCoreApplication, so the test needs no display. The moc file is
// included after it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ArchiverTest)
#include "ArchiverTest.moc"
