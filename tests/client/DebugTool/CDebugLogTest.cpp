// CDebugLog: the first line, the roll at 50 MiB, packing of foreign and rolled logs (through a
// double, and once with the real 7z), a failed packing that keeps the log, a roll while eight
// threads log (ASCII and non-ASCII folders), the first tick, and the logic library's lines in
// the same file.
#include "ArchiverDouble.h"
#include "BuildInfo.h"
#include "Common/AppClock.h"
#include "DebugTool/CDebugLog.h"
#include "desktop/Archiver.h"
#include "vtl/DPrintLog.h"
#include "vtl/DRef.h"

#include "UserManager/IUserManager.h"
#include "ZRLogic.h"
#include "ZRLogicRecords.h"
#include "ZRLogicTypes.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QTime>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Stands still until ms is set, so the time stamps in rolled file names can be known beforehand
// and two rolls can be made to fall in the same second.
class ManualClock : public AppClock {
public:
    qint64 NowMs() const override { return ms; }
    qint64 ms = 0;
};

// True only when the file opened and took every byte; a failed write returns -1, which equals no
// size.
bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// A file that cannot be opened reads as empty, so a check that some text is present fails for a
// missing file too.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QFile::resize works by name on a file that is not open here. Growing keeps the content and pads
// the end, so a test reaches 50 MiB without writing it; a smaller size cuts the end off.
bool Resize(const QString& path, qint64 size)
{
    QFile f(path);
    return f.resize(size);
}

// A log made for one test, with the long timer periods that keep the timer out of its way.
vtl::DRef<CDebugLog> MakeLog(const QString& publicFolder, desktop::Archiver* archiver,
                             unsigned firstTickMs = 3600000)
{
    // The archiver and the periods are set before Init starts the log, so no pass runs with the
    // defaults. The log takes ownership of the archiver; a test that keeps the raw pointer to read
    // Calls() must do so while the log still lives.
    vtl::DRef<CDebugLog> log(new CDebugLog);
    log->SetArchiver(std::unique_ptr<desktop::Archiver>(archiver));
    log->SetTickPeriods(firstTickMs, 3600000);
    log->Init(publicFolder);
    return log;
}

// Sorted by name, which the expected lists rely on: '-' sorts before '.', so
// "veskPro-20200523-101530.zip" comes ahead of "veskPro.log".
QStringList LogNames(const QString& logFolder)
{
    return QDir(logFolder).entryList(QDir::Files, QDir::Name);
}

}  // namespace

// Qt runs init and cleanup around each test and each data row, so every one gets its own folder.
// The print log and the installed clock belong to the whole process and are shared by all tests;
// most tests make their own CDebugLog, but only one at a time may feed the print log.
class CDebugLogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstLineNamesThisBuild();
    // A slot with the suffix _data fills the table for the test of the same name, which then runs
    // once for each row.
    void rollAtTheSizeLimit_data();
    void rollAtTheSizeLimit();
    void rolledNamesNeverCollide();
    void logFolderFilesArePackedOrLeft_data();
    void logFolderFilesArePackedOrLeft();
    void failedPackingKeepsTheLog();
    void realSevenZipPacksAForeignLog();
    void rollWhileEightThreadsLogLosesNoLine_data();
    void rollWhileEightThreadsLogLosesNoLine();
    void firstTickPacksAndUnInitClosesTheFile();
    void logicLibraryLinesLandInTheSameFile();
    void instanceIsOneObjectUntilUnInit();
    void logRollsAtItsSizeAsItIsWritten();
    void keptLogsAreBoundedOldestGoingFirst_data();
    void keptLogsAreBoundedOldestGoingFirst();

private:
    // Held by pointer so that init can replace the folder and cleanup can delete it with all its
    // files.
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_public;
    ManualClock m_clock;
};

void CDebugLogTest::initTestCase()
{
    // As main sets it: file names are UTF-8 whatever the locale.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    vtl::DPrintLog::instance()->SetStderr(false);
    // Built as local time, so the stamp in rolled names is 20200523-101530 in whatever zone the
    // test runs. Nothing moves the clock afterwards.
    m_clock.ms = QDateTime(QDate(2020, 5, 23), QTime(10, 15, 30)).toMSecsSinceEpoch();
    AppClock::Install(&m_clock);
}

void CDebugLogTest::init()
{
    m_tmp.reset(new QTemporaryDir);
    QVERIFY(m_tmp->isValid());
    m_public = m_tmp->filePath(QStringLiteral("Public"));
    QVERIFY(QDir().mkpath(m_public));
    // The level is shared by the whole process, so each test starts from 0 whatever the one before
    // it left behind.
    vtl::DPrintLog::instance()->SetLevel(0);
}

void CDebugLogTest::cleanup()
{
    // A failed QVERIFY returns from the test before its own UnInit, so the print log is taken off
    // its file here, before the folder is deleted.
    vtl::DPrintLog::instance()->SetFile(nullptr);
    m_tmp.reset();
}

void CDebugLogTest::firstLineNamesThisBuild()
{
    vtl::DRef<CDebugLog> log = MakeLog(m_public, new desktop::ArchiverDouble);
    const QString file = m_public + QStringLiteral("/log/veskPro.log");
    QCOMPARE(log->LogFilePath(), file);
    QCOMPARE(QString::fromStdString(vtl::DPrintLog::instance()->GetFile()), file);
    // The text after the last line break is one more element, and value(0) gives an empty array
    // rather than failing if there is no line at all.
    const QList<QByteArray> lines = ReadFile(file).split('\n');
    const QString expected = QStringLiteral("CDebugLog::Init : Type[0], Version[%1], SVN[%2], Build[%3]")
                                 .arg(BuildInfo::Version(), BuildInfo::Revision(), BuildInfo::Date());
    // Only the end is compared, because what the print log puts before the message is not fixed.
    QVERIFY2(QString::fromUtf8(lines.value(0)).endsWith(expected), lines.value(0).constData());
    QVERIFY(lines.value(0).contains(" 4 ["));  // level 4
    log->UnInit();
}

void CDebugLogTest::rollAtTheSizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("rolled");
    // The limit itself already rolls: 52428800 bytes do, 52428799 do not.
    QTest::newRow("50 MiB") << CDebugLog::kRollSize << true;
    QTest::newRow("one byte less") << CDebugLog::kRollSize - 1 << false;
    QTest::newRow("larger") << CDebugLog::kRollSize + 1000 << true;
    // Ten bytes is shorter than the first line, so here Resize cuts the file instead of growing
    // it.
    QTest::newRow("small") << qint64(10) << false;
}

void CDebugLogTest::rollAtTheSizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, rolled);
    auto* archiver = new desktop::ArchiverDouble;
    vtl::DRef<CDebugLog> log = MakeLog(m_public, archiver);
    const QString folder = log->LogFolder();
    const QString current = log->LogFilePath();
    QVERIFY(Resize(current, size));

    // Called directly, since MakeLog puts the first tick an hour away; the pass is done when the
    // call returns, so the checks need no waiting.
    log->Archive();
    VTL_LOG("CDebugLogTest::Roll", 4, "after the archive pass");

    if (!rolled) {
        QCOMPARE(archiver->Calls().size(), 0);
        QCOMPARE(LogNames(folder), QStringList{QStringLiteral("veskPro.log")});
        // Larger than the size set above means that the line logged after the pass was added to
        // this very file.
        QVERIFY(QFileInfo(current).size() > size);  // the same file goes on
    } else {
        const QString rolledLog = folder + QStringLiteral("/veskPro-20200523-101530.log");
        QCOMPARE(archiver->Calls().size(), 1);
        QCOMPARE(archiver->Calls()[0].files, QStringList{rolledLog});
        QCOMPARE(archiver->Calls()[0].archive, folder + QStringLiteral("/veskPro-20200523-101530.zip"));
        // Packed, so the rolled file is gone; a fresh log took over.
        QCOMPARE(LogNames(folder), (QStringList{QStringLiteral("veskPro-20200523-101530.zip"),
                                                 QStringLiteral("veskPro.log")}));
        // A few lines at most: the padded content went away with the rolled file and was not
        // carried over.
        QVERIFY(QFileInfo(current).size() < 4096);
        QVERIFY(ReadFile(current).contains("after the archive pass"));
    }
    log->UnInit();
}

void CDebugLogTest::rolledNamesNeverCollide()
{
    // With false the double reports failure, so the rolled files stay on disk under their names
    // and the second roll meets the first one's name.
    auto* archiver = new desktop::ArchiverDouble(false);
    vtl::DRef<CDebugLog> log = MakeLog(m_public, archiver);
    const QString folder = log->LogFolder();
    QVERIFY(Resize(log->LogFilePath(), CDebugLog::kRollSize));
    log->Archive();
    // Marks the second file's content, so the checks below can tell which roll got which name and
    // that the first file was not overwritten.
    VTL_LOG("CDebugLogTest::Roll", 4, "second file");
    QVERIFY(Resize(log->LogFilePath(), CDebugLog::kRollSize));
    log->Archive();  // same second: the new roll takes the next free name
    const QString first = folder + QStringLiteral("/veskPro-20200523-101530.log");
    const QString second = folder + QStringLiteral("/veskPro-20200523-101530-2.log");
    QCOMPARE(LogNames(folder), (QStringList{QStringLiteral("veskPro-20200523-101530-2.log"),
                                             QStringLiteral("veskPro-20200523-101530.log"),
                                             QStringLiteral("veskPro.log")}));
    QVERIFY(ReadFile(second).contains("second file"));
    QVERIFY(!ReadFile(first).contains("second file"));
    // The first rolled log was offered again on the second pass.
    QStringList packed;
    for (const auto& call : archiver->Calls())
        packed << call.files;
    // Pass one offers the first roll. Pass two offers it again as a leftover, and then the second
    // roll, made when that pass came to the open log.
    QCOMPARE(packed, (QStringList{first, first, second}));
    log->UnInit();
}

void CDebugLogTest::logFolderFilesArePackedOrLeft_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("archive");  // empty: left alone
    QTest::newRow("foreign log") << "other.log" << qint64(5) << "other.zip";
    // Each ".log" in the name is replaced, not just the extension at the end.
    QTest::newRow(".log twice") << "a.log.log" << qint64(5) << "a.zip.zip";
    // Names are compared with regard to case: this is not the open log's name, so the file counts
    // as foreign and is packed at any size.
    QTest::newRow("other letter case") << "VeskPro.log" << qint64(5) << "VeskPro.zip";
    QTest::newRow("not a log") << "veskPro.txt" << qint64(5) << "";
    QTest::newRow("upper-case extension") << "other.LOG" << qint64(5) << "";
    QTest::newRow("rolled log left over") << "veskPro-20200101-000000.log" << qint64(5)
                                         << "veskPro-20200101-000000.zip";
    // What starts with "veskPro." is held to the size limit, while a "veskPro-" name, as in the
    // row above, is packed however small it is.
    QTest::newRow("small log of ours") << "veskPro.old.log" << qint64(5) << "";
    // The same name at the limit is packed as it stands, without getting a time stamp first.
    QTest::newRow("large log of ours") << "veskPro.old.log" << CDebugLog::kRollSize << "veskPro.old.zip";
}

void CDebugLogTest::logFolderFilesArePackedOrLeft()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QString, archive);
    auto* archiver = new desktop::ArchiverDouble;
    vtl::DRef<CDebugLog> log = MakeLog(m_public, archiver);
    const QString folder = log->LogFolder();
    const QString path = folder + QLatin1Char('/') + name;
    QVERIFY(WriteFile(path, "x"));
    QVERIFY(Resize(path, size));
    // Never packed: a folder named like a log, and a link to a log elsewhere.
    QVERIFY(QDir(folder).mkpath(QStringLiteral("dir.log")));
    const QString outside = m_tmp->filePath(QStringLiteral("outside.log"));
    QVERIFY(WriteFile(outside, "outside"));
    QVERIFY(QFile::link(outside, folder + QStringLiteral("/link.log")));

    log->Archive();

    if (archive.isEmpty()) {
        // No call at all also shows that dir.log and link.log were not offered; in the other
        // branch the count of exactly one shows the same.
        QCOMPARE(archiver->Calls().size(), 0);
        QVERIFY(QFile::exists(path));
    } else {
        QCOMPARE(archiver->Calls().size(), 1);
        QCOMPARE(archiver->Calls()[0].archive, folder + QLatin1Char('/') + archive);
        QCOMPARE(archiver->Calls()[0].files, QStringList{path});
        QVERIFY(!QFile::exists(path));
        QVERIFY(QFile::exists(folder + QLatin1Char('/') + archive));
    }
    QVERIFY(QFile::exists(log->LogFilePath()));
    QVERIFY(QFileInfo(folder + QStringLiteral("/dir.log")).isDir());
    QVERIFY(QFileInfo(folder + QStringLiteral("/link.log")).isSymLink());
    // The link's target is compared by content, as packing through the link could have removed or
    // changed a file outside the log folder.
    QCOMPARE(ReadFile(outside), QByteArray("outside"));
    log->UnInit();
}

void CDebugLogTest::failedPackingKeepsTheLog()
{
    auto* archiver = new desktop::ArchiverDouble(false);
    vtl::DRef<CDebugLog> log = MakeLog(m_public, archiver);
    const QString folder = log->LogFolder();
    const QString foreign = folder + QStringLiteral("/other.log");
    QVERIFY(WriteFile(foreign, "foreign lines\n"));
    // Written before the file is grown, so the line lies ahead of the padding and must turn up in
    // the rolled file.
    VTL_LOG("CDebugLogTest::Keep", 4, "written before the roll");
    QVERIFY(Resize(log->LogFilePath(), CDebugLog::kRollSize));

    log->Archive();

    // One call for other.log and one for the rolled log: the first failure does not end the pass.
    QCOMPARE(archiver->Calls().size(), 2);
    QCOMPARE(ReadFile(foreign), QByteArray("foreign lines\n"));
    const QString rolled = folder + QStringLiteral("/veskPro-20200523-101530.log");
    // At least, not exactly, the limit: the message about other.log is added after the padding and
    // before the roll.
    QVERIFY(QFileInfo(rolled).size() >= CDebugLog::kRollSize);
    QVERIFY(ReadFile(rolled).contains("written before the roll"));
    QVERIFY(QDir(folder).entryList({QStringLiteral("*.zip")}, QDir::Files).isEmpty());
    // other.log came first (name order), before the roll; the rolled one after it.
    QVERIFY(ReadFile(rolled).contains("packing other.log failed; the log is kept"));
    // By the time packing the rolled file fails, the fresh log has taken over, so this message is
    // found there.
    QVERIFY(ReadFile(log->LogFilePath()).contains("packing veskPro-20200523-101530.log failed; the log is kept"));
    log->UnInit();
}

void CDebugLogTest::realSevenZipPacksAForeignLog()
{
    // The folder and the file name hold non-ASCII letters and the file name a space, so the paths
    // must reach the 7z process intact; this relies on the UTF-8 codec set in initTestCase.
    const QString publicFolder = m_tmp->filePath(QStringLiteral("公共 ü"));
    QVERIFY(QDir().mkpath(publicFolder));
    vtl::DRef<CDebugLog> log = MakeLog(publicFolder, new desktop::Archiver);
    const QString foreign = log->LogFolder() + QStringLiteral("/旧 other.log");
    const QByteArray content = "line one\nline two ü\n";
    QVERIFY(WriteFile(foreign, content));

    log->Archive();

    const QString zip = log->LogFolder() + QStringLiteral("/旧 other.zip");
    QVERIFY(QFileInfo(zip).isFile());
    QVERIFY(!QFile::exists(foreign));
    QProcess unzip;
    // "-so" sends the unpacked content to standard output, where it can be compared directly, and
    // "--" ends the switches so that the path is taken as a file name.
    unzip.start(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-so"), QStringLiteral("--"), zip});
    QVERIFY(unzip.waitForFinished(60000));
    QCOMPARE(unzip.exitCode(), 0);
    QCOMPARE(unzip.readAllStandardOutput(), content);
    log->UnInit();
}

void CDebugLogTest::rollWhileEightThreadsLogLosesNoLine_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("ASCII folder") << "Public";
    QTest::newRow("non-ASCII folder") << "日志 Ä ü";
}

void CDebugLogTest::rollWhileEightThreadsLogLosesNoLine()
{
    QFETCH(QString, folder);
    const QString publicFolder = m_tmp->filePath(folder);
    QVERIFY(QDir().mkpath(publicFolder));
    // Packing fails, so the rolled file stays to be read back.
    vtl::DRef<CDebugLog> log = MakeLog(publicFolder, new desktop::ArchiverDouble(false));
    // Grown before the writers start, so the pass below finds the file due for a roll.
    QVERIFY(Resize(log->LogFilePath(), CDebugLog::kRollSize));

    const int kThreads = 8, kAfter = 300;
    std::atomic<int> written{0};
    std::atomic<bool> rolled{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            int n = 0;
            // Runs until the roll is over. The second loop goes on from the same n, so a thread's
            // numbers run from 0 without a gap across both files.
            for (; !rolled.load(); ++n) {
                VTL_LOG("CDebugLogTest::Writer", 4, "t=%d n=%d", t, n);
                ++written;
            }
            // These 300 lines start only after Archive has returned, so they belong in the new
            // file: 8 * 300 = 2400 in all.
            for (int end = n + kAfter; n < end; ++n)
                VTL_LOG("CDebugLogTest::Writer", 4, "t=%d n=%d", t, n);
        });
    }
    // Makes sure that lines are in the file and the threads are busy when the roll comes. Nothing
    // between starting the threads and joining them may return early, as a QVERIFY would:
    // destroying a joinable std::thread ends the program.
    while (written.load() < 2000)
        std::this_thread::yield();
    log->Archive();
    rolled = true;
    for (auto& w : writers)
        w.join();

    const QString logFolder = log->LogFolder();
    const QString rolledLog = logFolder + QStringLiteral("/veskPro-20200523-101530.log");
    QVERIFY(QFile::exists(rolledLog));
    // The start is left open for the print log's prefix; the end is anchored, so a line with
    // anything after its number does not match and shows up as missing.
    const QRegularExpression line(QStringLiteral("CDebugLogTest::Writer : t=(\\d+) n=(\\d+)$"));
    QMap<int, QList<int>> seen;
    int before = 0, after = 0;
    for (const QString& file : {rolledLog, log->LogFilePath()}) {
        for (QByteArray text : ReadFile(file).split('\n')) {
            // The padding from Resize has no line break, so it stands in front of the next line
            // written and is part of the same piece; it is dropped before matching.
            text.replace('\0', "");
            const QRegularExpressionMatch m = line.match(QString::fromUtf8(text));
            if (!m.hasMatch())
                continue;
            seen[m.captured(1).toInt()].append(m.captured(2).toInt());
            ++(file == rolledLog ? before : after);
        }
    }
    QVERIFY(before > 0);
    QVERIFY(after >= kThreads * kAfter);
    QCOMPARE(seen.size(), kThreads);
    for (auto it = seen.begin(); it != seen.end(); ++it) {
        QList<int> numbers = it.value();
        // Sorted, the numbers must equal their indexes. With 0, 1, 3 the check fails at index 2
        // because 2 is missing; with 0, 1, 1 it fails there because 1 came twice.
        std::sort(numbers.begin(), numbers.end());
        // Every line of every thread once, in one of the two files.
        for (int i = 0; i < numbers.size(); ++i)
            QVERIFY2(numbers[i] == i, qPrintable(QStringLiteral("thread %1: line %2 missing or twice").arg(it.key()).arg(i)));
        QVERIFY(numbers.size() >= kAfter);
    }
    log->UnInit();
}

void CDebugLogTest::firstTickPacksAndUnInitClosesTheFile()
{
    const QString folder = m_public + QStringLiteral("/log");
    QVERIFY(QDir().mkpath(folder));
    const QString foreign = folder + QStringLiteral("/other.log");
    // Put there before Init, so the file is waiting when the first tick comes.
    QVERIFY(WriteFile(foreign, "x"));
    auto* archiver = new desktop::ArchiverDouble;
    vtl::DRef<CDebugLog> log(new CDebugLog);
    log->SetArchiver(std::unique_ptr<desktop::Archiver>(archiver));
    log->Init(m_public);  // the program's periods: first tick after one second
    // The log file is removed only after packing succeeded, so once it is gone the archive can be
    // checked without another wait.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(foreign), 20000);
    QVERIFY(QFile::exists(folder + QStringLiteral("/other.zip")));
    QCOMPARE(archiver->Calls().size(), 1);

    log->UnInit();
    // The reference still holds the object after UnInit, so its path can be asked for below; only
    // the print log has let go of the file.
    QVERIFY(vtl::DPrintLog::instance()->GetFile().empty());
    VTL_LOG("CDebugLogTest::Closed", 4, "after UnInit");
    QVERIFY(!ReadFile(log->LogFilePath()).contains("after UnInit"));
}

void CDebugLogTest::logicLibraryLinesLandInTheSameFile()
{
    vtl::DRef<CDebugLog> log = MakeLog(m_public, new desktop::ArchiverDouble);
    const ZRLogic::ZRLogic* logic = ZRLogic::ZRLogic::Instance();
    QVERIFY(logic);
    ZRLogic::LogicParam_t param;
    param.strPublicDir = m_public.toStdString();
    param.iLogLevel = 1;
    QCOMPARE(logic->Init(param), 0);
    auto* user = const_cast<ZRLogic::IUserManager*>(static_cast<const ZRLogic::IUserManager*>(logic->GetLogicMdl(1)));
    QVERIFY(user);
    ZRLogic::ConnectParam_t connect;
    connect.strHost = "127.0.0.1";
    connect.iPort = 9;
    connect.strMac = "02:00:00:00:00:01";
    // It is enough that the request is accepted; nothing has to answer on the port, since the test
    // waits only for the log line.
    QVERIFY(user->Connect(&connect) >= 0);
    // The user manager writes its line on the logic's bus thread, through the same print log.
    QTRY_VERIFY_WITH_TIMEOUT(ReadFile(log->LogFilePath()).contains("UserManager::Connect"), 20000);
    // The library logs from its own thread, so it is shut down before the file is read for the
    // last check and before the log is closed.
    logic->UnInit();
    const QList<QByteArray> lines = ReadFile(log->LogFilePath()).split('\n');
    // The first line is still the one from CDebugLog::Init, so starting the library with the same
    // public folder neither replaced nor emptied the file.
    QVERIFY(lines.value(0).contains("CDebugLog::Init"));
    log->UnInit();
}

void CDebugLogTest::instanceIsOneObjectUntilUnInit()
{
    CDebugLog* log = CDebugLog::Instance();
    QVERIFY(log);
    QCOMPARE(CDebugLog::Instance(), log);
    log->SetTickPeriods(3600000, 3600000);
    log->SetArchiver(std::unique_ptr<desktop::Archiver>(new desktop::ArchiverDouble));
    QCOMPARE(log->Init(m_public), 0);
    QCOMPARE(log->Init(m_public), 0);  // started already: nothing changes
    QVERIFY(QFile::exists(m_public + QStringLiteral("/log/veskPro.log")));
    QCOMPARE(log->UnInit(), 0);  // the object is gone now
    // Asked of the print log, because the pointer must not be used after UnInit.
    QVERIFY(vtl::DPrintLog::instance()->GetFile().empty());
}

// A flood of lines between two ticks: the file never passes its size, the line that would take
// it past rolls it as it is written (no line lost), and the pass that packs the rolled file
// follows at once rather than at the next ten-minute tick.
void CDebugLogTest::logRollsAtItsSizeAsItIsWritten()
{
    auto* archiver = new desktop::ArchiverDouble;
    vtl::DRef<CDebugLog> log = MakeLog(m_public, archiver);
    const QString current = log->LogFilePath();
    const QByteArray filler(60000, 'f');
    qint64 largest = 0;
    int lines = 0;
    // About 51 MiB: one roll.
    for (qint64 written = 0; written < CDebugLog::kRollSize + 1024 * 1024; written += filler.size() + 100) {
        VTL_LOG("CDebugLogTest::Flood", 4, "n=%d %s", lines++, filler.constData());
        // Measured after each line, so going past the limit for even one line would be noticed.
        largest = qMax(largest, QFileInfo(current).size());
    }
    VTL_LOG("CDebugLogTest::Flood", 4, "n=%d last", lines++);
    QVERIFY2(largest <= CDebugLog::kRollSize, qPrintable(QString::number(largest)));
    const QString rolled = log->LogFolder() + QStringLiteral("/veskPro-20200523-101530.log");
    const QString zip = log->LogFolder() + QStringLiteral("/veskPro-20200523-101530.zip");
    // The ticks are an hour apart here, so packing within this wait must have been set off by the
    // roll itself. Both conditions are needed: the archive appears before the rolled file is
    // removed.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(zip) && !QFileInfo::exists(rolled), 60000);
    QCOMPARE(archiver->Calls().size(), 1);
    QCOMPARE(archiver->Calls()[0].files, QStringList{rolled});
    // The loop used n=0 to n=889, so the last line carries n=890, which is lines - 1.
    QVERIFY(ReadFile(current).contains("n=" + QByteArray::number(lines - 1) + " last"));
    QVERIFY(QFileInfo(current).size() < CDebugLog::kRollSize);
    log->UnInit();
}

// Archives and rolled logs left from earlier runs (each sized here, the oldest first): the pass
// removes the oldest until the rest are within the bound; what is within it stays whole.
void CDebugLogTest::keptLogsAreBoundedOldestGoingFirst_data()
{
    QTest::addColumn<QList<qint64>>("sizesOldestFirst");
    QTest::addColumn<int>("removed");
    // The rows meant to hit the bound exactly need kKeptBytes to be divisible by four; otherwise
    // four quarters fall short of it and the row one byte over is no longer over.
    const qint64 kQuarter = CDebugLog::kKeptBytes / 4;
    QTest::newRow("an ordinary few") << QList<qint64>{kQuarter, kQuarter / 2, kQuarter} << 0;
    QTest::newRow("just the bound") << QList<qint64>{2 * kQuarter, 2 * kQuarter} << 0;
    QTest::newRow("one byte over") << QList<qint64>{2 * kQuarter, 2 * kQuarter, 1} << 1;
    // In quarters 1 + 2 + 2 + 1/4 = 5 1/4 against a bound of 4. Without the oldest 4 1/4 remain,
    // still too much; without the second 2 1/4, which fits, so two go.
    QTest::newRow("starts after floods") << QList<qint64>{kQuarter, 2 * kQuarter, 2 * kQuarter, kQuarter / 4} << 2;
    // The bound holds even for a single file: it goes although nothing else is left to keep.
    QTest::newRow("one over the bound alone") << QList<qint64>{CDebugLog::kKeptBytes + 1} << 1;
}

void CDebugLogTest::keptLogsAreBoundedOldestGoingFirst()
{
    QFETCH(QList<qint64>, sizesOldestFirst);
    QFETCH(int, removed);
    // Packing fails, so the leftover .log files keep their names and sizes, and only the bound can
    // remove any file.
    auto* archiver = new desktop::ArchiverDouble(false);
    vtl::DRef<CDebugLog> log = MakeLog(m_public, archiver);
    const QString folder = log->LogFolder();
    QStringList names;
    const QDateTime start = QDateTime::currentDateTime().addDays(-10);
    for (int i = 0; i < sizesOldestFirst.size(); ++i) {
        // Every other one a rolled log that was never packed.
        const QString name = i % 2 ? QStringLiteral("veskPro-20200101-00000%1.log").arg(i)
                                   : QStringLiteral("veskPro-20200101-00000%1.zip").arg(i);
        QFile file(folder + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(sizesOldestFirst[i]));
        // Set after the resize, which would renew the time, and while the file is open, as
        // setFileTime requires. The files lie an hour apart, so their order by age is clear.
        QVERIFY(file.setFileTime(start.addSecs(i * 3600), QFileDevice::FileModificationTime));
        file.close();
        names << name;
    }
    // Not ours to count: the open log, and another program's file.
    QVERIFY(WriteFile(folder + "/notes.txt", "kept"));

    log->Archive();

    // Checks both ways: the first removed names must be gone, and each later one must still be
    // there.
    for (int i = 0; i < names.size(); ++i)
        QVERIFY2(QFileInfo::exists(folder + "/" + names[i]) == (i >= removed), qPrintable(names[i]));
    QVERIFY(QFileInfo::exists(folder + "/notes.txt"));
    QVERIFY(QFileInfo::exists(log->LogFilePath()));
    log->UnInit();
}

// Runs with a QCoreApplication and no GUI, so the test needs no display but still has an event
// loop for the QTRY waits.
QTEST_GUILESS_MAIN(CDebugLogTest)
#include "CDebugLogTest.moc"
