// The picture downloader against a loopback stub that counts requests: cache hits, the
// caller's address text, refused schemes, size limits, thumbnails bounded by what their loader
// takes, the cache folder's bound (also over what earlier sessions left), failed requests, an
// unwritable cache folder, each asker of a shared fetch answered within his own size, the
// bytes held within their bound over many slow hosts, every listener hearing every answer (emitted on the thread listeners
// live on, while they come and go), and shutting down with requests under way.
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTest>
#include <atomic>
#include <memory>

#include "Common/DownloadManager/PictureDownloader.h"
#include "Common/PictureLoaderThread.h"
#include "DownloadListener.h"
#include "PictureStubServer.h"
#include "VideoPlayer/IVideoPlayer.h"
#include "ZRSecurity.h"

namespace {

constexpr int kWaitMs = 20000;
// A page of 50 requests, each answered in turn by a stub of a few threads under the sanitizers.
constexpr int kPageWaitMs = 180000;

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The bytes the regular files of a folder hold (links are not counted).
qint64 FolderBytes(const QString& folder)
{
    qint64 total = 0;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!info.isSymLink())
            total += info.size();
    }
    return total;
}

}  // namespace

class PictureDownloaderTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<PictureStubServer> server;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<PictureDownloader> downloader;
    std::unique_ptr<DownloadListener> listener;

    QString Url(const std::string& path) const { return Q(server->Url(path)); }

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<PictureStubServer>();
        QVERIFY(server->Port() > 0);
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        downloader = std::make_unique<PictureDownloader>(dir->path());
        listener = std::make_unique<DownloadListener>(downloader.get());
    }
    void cleanup()
    {
        listener.reset();
        downloader.reset();
        dir.reset();
        server.reset();
    }

    void aPictureIsFetchedOnceAndThenServedFromItsFile()
    {
        const QString url = Url("/pic/one");
        QCOMPARE(downloader->CacheDir(), dir->path() + QStringLiteral("/Cache"));
        QVERIFY(QDir(downloader->CacheDir()).exists());
        downloader->Get(url);
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(1), kWaitMs);
        const DownloadListener::Answer first = listener->answers[0];
        QCOMPARE(first.iError, 0);
        QCOMPARE(first.strUrl, url);
        QCOMPARE(first.strFilePath, downloader->CacheDir() + QLatin1Char('/') + PictureDownloader::FileNameFor(url));
        QCOMPARE(PictureDownloader::FileNameFor(url).size(), 40);
        QCOMPARE(FileBytes(first.strFilePath), QByteArray::fromStdString(PictureStubServer::PictureBytes("one")));

        downloader->Get(url);  // a hit: no request
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(2), kWaitMs);
        QCOMPARE(listener->answers[1].iError, 0);
        QCOMPARE(listener->answers[1].strFilePath, first.strFilePath);
        QCOMPARE(server->Count("/pic/one"), 1);

        QVERIFY(QFile::remove(first.strFilePath));  // gone: fetched again, same name
        downloader->Get(url);
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(3), kWaitMs);
        QCOMPARE(listener->answers[2].strFilePath, first.strFilePath);
        QCOMPARE(server->Count("/pic/one"), 2);

        downloader->AddDownload(url);  // always fetches
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(4), kWaitMs);
        QCOMPARE(listener->answers[3].iError, 0);
        QCOMPARE(listener->answers[3].strFilePath, first.strFilePath);
        QCOMPARE(server->Count("/pic/one"), 2 + 1);
        // Only the picture is in the cache folder: no temporary file stays behind.
        QCOMPARE(QDir(downloader->CacheDir()).entryList(QDir::Files | QDir::Hidden),
                 QStringList(PictureDownloader::FileNameFor(url)));
    }

    void theCallersTextIsKeptAndFindsTheCache()
    {
        // Qt writes this address differently (lower-case scheme, "~" unescaped); listeners
        // compare with what they asked for, and the cache is found by it.
        const QString url = QStringLiteral("HTTP://127.0.0.1:%1/pic/%7Euser").arg(server->Port());
        downloader->Get(url);
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(1), kWaitMs);
        QCOMPARE(listener->answers[0].iError, 0);
        QCOMPARE(listener->answers[0].strUrl, url);
        downloader->Get(url);
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(2), kWaitMs);
        QCOMPARE(listener->answers[1].strUrl, url);
        QCOMPARE(listener->answers[1].strFilePath, listener->answers[0].strFilePath);
        QCOMPARE(server->Count("/pic/~user"), 1);
    }

    void onlyHttpAndHttpsAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("empty") << QString();
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd");
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/pic/a");
        QTest::newRow("data") << QStringLiteral("data:image/png;base64,iVBORw0KGgo=");
        QTest::newRow("qrc") << QStringLiteral("qrc:/Skin/theme1/logo.png");
        QTest::newRow("no scheme") << QStringLiteral("127.0.0.1/pic/a");
        QTest::newRow("no host") << QStringLiteral("http:///pic/a");
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)");
    }
    void onlyHttpAndHttpsAddressesAreFetched()
    {
        QFETCH(QString, url);
        downloader->Get(url);
        downloader->AddDownload(url);
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(2), kWaitMs);
        for (const DownloadListener::Answer& a : listener->answers) {
            QCOMPARE(a.iError, int(QNetworkReply::ProtocolUnknownError));
            QCOMPARE(a.strUrl, url);
            QVERIFY(a.strFilePath.isEmpty());
        }
        QCOMPARE(server->Count(), 0);
    }

    void picturesAboveTheLimitAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("error");
        const int limit = PictureDownloader::Limits().iMaxBytes;
        QTest::newRow("at the limit") << QStringLiteral("/size/%1").arg(limit) << 0;
        QTest::newRow("announced above it") << QStringLiteral("/size/%1").arg(limit + 1)
                                            << int(QNetworkReply::UnknownContentError);
        QTest::newRow("streamed above it") << QStringLiteral("/chunked/%1").arg(limit + 300000)
                                           << int(QNetworkReply::UnknownContentError);
    }
    void picturesAboveTheLimitAreRefused()
    {
        QFETCH(QString, path);
        QFETCH(int, error);
        const QString url = Url(path.toStdString());
        downloader->Get(url);
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(1), kWaitMs);
        QCOMPARE(listener->answers[0].iError, error);
        QCOMPARE(listener->answers[0].strUrl, url);
        QCOMPARE(listener->answers[0].strFilePath.isEmpty(), error != 0);
        QCOMPARE(QDir(downloader->CacheDir()).entryList(QDir::Files | QDir::Hidden).size(), error == 0 ? 1 : 0);
        if (error == 0) {
            QCOMPARE(QFileInfo(listener->answers[0].strFilePath).size(), qint64(PictureDownloader::Limits().iMaxBytes));
        }
    }

    // A page of 50 record thumbnails of 16 MB each from a hostile cloud, declared or streamed:
    // none is kept (each is refused while it downloads, as the loader would refuse it; a stub
    // that its aborted answers keep busy may also close or hold the later ones), and the cache
    // folder keeps nothing of them.
    void thumbnailsLongerThanTheLoaderTakesAreRefused()
    {
        constexpr int kPage = 50;
        const std::string huge = std::to_string(16 * 1000 * 1000);
        for (int i = 0; i < kPage; ++i) {
            const std::string kind = i % 2 == 0 ? "/size/" : "/chunked/";
            downloader->Get(Url(kind + huge + "?record=" + std::to_string(i)), PictureLoaderThread::MaxFileBytes());
        }
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(kPage), kPageWaitMs);
        int refused = 0;
        for (const DownloadListener::Answer& a : listener->answers) {
            QVERIFY(a.iError != 0);
            QVERIFY(a.strFilePath.isEmpty());
            refused += a.iError == int(QNetworkReply::UnknownContentError) ? 1 : 0;
        }
        QVERIFY(refused > 0);
        QCOMPARE(FolderBytes(downloader->CacheDir()), qint64(0));
    }

    // What the loader takes still comes, and whole: a page of 50 thumbnails, each the cipher text
    // of a picture a byte short of what the video player decrypts, all kept and each decrypting in
    // that room; a clear picture as long as the loader's file bound kept, one a byte longer
    // refused.
    void thumbnailsTheLoaderTakesAreKept()
    {
        constexpr int kPage = 50;
        const int clear = ZRLogic::IVideoPlayer::kMaxPictureBytes - 1;
        const qint64 bound = PictureLoaderThread::MaxFileBytes();
        for (int i = 0; i < kPage; ++i) {
            downloader->Get(Url("/cipher/" + std::to_string(clear) + "?record=" + std::to_string(i)), bound);
        }
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(kPage), kPageWaitMs);
        const std::string expected = PictureStubServer::ClearPicture(static_cast<size_t>(clear));
        for (const DownloadListener::Answer& a : listener->answers) {
            QCOMPARE(a.iError, 0);
            const QByteArray cipher = FileBytes(a.strFilePath);
            std::string plain(static_cast<size_t>(ZRLogic::IVideoPlayer::kMaxPictureBytes), '\0');
            int length = static_cast<int>(plain.size());
            QCOMPARE(ZRSecurity::AesDecrypt(cipher.constData(), cipher.size(), PictureStubServer::CipherKey(), nullptr,
                                            reinterpret_cast<unsigned char*>(&plain[0]), &length),
                     ZRSecurity::kOk);
            plain.resize(static_cast<size_t>(length));
            QVERIFY(plain == expected);
        }
        listener->answers.clear();
        downloader->Get(Url("/size/" + std::to_string(bound)), bound);
        downloader->Get(Url("/size/" + std::to_string(bound + 1)), bound);
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(2), kWaitMs);
        QCOMPARE(listener->For(Url("/size/" + std::to_string(bound))).at(0).iError, 0);
        QCOMPARE(listener->For(Url("/size/" + std::to_string(bound + 1))).at(0).iError,
                 int(QNetworkReply::UnknownContentError));
    }

    // Pictures at the downloader's own limit (banners, icons), twelve of 16 MiB from a hostile
    // cloud: after every one the cache folder holds at most its bound, the newest staying and the
    // oldest gone; a picture whose file went is fetched again when it is asked for.
    void theCacheFolderStaysWithinItsBound()
    {
        const PictureDownloader::Limits limits;
        const qint64 each = limits.iMaxBytes;
        const int count = 12;
        QVERIFY(count * each > 2 * limits.iMaxCacheBytes);
        QStringList urls;
        for (int i = 0; i < count; ++i) {
            urls << Url("/size/" + std::to_string(each) + "?banner=" + std::to_string(i));
            downloader->Get(urls.last());
            QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(i + 1), kWaitMs);
            QCOMPARE(listener->answers.back().iError, 0);
            QVERIFY(QFileInfo::exists(listener->answers.back().strFilePath));
            QVERIFY2(FolderBytes(downloader->CacheDir()) <= limits.iMaxCacheBytes,
                     qPrintable(QString::number(FolderBytes(downloader->CacheDir()))));
        }
        const qint64 kept = limits.iMaxCacheBytes / each;
        for (int i = 0; i < count; ++i) {
            const bool newest = i >= count - kept;
            QCOMPARE(QFileInfo::exists(listener->answers[size_t(i)].strFilePath), newest);
        }
        const int fetched = server->Count();
        downloader->Get(urls.first());
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(count + 1), kWaitMs);
        QCOMPARE(listener->answers.back().iError, 0);
        QCOMPARE(server->Count(), fetched + 1);
    }

    // What earlier sessions left in the cache folder, 100 MiB of pictures, is brought within the
    // bound once the downloader starts, the oldest going first; a link there and the file it leads
    // to are left as they are. A few small pictures, as an ordinary session keeps, all stay.
    void leftoversOfEarlierSessionsAreBroughtWithinTheBound()
    {
        listener.reset();
        downloader.reset();
        const QString cache = dir->path() + QStringLiteral("/Cache");
        QVERIFY(QDir().mkpath(cache));
        const qint64 each = qint64{4} << 20;
        const int count = 25;
        const QDateTime start = QDateTime::currentDateTime().addDays(-2);
        for (int i = 0; i < count; ++i) {
            QFile file(cache + QStringLiteral("/left%1").arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(each));
            QVERIFY(file.setFileTime(start.addSecs(60 * i), QFileDevice::FileModificationTime));
        }
        QTemporaryDir outside;
        const QString target = outside.path() + QStringLiteral("/theirs");
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(5000, 't'));
        }
        QVERIFY(QFile::link(target, cache + QStringLiteral("/link")));
        downloader = std::make_unique<PictureDownloader>(dir->path());
        listener = std::make_unique<DownloadListener>(downloader.get());
        downloader->Get(Url("/pic/after"));
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(1), kWaitMs);
        QCOMPARE(listener->answers[0].iError, 0);
        QVERIFY(FolderBytes(cache) <= PictureDownloader::Limits().iMaxCacheBytes);
        QVERIFY(!QFileInfo::exists(cache + QStringLiteral("/left00")));
        QVERIFY(QFileInfo::exists(cache + QStringLiteral("/left%1").arg(count - 1)));
        QVERIFY(QFileInfo::exists(listener->answers[0].strFilePath));
        QVERIFY(QFileInfo(cache + QStringLiteral("/link")).isSymLink());
        QCOMPARE(FileBytes(target), QByteArray(5000, 't'));

        // An ordinary session's pictures: every one stays.
        listener->answers.clear();
        for (int i = 0; i < 20; ++i)
            downloader->Get(Url("/pic/small-" + std::to_string(i)));
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(20), kWaitMs);
        for (const DownloadListener::Answer& a : listener->answers) {
            QCOMPARE(a.iError, 0);
            QVERIFY(QFileInfo::exists(a.strFilePath));
        }
    }

    void failedRequestsReachListenersWithTheirError()
    {
        const QString missing = Url("/nothing-here.jpg");
        // A port that was free a moment ago: nothing listens there.
        int closedPort = 0;
        {
            PictureStubServer gone;
            closedPort = gone.Port();
        }
        const QString refused = QStringLiteral("http://127.0.0.1:%1/pic/a").arg(closedPort);
        downloader->Get(missing);
        downloader->Get(refused);
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(2), kWaitMs);
        QCOMPARE(listener->For(missing).at(0).iError, int(QNetworkReply::ContentNotFoundError));
        QCOMPARE(listener->For(refused).at(0).iError, int(QNetworkReply::ConnectionRefusedError));
        for (const DownloadListener::Answer& a : listener->answers) {
            QVERIFY(a.strFilePath.isEmpty());
        }
        // Nothing was remembered: asked again, fetched again.
        downloader->Get(missing);
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(3), kWaitMs);
        QCOMPARE(server->Count("/nothing-here.jpg"), 2);
    }

    void aCacheFolderThatCannotBeWrittenIsReported()
    {
        // A file where the cache folder belongs (a permission would not stop root).
        listener.reset();
        downloader.reset();
        QTemporaryDir blockedDir;
        QFile blocker(blockedDir.path() + QStringLiteral("/Cache"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        downloader = std::make_unique<PictureDownloader>(blockedDir.path());
        listener = std::make_unique<DownloadListener>(downloader.get());
        const QString url = Url("/pic/blocked");
        downloader->Get(url);
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(1), kWaitMs);
        QCOMPARE(listener->answers[0].iError, PictureDownloader::kErrorWriteFailed);
        QCOMPARE(listener->answers[0].strUrl, url);
        QVERIFY(listener->answers[0].strFilePath.isEmpty());
        // No index row was written: the next request is answered the same way. Nothing is fetched
        // that could not be kept.
        downloader->Get(url);
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(2), kWaitMs);
        QCOMPARE(listener->answers[1].iError, PictureDownloader::kErrorWriteFailed);
        QCOMPARE(server->Count("/pic/blocked"), 0);
        listener.reset();
        downloader.reset();
    }

    void everyListenerHearsEveryAnswer()
    {
        DownloadListener other(downloader.get());
        downloader->Get(Url("/pic/mine"));
        downloader->Get(Url("/pic/theirs"));
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(2), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(other.answers.size(), size_t(2), kWaitMs);
        for (const DownloadListener* l : {listener.get(), &other}) {
            QCOMPARE(l->For(Url("/pic/mine")).size(), size_t(1));
            QCOMPARE(l->For(Url("/pic/theirs")).size(), size_t(1));
        }
    }

    // Asked again, and asked to download again, while it comes: one fetch, one answer for all.
    void requestsForAnAddressBeingFetchedShareItsFetch()
    {
        const QString url = Url("/slow/200");
        downloader->Get(url);
        downloader->Get(url);
        downloader->AddDownload(url);
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(1), kWaitMs);
        QCOMPARE(listener->answers[0].iError, 0);
        QCOMPARE(FileBytes(listener->answers[0].strFilePath),
                 QByteArray::fromStdString(PictureStubServer::PictureBytes("slow")));
        downloader->Get(url);  // now in the index
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(2), kWaitMs);
        QCOMPARE(listener->answers[1].strFilePath, listener->answers[0].strFilePath);
        QCOMPARE(server->Count("/slow/200"), 1);
        downloader->AddDownload(url);  // once answered, fetched again
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(3), kWaitMs);
        QCOMPARE(listener->answers[2].iError, 0);
        QCOMPARE(server->Count("/slow/200"), 2);
    }

    // Askers of one address with sizes of their own (-1: an alarm's picture, asked without one;
    // the loader's bound: a record thumbnail of the same address): one fetch, up to the largest
    // size asked for, and each asker's own verdict, whether the thumbnail came first, joined the
    // fetch, or came once the picture was kept.
    void eachAskerOfASharedFetchKeepsItsOwnSize_data()
    {
        QTest::addColumn<qint64>("body");
        QTest::addColumn<QList<qint64>>("asks");
        QTest::addColumn<QList<int>>("errors");  // each ask's answer
        QTest::addColumn<bool>("oneByOne");      // each ask once the one before was answered
        const qint64 thumb = PictureLoaderThread::MaxFileBytes();
        const int refused = QNetworkReply::UnknownContentError;
        QTest::newRow("an alarm's picture, a thumbnail joins")
            << qint64(2000000) << QList<qint64>{-1, thumb} << QList<int>{0, refused} << false;
        QTest::newRow("a thumbnail's fetch, the alarm joins")
            << qint64(2000000) << QList<qint64>{thumb, -1} << QList<int>{refused, 0} << false;
        QTest::newRow("a thumbnail once the alarm's picture is kept")
            << qint64(2000000) << QList<qint64>{-1, thumb} << QList<int>{0, refused} << true;
        QTest::newRow("three sizes, the middle one just enough")
            << qint64(50000) << QList<qint64>{10, 50000, 49999} << QList<int>{refused, 0, refused} << false;
        QTest::newRow("a thumbnail within its size joins")
            << thumb << QList<qint64>{-1, thumb} << QList<int>{0, 0} << false;
    }
    void eachAskerOfASharedFetchKeepsItsOwnSize()
    {
        QFETCH(qint64, body);
        QFETCH(QList<qint64>, asks);
        QFETCH(QList<int>, errors);
        QFETCH(bool, oneByOne);
        // Slow enough that every ask reaches the fetch while it waits for its answer.
        const std::string path = "/paced/" + std::to_string(body) + "/4000000";
        const QString url = Url(path + "?wait=1000");
        for (int i = 0; i < asks.size(); ++i) {
            if (asks[i] < 0)
                downloader->Get(url);
            else
                downloader->Get(url, asks[i]);
            if (oneByOne)
                QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(i + 1), kWaitMs);
        }
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(asks.size()), kWaitMs);
        for (int i = 0; i < asks.size(); ++i) {
            const DownloadListener::Answer* mine = nullptr;
            for (const DownloadListener::Answer& a : listener->answers) {
                if (a.iWithin == (asks[i] < 0 ? -1 : asks[i]))
                    mine = &a;
            }
            QVERIFY2(mine != nullptr, qPrintable(QStringLiteral("no answer for ask %1").arg(i)));
            QCOMPARE(mine->strUrl, url);
            QCOMPARE(mine->iError, errors[i]);
            QCOMPARE(mine->strFilePath.isEmpty(), errors[i] != 0);
            if (errors[i] == 0)
                QCOMPARE(QFileInfo(mine->strFilePath).size(), body);
        }
        QCOMPARE(server->Count(path), 1);
    }

    // Many large pictures from many slow hosts at once, as a burst of alarms brings them: the
    // bodies go to their files as they come, so the bytes held together never pass the bound
    // (transfers at once over all hosts x what one holds), and every picture arrives whole.
    void heldBytesStayWithinTheirBoundAcrossManySlowHosts_data()
    {
        QTest::addColumn<int>("hosts");
        QTest::addColumn<int>("rate");  // bytes a second a transfer; 0: as fast as loopback goes
        QTest::newRow("slow hosts") << 8 << 2000000;
        // Bodies arrive faster than the worker writes them: the network layer must wait.
        QTest::newRow("fast hosts") << 4 << 0;
    }
    void heldBytesStayWithinTheirBoundAcrossManySlowHosts()
    {
        QFETCH(int, hosts);
        QFETCH(int, rate);
        const int kHosts = hosts;
        std::vector<std::unique_ptr<PictureStubServer>> servers;
        constexpr int kEach = 6;
        constexpr qint64 kBody = 1000000;
        for (int i = 0; i < kHosts; ++i) {
            servers.push_back(std::make_unique<PictureStubServer>());
            QVERIFY(servers.back()->Port() > 0);
        }
        listener.reset();
        downloader.reset();
        PictureDownloader::Limits limits;
        limits.iMaxTransfers = 12;
        limits.iReadBufferBytes = 64 * 1024;
        limits.iMaxCacheBytes = qint64{1} << 30;  // every picture stays to be looked at
        downloader = std::make_unique<PictureDownloader>(dir->path(), limits);
        listener = std::make_unique<DownloadListener>(downloader.get());
        QCOMPARE(downloader->HeldBytesBound(), qint64{12} * 64 * 1024);
        QVERIFY(downloader->HeldBytesBound() < kBody);  // less than one body
        QStringList urls;
        for (int n = 0; n < kEach; ++n) {
            for (const auto& host : servers) {
                urls << Q(host->Url(rate > 0 ? "/paced/" + std::to_string(kBody) + "/" + std::to_string(rate) +
                                                   "?n=" + std::to_string(n)
                                             : "/paced/" + std::to_string(kBody) + "/" + std::to_string(1 << 30) +
                                                   "?n=" + std::to_string(n)));
                downloader->Get(urls.last());
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(urls.size()), kPageWaitMs);
        QByteArray expected(static_cast<int>(kBody), '\0');
        for (int i = 0; i < expected.size(); ++i)
            expected[i] = PictureStubServer::PacedByte(static_cast<size_t>(i));
        for (const QString& url : urls) {
            const std::vector<DownloadListener::Answer> answers = listener->For(url);
            QCOMPARE(answers.size(), size_t(1));
            QCOMPARE(answers[0].iError, 0);
            QVERIFY2(FileBytes(answers[0].strFilePath) == expected, qPrintable(url));
        }
        QVERIFY(downloader->PeakHeldBytes() > 0);
        QVERIFY2(downloader->PeakHeldBytes() <= downloader->HeldBytesBound(),
                 qPrintable(QStringLiteral("%1 bytes held at once, the bound is %2")
                                .arg(downloader->PeakHeldBytes())
                                .arg(downloader->HeldBytesBound())));
        QVERIFY(downloader->HeldBytes() <= downloader->PeakHeldBytes());
        // Nothing but the pictures is left in the cache folder (no part file stayed).
        QCOMPARE(QDir(downloader->CacheDir()).entryList(QDir::Files | QDir::Hidden).size(), urls.size());
    }

    // Answers are emitted on the thread that made the downloader, where its listeners live and
    // are destroyed: a window can never go while an emission to it is under way on the worker
    // thread (which makes Qt lose the slot object of its connection, a leak). Listeners come and
    // go on this thread while answers keep coming, from the cache and from the network.
    void answersAreEmittedOnTheHomeThreadWhileListenersComeAndGo()
    {
        // Counted where each emission runs (the counts live as long as the connection does).
        struct Emissions {
            std::atomic<int> all{0};
            std::atomic<int> elsewhere{0};  // on a thread other than the home thread
        };
        const auto emissions = std::make_shared<Emissions>();
        QThread* home = QThread::currentThread();
        connect(downloader.get(), &PictureDownloader::SignalDownloadFinish, this,
                [emissions, home] {
                    ++emissions->all;
                    if (QThread::currentThread() != home)
                        ++emissions->elsewhere;
                },
                Qt::DirectConnection);
        downloader->Get(Url("/pic/cached"));
        QTRY_COMPARE_WITH_TIMEOUT(listener->answers.size(), size_t(1), kWaitMs);
        constexpr int kAnswers = 200;
        for (int i = 0; i < kAnswers; ++i)
            downloader->Get(i % 2 ? Url("/pic/cached") : QStringLiteral("no-such-scheme://%1").arg(i));
        const QDeadlineTimer outer(kPageWaitMs);
        QTimer wake;  // the wait for events below ends at least this often
        connect(&wake, &QTimer::timeout, this, [] {});
        wake.start(50);
        while (listener->answers.size() < size_t(1 + kAnswers)) {
            // A window made and destroyed between two turns of the loop, as a tab is opened and closed.
            auto window = std::make_unique<DownloadListener>(downloader.get());
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            window.reset();
            QVERIFY2(!outer.hasExpired(), "the answers did not come");
        }
        QCOMPARE(emissions->elsewhere.load(), 0);
        QCOMPARE(emissions->all.load(), 1 + kAnswers);
    }

    void shuttingDownWithRequestsUnderWay()
    {
        for (int i = 0; i < 20; ++i) {
            downloader->Get(Url("/slow/300"));
            downloader->AddDownload(Url("/pic/late-" + std::to_string(i)));
        }
        QTRY_VERIFY_WITH_TIMEOUT(server->Count() > 0, kWaitMs);
        downloader.reset();  // must neither hang nor crash; answers still queued are dropped
        QCoreApplication::processEvents();
        listener.reset();
    }
};

QTEST_GUILESS_MAIN(PictureDownloaderTest)
#include "PictureDownloaderTest.moc"
