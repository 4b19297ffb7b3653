// The bound on what pages store, without the web engine: what the watch counts of a folder
// (the disk its files take, links not followed), that it says so once the folders hold more
// than the bound and not while they hold just under it, and that emptying them removes every
// file but never reaches through a link.
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "QWebBrowser/BrowserStorageWatch.h"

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

constexpr qint64 kMiB = 1024 * 1024;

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

        watch.Measure();
        QCOMPARE(over.count(), 0);
        QCOMPARE(FilesBelow(storage).size(), 2);

        QVERIFY(MakeFile(storage + "/IndexedDB/a.blob/2", kMiB));
        watch.Measure();
        QCOMPARE(over.count(), 1);
        QVERIFY(over.first().first().toLongLong() > BrowserStorageWatch::kMaxBytes);
        QCOMPARE(FilesBelow(storage), QStringList());
        QCOMPARE(FilesBelow(cache), QStringList());
        QVERIFY(QFileInfo::exists(root.filePath("outside/kept")));
        QVERIFY(QDir(storage).exists());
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
