// The bounds on what pages store, without the web engine: what the watch counts of a folder
// (every entry, at least a block each, links not followed), that it says so once the folders
// hold more than either bound and not while they hold just under it, that emptying them removes
// every file but never reaches through a link, and that the folders are walked on the watch's
// own thread, one walk at a time, while the GUI thread goes on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "QWebBrowser/BrowserStorageWatch.h"
#include "QWebBrowser/StorageMeasure.h"

namespace {

// Makes `path` a file of `bytes` bytes that takes them on disk; false when it could not.
bool MakeFile(const QString& path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool made = bytes == 0 || ::posix_fallocate(fd, 0, bytes) == 0;
    ::close(fd);
    return made;
}

QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                            QDir::NoDotAndDotDot)) {
        if (info.isDir() && !info.isSymLink())
            files << FilesBelow(info.absoluteFilePath());
        else
            files << info.absoluteFilePath();
    }
    return files;
}

// Makes `count` empty files in `folder`; false when one could not be made.
bool MakeEmptyFiles(const QString& folder, qint64 count, const QString& prefix = QStringLiteral("f"))
{
    QDir().mkpath(folder);
    for (qint64 i = 0; i < count; ++i) {
        if (!MakeFile(folder + QStringLiteral("/%1%2").arg(prefix).arg(i), 0))
            return false;
    }
    return true;
}

// Starts a measure and waits for its result: bytes and entries counted.
bool MeasureNow(BrowserStorageWatch& watch, StorageUse* use = nullptr)
{
    QSignalSpy measured(&watch, &BrowserStorageWatch::SignalMeasured);
    if (!watch.Measure() || !measured.wait(30000))
        return false;
    if (use) {
        use->bytes = measured.first().at(0).toLongLong();
        use->entries = measured.first().at(1).toLongLong();
    }
    return true;
}

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kBlock = StorageMeasure::kBlockBytes;

}  // namespace

class WebStorageWatchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void diskUseCountsTheFilesBelowAndNoLink()
    {
        QTemporaryDir root;
        const QString folder = root.filePath("storage");
        QVERIFY(MakeFile(folder + "/IndexedDB/a.blob/1", 3 * kMiB));
        QVERIFY(MakeFile(folder + "/Local Storage/leveldb/000003.log", kMiB));
        QVERIFY(MakeFile(root.filePath("outside/big"), 8 * kMiB));
        QVERIFY(QFile::link(root.filePath("outside"), folder + "/link-to-folder"));
        QVERIFY(QFile::link(root.filePath("outside/big"), folder + "/link-to-file"));
        const qint64 use = BrowserStorageWatch::DiskUse(folder);
        QVERIFY2(use >= 4 * kMiB && use < 4 * kMiB + 64 * 1024, qPrintable(QString::number(use)));
        // Counting stops once past what the caller asks about.
        QVERIFY(BrowserStorageWatch::DiskUse(folder, kMiB) > kMiB);
        QCOMPARE(BrowserStorageWatch::DiskUse(root.filePath("none")), qint64(0));
    }

    // What each kind of entry counts: one entry each, at least a block each, a link as a link.
    void eachEntryCountsOnceAndAtLeastABlock_data()
    {
        QTest::addColumn<QString>("made");
        QTest::addColumn<qint64>("entries");
        QTest::addColumn<qint64>("minBytes");
        QTest::addColumn<qint64>("maxBytes");
        QTest::newRow("an empty file") << "empty" << qint64(1) << kBlock << kBlock;
        QTest::newRow("100 empty files") << "empties" << qint64(100) << 100 * kBlock << 100 * kBlock;
        QTest::newRow("a file of 64 KiB") << "data" << qint64(1) << 64 * 1024LL << 64 * 1024LL + kBlock;
        QTest::newRow("an empty folder") << "folder" << qint64(1) << kBlock << 4 * kBlock;
        QTest::newRow("folders in folders, an empty file at the end")
            << "nested" << qint64(4) << 4 * kBlock << 16 * kBlock;
        QTest::newRow("a link to a big file elsewhere") << "fileLink" << qint64(1) << kBlock << kBlock;
        QTest::newRow("a link to a full folder elsewhere") << "folderLink" << qint64(1) << kBlock << kBlock;
        QTest::newRow("a link to nothing") << "danglingLink" << qint64(1) << kBlock << kBlock;
        QTest::newRow("a pipe") << "fifo" << qint64(1) << kBlock << kBlock;
    }
    void eachEntryCountsOnceAndAtLeastABlock()
    {
        QFETCH(QString, made);
        QFETCH(qint64, entries);
        QFETCH(qint64, minBytes);
        QFETCH(qint64, maxBytes);
        QTemporaryDir root;
        const QString folder = root.filePath("storage");
        QVERIFY(QDir().mkpath(folder));
        // Elsewhere: what a link may lead to, never counted.
        QVERIFY(MakeFile(root.filePath("outside/big"), 8 * kMiB));
        QVERIFY(MakeEmptyFiles(root.filePath("outside/many"), 50));
        if (made == "empty")
            QVERIFY(MakeFile(folder + "/00000001", 0));
        else if (made == "empties")
            QVERIFY(MakeEmptyFiles(folder, 100));
        else if (made == "data")
            QVERIFY(MakeFile(folder + "/data", 64 * 1024));
        else if (made == "folder")
            QVERIFY(QDir().mkpath(folder + "/a"));
        else if (made == "nested")
            QVERIFY(MakeFile(folder + "/a/b/c/empty", 0));
        else if (made == "fileLink")
            QVERIFY(QFile::link(root.filePath("outside/big"), folder + "/link"));
        else if (made == "folderLink")
            QVERIFY(QFile::link(root.filePath("outside/many"), folder + "/link"));
        else if (made == "danglingLink")
            QVERIFY(QFile::link(root.filePath("outside/none"), folder + "/link"));
        else if (made == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(folder + "/pipe").constData(), 0600), 0);
        const StorageUse use = StorageMeasure::Count({folder}, -1, -1);
        QCOMPARE(use.entries, entries);
        QVERIFY2(use.bytes >= minBytes && use.bytes <= maxBytes, qPrintable(QString::number(use.bytes)));
        QCOMPARE(BrowserStorageWatch::DiskUse(folder), use.bytes);
    }

    // A count stops once past either bound, whatever the folders hold beyond it.
    void aCountStopsPastEitherBound()
    {
        QTemporaryDir root;
        const QString a = root.filePath("a");
        const QString b = root.filePath("b");
        QVERIFY(MakeEmptyFiles(a, 30));
        QVERIFY(MakeEmptyFiles(b, 30));
        QCOMPARE(StorageMeasure::Count({a, b}, -1, -1).entries, qint64(60));
        QCOMPARE(StorageMeasure::Count({a, b}, -1, 40).entries, qint64(41));
        QCOMPARE(StorageMeasure::Count({a, b}, 10 * kBlock, -1).entries, qint64(11));
        QCOMPARE(StorageMeasure::Count({a, b}, 10 * kBlock, 5).entries, qint64(6));
    }

    // The folders holding just under the bound, then just over it.
    void overTheBoundIsSaidAndTheFoldersEmptied()
    {
        QTemporaryDir root;
        const QString storage = root.filePath("storage");
        const QString cache = root.filePath("cache");
        QVERIFY(MakeFile(storage + "/IndexedDB/a.blob/1", BrowserStorageWatch::kMaxBytes / 2));
        QVERIFY(MakeFile(cache + "/Cache/data_1", BrowserStorageWatch::kMaxBytes / 2 - 256 * 1024));
        QVERIFY(MakeFile(root.filePath("outside/kept"), kMiB));
        QVERIFY(QFile::link(root.filePath("outside"), storage + "/link-to-folder"));
        BrowserStorageWatch& watch = BrowserStorageWatch::Instance();
        watch.Watch({storage, cache, storage, QString()});
        QCOMPARE(watch.Folders(), (QStringList{storage, cache}));
        QSignalSpy over(&watch, &BrowserStorageWatch::SignalOverBound);

        QVERIFY(MeasureNow(watch));
        QCOMPARE(over.count(), 0);
        QCOMPARE(FilesBelow(storage).size(), 2);

        QVERIFY(MakeFile(storage + "/IndexedDB/a.blob/2", kMiB));
        QVERIFY(MeasureNow(watch));
        QCOMPARE(over.count(), 1);
        QVERIFY(over.first().first().toLongLong() > BrowserStorageWatch::kMaxBytes);
        QCOMPARE(FilesBelow(storage), QStringList());
        QCOMPARE(FilesBelow(cache), QStringList());
        QVERIFY(QFileInfo::exists(root.filePath("outside/kept")));
        QVERIFY(QDir(storage).exists());
        watch.Watch({});
    }

    // Just as many entries as the bound, empty files all (no bytes to speak of): nothing is said;
    // one more, and the bound is said and the folders emptied.
    void entriesPastTheBoundAreSaidAndTheFoldersEmptied()
    {
        QTemporaryDir root;
        const QString storage = root.filePath("storage");
        const QString cache = root.filePath("cache");
        QVERIFY(MakeEmptyFiles(storage + "/File System/000/t/00", BrowserStorageWatch::kMaxEntries / 2 - 4));
        QVERIFY(MakeEmptyFiles(cache, BrowserStorageWatch::kMaxEntries / 2));
        BrowserStorageWatch& watch = BrowserStorageWatch::Instance();
        watch.Watch({storage, cache});
        QSignalSpy over(&watch, &BrowserStorageWatch::SignalOverBound);
        StorageUse use;
        QVERIFY(MeasureNow(watch, &use));
        QCOMPARE(use.entries, BrowserStorageWatch::kMaxEntries);  // the files and "File System/000/t/00"
        QVERIFY(use.bytes <= BrowserStorageWatch::kMaxBytes);
        QCOMPARE(over.count(), 0);

        QVERIFY(MakeFile(storage + "/File System/000/t/00/one-more", 0));
        QVERIFY(MeasureNow(watch, &use));
        QCOMPARE(use.entries, BrowserStorageWatch::kMaxEntries + 1);
        QCOMPARE(over.count(), 1);
        QCOMPARE(FilesBelow(storage), QStringList());
        QCOMPARE(FilesBelow(cache), QStringList());
        watch.Watch({});
    }

    // The walk runs on the watch's own thread: with that thread held, a measure is asked, the
    // GUI thread answers what is posted to it and a second measure is refused while the first
    // is under way; let go, the first comes back, its count stopped just past the bound.
    void theFoldersAreWalkedOnTheWatchsThreadOneWalkAtATime()
    {
        QTemporaryDir root;
        const QString storage = root.filePath("storage");
        QVERIFY(MakeEmptyFiles(storage, BrowserStorageWatch::kMaxEntries + 50));
        BrowserStorageWatch& watch = BrowserStorageWatch::Instance();
        watch.Watch({storage});
        QVERIFY(watch.MeasureThread() != QThread::currentThread());
        QSignalSpy measured(&watch, &BrowserStorageWatch::SignalMeasured);
        QSignalSpy over(&watch, &BrowserStorageWatch::SignalOverBound);

        QSemaphore held;
        QSemaphore release;
        auto* holder = new QObject();
        holder->moveToThread(watch.MeasureThread());
        QMetaObject::invokeMethod(
            holder,
            [holder, &held, &release] {
                held.release();
                release.acquire();
                holder->deleteLater();
            },
            Qt::QueuedConnection);
        held.acquire();

        QVERIFY(watch.Measure());
        QVERIFY(!watch.Measure());
        bool answered = false;
        QTimer::singleShot(0, &watch, [&answered] { answered = true; });
        QTRY_VERIFY(answered);
        QCOMPARE(measured.count(), 0);
        QCOMPARE(over.count(), 0);

        release.release();
        QVERIFY(over.wait(30000));
        QCOMPARE(measured.count(), 1);
        QCOMPARE(measured.first().at(1).toLongLong(), BrowserStorageWatch::kMaxEntries + 1);
        QCOMPARE(watch.LastWalkThread(), watch.MeasureThread());
        QCOMPARE(FilesBelow(storage), QStringList());
        // The next measure may start.
        QVERIFY(MeasureNow(watch));
        watch.Watch({});
    }

    // While a page is open the folders are measured by themselves.
    void theFoldersAreWatchedWhileAPageIsOpen()
    {
        QTemporaryDir root;
        const QString storage = root.filePath("storage");
        QVERIFY(QDir().mkpath(storage));
        BrowserStorageWatch& watch = BrowserStorageWatch::Instance();
        watch.Watch({storage});
        QSignalSpy over(&watch, &BrowserStorageWatch::SignalOverBound);
        QObject page;
        watch.Open(&page);
        QVERIFY(MakeFile(storage + "/IndexedDB/a.blob/1", BrowserStorageWatch::kMaxBytes + kMiB));
        QVERIFY(over.wait(30000));
        QCOMPARE(FilesBelow(storage), QStringList());
        watch.Close(&page);
        watch.Watch({});
    }
};

QTEST_MAIN(WebStorageWatchTest)
#include "WebStorageWatchTest.moc"
