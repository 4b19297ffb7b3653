// The picture downloader against devcloud with its media server: an open channel's picture
// is saved byte for byte as devcloud serves it, an HTTP 500 injected on the picture path
// reaches the listeners, and 200 alarm pictures from a slow host, each asked for three times
// while it comes, are each fetched once (devcloud's journal) and all arrive.
#include <httplib.h>

#include <QFile>
#include <QHash>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>
#include <memory>

#include "Common/DownloadManager/PictureDownloader.h"
#include "DevCloudFixture.h"
#include "DownloadListener.h"

namespace {
constexpr int kWaitMs = 30000;

// How many times devcloud was asked for each picture path, by its journal.
QHash<QString, int> PictureRequests(devcloudtest::DevCloudFixture& cloud)
{
    QHash<QString, int> requests;
    for (const devcloudtest::DevCloudCall& call : cloud.Journal()) {
        if (call.group == "media" && call.operation == "picture")
            ++requests[QString::fromStdString(call.body["path"].asString())];
    }
    return requests;
}
}  // namespace

class PictureDownloaderDevCloudTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<devcloudtest::DevCloudFixture> cloud;
    QTemporaryDir dir;

    QString PictureUrl(const std::string& path) const
    {
        return QStringLiteral("http://%1:%2%3")
            .arg(QString::fromStdString(cloud->Host()))
            .arg(cloud->HttpPort())
            .arg(QString::fromStdString(path));
    }

private Q_SLOTS:
    void initTestCase()
    {
        cloud = std::make_unique<devcloudtest::DevCloudFixture>(std::vector<std::string>{},
                                                                devcloudtest::DevCloudFixture::Media::kOn);
        QVERIFY2(cloud->Started(), cloud->StartError().c_str());
        QVERIFY(dir.isValid());
    }
    void cleanupTestCase()
    {
        QVERIFY(cloud->Stop());
        cloud.reset();
    }

    void anOpenChannelsPictureIsSavedAsServed()
    {
        const std::string path = "/media/picture/DEMO00000001/1/r1.jpg";
        httplib::Client direct(cloud->Host(), cloud->HttpPort());
        const auto served = direct.Get(path.c_str());
        QVERIFY(served);
        QCOMPARE(served->status, 200);
        QVERIFY(served->body.size() > 100);

        PictureDownloader downloader(dir.path());
        DownloadListener listener(&downloader);
        const QString url = PictureUrl(path);
        downloader.Get(url);
        QTRY_COMPARE_WITH_TIMEOUT(listener.answers.size(), size_t(1), kWaitMs);
        QCOMPARE(listener.answers[0].iError, 0);
        QCOMPARE(listener.answers[0].strUrl, url);
        QFile file(listener.answers[0].strFilePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray::fromStdString(served->body));
    }

    void anInjectedServerErrorReachesTheListeners()
    {
        devcloudtest::DevCloudFault fault;
        fault.group = "media";
        fault.operation = "picture";
        fault.httpStatus = 500;
        fault.times = 1;
        QVERIFY(cloud->InjectFault(fault));

        PictureDownloader downloader(dir.path());
        DownloadListener listener(&downloader);
        DownloadListener other(&downloader);
        const QString url = PictureUrl("/media/picture/DEMO00000001/1/a5-1.jpg");
        downloader.Get(url);
        QTRY_COMPARE_WITH_TIMEOUT(listener.answers.size(), size_t(1), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(other.answers.size(), size_t(1), kWaitMs);
        for (const DownloadListener* l : {&listener, &other}) {
            QCOMPARE(l->answers[0].iError, int(QNetworkReply::InternalServerError));
            QCOMPARE(l->answers[0].strUrl, url);
            QVERIFY(l->answers[0].strFilePath.isEmpty());
        }
        // The fault was for one call: asked again, the picture comes.
        downloader.Get(url);
        QTRY_COMPARE_WITH_TIMEOUT(listener.answers.size(), size_t(2), kWaitMs);
        QCOMPARE(listener.answers[1].iError, 0);
    }

    // Every picture takes the host half a second, six at a time: 200 of them take 17 s or more,
    // far past the transfer time-out of 8 s. Each is asked for by one window, then by a second
    // and by a retry while it comes. Each is fetched once, and each arrives whole: a transfer's
    // time-out counts from its start, never while it waits behind the others.
    void aSlowHostsPicturesAreEachFetchedOnceAndArrive()
    {
        constexpr int kPictures = 200;
        httplib::Client direct(cloud->Host(), cloud->HttpPort());
        const auto served = direct.Get("/media/picture/DEMO00000001/1/a1-1.jpg");
        QVERIFY(served);
        QCOMPARE(served->status, 200);
        QVERIFY(cloud->ClearJournal());
        devcloudtest::DevCloudFault fault;
        fault.group = "media";
        fault.operation = "picture";
        fault.delayMs = 500;
        QVERIFY(cloud->InjectFault(fault));
        const auto clear = qScopeGuard([this] { QVERIFY(cloud->ClearFaults()); });

        PictureDownloader::Limits limits;
        limits.iTransferTimeoutMs = 8000;
        QTemporaryDir folder;
        PictureDownloader downloader(folder.path(), limits);
        DownloadListener listener(&downloader);
        QStringList urls;
        for (int i = 0; i < kPictures; ++i)
            urls << PictureUrl("/media/picture/DEMO00000001/1/a" + std::to_string(7000 + i) + "-1.jpg");
        for (const QString& url : urls)
            downloader.Get(url);
        for (const QString& url : urls) {
            downloader.Get(url);
            downloader.AddDownload(url);
        }
        QTRY_VERIFY_WITH_TIMEOUT(listener.answers.size() >= size_t(kPictures), 10 * kWaitMs);
        QCOMPARE(listener.answers.size(), size_t(kPictures));
        for (const QString& url : urls) {
            const auto answers = listener.For(url);
            QCOMPARE(answers.size(), size_t(1));
            QCOMPARE(answers[0].iError, 0);
            QFile file(answers[0].strFilePath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray::fromStdString(served->body));
        }
        const QHash<QString, int> requests = PictureRequests(*cloud);
        QCOMPARE(requests.size(), kPictures);
        for (const QString& url : urls)
            QCOMPARE(requests.value(QUrl(url).path()), 1);
    }
};

QTEST_GUILESS_MAIN(PictureDownloaderDevCloudTest)
#include "PictureDownloaderDevCloudTest.moc"
