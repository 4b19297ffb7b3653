// The picture downloader against devcloud with its media server: an open channel's picture
// is saved byte for byte as devcloud serves it, and an HTTP 500 injected on the picture path
// reaches the listeners.
#include <httplib.h>

#include <QFile>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "Common/DownloadManager/PictureDownloader.h"
#include "DevCloudFixture.h"
#include "DownloadListener.h"

namespace {
constexpr int kWaitMs = 30000;
}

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
};

QTEST_GUILESS_MAIN(PictureDownloaderDevCloudTest)
#include "PictureDownloaderDevCloudTest.moc"
