// The cloud thumbnail loader against a video player that decrypts for real (a toy cipher) on
// the loader thread: a thumbnail decrypted with its key lands in the cache once, a wrong key
// gives the player's code and the placeholder, the 51st thumbnail evicts the first, clearing the
// queue mid-batch drops what was not started, the TCM rule for the password text, the overlay
// frames, thumbnails kept at their full size up to a limit with a tile-sized copy, and the loader
// base with other sizes (as the alarm pictures use it: decoded at the placeholder's size).
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <mutex>

#include "FakeLogic.h"
#include "ToyVideoPlayer.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/Playback/CloudRecordImageLoader.h"

using toy::kMagic;
using toy::Png;
using toy::ToyVideoPlayer;
using toy::Xor;

namespace {

// Both ids must differ from 999, which failuresKeepThePlaceholder uses as an id that no channel
// has.
const int64_t kOpenChannel = 501;
const int64_t kTcmChannel = 502;

// The loader base with the alarm pictures' sizes and a key rule of its own.
class SmallLoader : public PictureLoaderThread {
public:
    // The options come from a static function because the base is constructed first, before this
    // object has members of its own to read.
    SmallLoader() : PictureLoaderThread(SmallOptions()) {}

private:
    static Options SmallOptions()
    {
        Options options;
        // With room for three, the fourth picture in baseWithOtherSizes already pushes out the
        // first.
        options.cacheCapacity = 3;
        options.placeholderSize = QSize(120, 68);
        return options;
    }

protected:
    // Replaces the key rule without calling the video player: the text is decoded from base64, the
    // leading magic bytes are cut off, and the rest is encoded again, since the base expects the
    // plain data as base64 too. The request is not looked at.
    Decryption Decrypt(const ImageLoadInfo_t&, const std::string& base64) override
    {
        Decryption d;
        d.plain = QByteArray::fromBase64(QByteArray::fromStdString(base64)).mid(kMagic.size()).toBase64().toStdString();
        return d;
    }
};

}  // namespace

// The tests share one loader instance, whose thread runs from initTestCase to cleanupTestCase;
// init empties its cache and the player's call list in between. A test writes an encrypted file
// with Request, queues it with AddLoadTask, and waits for the finished signal while the loader
// thread reads the file and calls m_player. The cache and the recorded calls are checked only
// after that signal. Only baseWithOtherSizes builds a loader of its own.
class CloudRecordImageLoaderTest : public QObject {
    Q_OBJECT

    FakeJournal m_journal;
    // Both fakes receive the journal's address, so m_journal has to stay declared above them:
    // members are constructed in this order and destroyed in reverse, which lets the journal
    // outlive them.
    FakeDeviceManager m_devices{&m_journal};
    ToyVideoPlayer m_player{&m_journal};
    QTemporaryDir m_dir;
    // Counts up with each request, so that even two requests for the same URL get separate files
    // and a file still waiting in the queue is never overwritten.
    int m_files = 0;

    // Writes one thumbnail file encrypted under `key` and returns its request.
    ImageLoadInfo_t Request(const QString& url, const QByteArray& key, const QColor& color, int64_t channel,
                            const QString& requestKey = QString(), const QSize& size = QSize(64, 36))
    {
        const QString path = m_dir.filePath(QStringLiteral("thumb%1.bin").arg(++m_files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        // The magic bytes stay readable in front; only the PNG data behind them is combined with
        // the key.
        file.write(kMagic + Xor(Png(color, size.width(), size.height()), key));
        // Closing writes out what QFile still buffers, so the file is complete before its path can
        // reach the loader thread.
        file.close();
        ImageLoadInfo_t info;
        info.strFilePath = path;
        info.strUrl = url;
        // The key travels in the device id field. Without a requestKey it is the key the file was
        // written with; passing another text, as the wrong-key case does, makes the two differ.
        info.strDeviceId = requestKey.isNull() ? QString::fromLatin1(key) : requestKey;
        info.iChannelUID = channel;
        return info;
    }

private slots:
    void initTestCase()
    {
        // The skin pictures are opened by paths starting with "./Skin", so the working directory
        // has to be the program's own before they are loaded.
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        ZRLogic::ChannelInfo_t open;
        open.iUniqueID = kOpenChannel;
        open.strDeviceId = "SERIALOPEN";
        open.strSpare4 = "spare-text";
        m_devices.AddChannel(open);
        ZRLogic::ChannelInfo_t tcm;
        tcm.iUniqueID = kTcmChannel;
        tcm.strDeviceId = "SERIALTCM";
        // TCM is one entry in a comma-separated list here. This channel gets no strSpare4, so a
        // password text seen for it must have come from somewhere else, namely the key.
        tcm.strDeviceAbility = "WLAN,TCM";
        m_devices.AddChannel(tcm);
        // The loader thread reaches the device manager and player through these globals, so they
        // are set before StartThread.
        theClientApp.m_pDeviceManager = &m_devices;
        theClientApp.m_pVideoPlayer = &m_player;
        CloudRecordImageLoader::GetInstance()->StartThread();
    }
    void cleanupTestCase()
    {
        CloudRecordImageLoader* loader = CloudRecordImageLoader::GetInstance();
        loader->StopThread();
        // The thread must have ended before the globals are reset, or a load still in progress
        // could meet a null pointer.
        loader->wait();
        theClientApp.m_pDeviceManager = nullptr;
        theClientApp.m_pVideoPlayer = nullptr;
    }
    void init()
    {
        // QTest calls init before each test function and also before each data row. That is why
        // keepsThumbnailsAtFullSize can use one URL for all its rows: without the clearing, the
        // second row would find it cached and no signal would come.
        CloudRecordImageLoader::GetInstance()->ClearImageCache();
        m_player.ClearCalls();
    }

    void decryptsWithTheKeyOnce()
    {
        CloudRecordImageLoader* loader = CloudRecordImageLoader::GetInstance();
        // The spy is created before the request is queued, because the loader thread may finish at
        // any moment afterwards and an earlier signal would be lost.
        QSignalSpy finished(loader, &CloudRecordImageLoader::SignalLoadImageFinished);
        loader->AddLoadTask(Request(QStringLiteral("http://pic/a"), "key-a", Qt::red, kOpenChannel));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("http://pic/a"));
        QCOMPARE(finished.at(0).at(1).toInt(), 0);
        QVERIFY(loader->IsImageLoaded(QStringLiteral("http://pic/a")));
        QCOMPARE(loader->GetImage(QStringLiteral("http://pic/a")).size(), QSize(64, 36));
        QCOMPARE(loader->GetImage(QStringLiteral("http://pic/a")).pixelColor(5, 5), QColor(Qt::red));
        // A recorded call is a pair: the key from the request, then the password text, here the
        // open channel's strSpare4.
        QCOMPARE(m_player.Calls().at(0), std::make_pair(std::string("key-a"), std::string("spare-text")));

        // Queued again: no second load, no second signal.
        loader->AddLoadTask(Request(QStringLiteral("http://pic/a"), "key-a", Qt::red, kOpenChannel));
        // This request stands behind the repeated one, so its signal shows that the repeat has
        // already been passed over. Without it the test could only wait and hope that nothing more
        // arrives.
        loader->AddLoadTask(Request(QStringLiteral("http://pic/b"), "key-b", Qt::green, kOpenChannel));
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(finished.at(1).at(0).toString(), QStringLiteral("http://pic/b"));
        QCOMPARE(m_player.Calls().size(), size_t(2));

        // After the cache is emptied the same URL loads and signals again.
        loader->ClearImageCache();
        QVERIFY(!loader->IsImageLoaded(QStringLiteral("http://pic/a")));
        loader->AddLoadTask(Request(QStringLiteral("http://pic/a"), "key-a", Qt::red, kOpenChannel));
        QTRY_COMPARE(finished.count(), 3);
        QVERIFY(loader->IsImageLoaded(QStringLiteral("http://pic/a")));
    }

    void failuresKeepThePlaceholder()
    {
        CloudRecordImageLoader* loader = CloudRecordImageLoader::GetInstance();
        QSignalSpy finished(loader, &CloudRecordImageLoader::SignalLoadImageFinished);
        // Wrong key; a missing file (skipped, no signal); an unknown channel (still decrypted);
        // decrypted data that is no picture (0, nothing cached).
        loader->AddLoadTask(Request(QStringLiteral("http://pic/wrong"), "right", Qt::red, kOpenChannel,
                                    QStringLiteral("wrong")));
        ImageLoadInfo_t missing = Request(QStringLiteral("http://pic/missing"), "k", Qt::red, kOpenChannel);
        missing.strFilePath += QStringLiteral(".gone");
        loader->AddLoadTask(missing);
        loader->AddLoadTask(Request(QStringLiteral("http://pic/nochannel"), "k2", Qt::blue, 999));
        // Three requests, two signals: the unknown channel was queued last, so once its signal is
        // there the missing file has been skipped and did not stop the thread.
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("http://pic/wrong"));
        QCOMPARE(finished.at(0).at(1).toInt(), -3);
        QVERIFY(!loader->IsImageLoaded(QStringLiteral("http://pic/wrong")));
        const QImage placeholder = loader->GetImage(QStringLiteral("http://pic/wrong"));
        QCOMPARE(placeholder.size(), QSize(192, 108));
        QCOMPARE(finished.at(1).at(0).toString(), QStringLiteral("http://pic/nochannel"));
        QCOMPARE(finished.at(1).at(1).toInt(), 0);
        // For an id that no channel has, the player still gets the request's key, with an empty
        // password text.
        QCOMPARE(m_player.Calls().back(), std::make_pair(std::string("k2"), std::string()));
    }

    // Decrypted thumbnails are kept at their full size up to 1920 x 1080 (a larger one fitted
    // to it, its shape kept), the tiles draw a copy at their size made on the loader thread, and
    // the download's own decoding (a tile not yet decrypted) gives the same picture.
    void keepsThumbnailsAtFullSize_data()
    {
        QTest::addColumn<QSize>("sent");
        QTest::addColumn<QSize>("kept");
        QTest::newRow("the cloud's 640 x 360") << QSize(640, 360) << QSize(640, 360);
        QTest::newRow("smaller than a tile") << QSize(64, 36) << QSize(64, 36);
        QTest::newRow("1920 x 1080, the largest kept whole") << QSize(1920, 1080) << QSize(1920, 1080);
        // Both sides are over the limit and shrink by the same factor: 2400 x 0.8 = 1920 and 1350
        // x 0.8 = 1080.
        QTest::newRow("wider than the largest") << QSize(2400, 1350) << QSize(1920, 1080);
        // Only the height is over, but the width shrinks with it: 2160 / 2 = 1080 and 540 / 2 =
        // 270.
        QTest::newRow("taller than the largest") << QSize(540, 2160) << QSize(270, 1080);
    }
    void keepsThumbnailsAtFullSize()
    {
        QFETCH(QSize, sent);
        QFETCH(QSize, kept);
        CloudRecordImageLoader* loader = CloudRecordImageLoader::GetInstance();
        QSignalSpy finished(loader, &CloudRecordImageLoader::SignalLoadImageFinished);
        const QString url = QStringLiteral("http://pic/full");
        loader->AddLoadTask(Request(url, "key-f", Qt::magenta, kOpenChannel, QString(), sent));
        // Large pictures decode slowly on a loaded machine.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        QCOMPARE(finished.at(0).at(1).toInt(), 0);
        const QImage picture = loader->GetImage(url);
        QCOMPARE(picture.size(), kept);
        // The last pixel is checked because a picture that did not fill its canvas would show
        // another colour there.
        QCOMPARE(picture.pixelColor(kept.width() - 1, kept.height() - 1), QColor(Qt::magenta));
        const QImage tile = loader->GetTileImage(url);
        // The tile has this size whatever was sent: 64 x 36 is enlarged, and the tall 540 x 2160
        // still fills it to the corner, without margins.
        QCOMPARE(tile.size(), QSize(192, 108));
        QCOMPARE(tile.pixelColor(191, 107), QColor(Qt::magenta));
        // Takes plain PNG bytes and returns the picture directly, with no request, key or signal,
        // and must apply the same size limit as the loader thread.
        QCOMPARE(loader->DecodePicture(Png(Qt::magenta, sent.width(), sent.height())).image.size(), kept);
        // Not cached: the placeholder, for both.
        QCOMPARE(loader->GetTileImage(QStringLiteral("http://pic/none")), loader->GetDefaultImage());
        QCOMPARE(loader->GetImage(QStringLiteral("http://pic/none")), loader->GetDefaultImage());
    }

    void passwordText_data()
    {
        QTest::addColumn<bool>("tcm");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain channel: the spare text") << false << "typed" << "spare";
        QTest::newRow("TCM, key is not the serial: the key") << true << "typed" << "typed";
        // The key is used only if the channel is TCM and the key differs from the serial; in this
        // row the second condition fails, in the first row the first one does.
        QTest::newRow("TCM, key is the serial: the spare text") << true << "SERIAL" << "spare";
    }
    void passwordText()
    {
        QFETCH(bool, tcm);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(CloudRecordImageLoader::DevicePasswordText(tcm, key, "SERIAL", "spare")),
                 expected);
    }

    void tcmChannelDecryptsUnderTheKey()
    {
        CloudRecordImageLoader* loader = CloudRecordImageLoader::GetInstance();
        QSignalSpy finished(loader, &CloudRecordImageLoader::SignalLoadImageFinished);
        loader->AddLoadTask(Request(QStringLiteral("http://pic/tcm"), "digest-text", Qt::yellow, kTcmChannel));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(1).toInt(), 0);
        // The key is not this channel's serial, SERIALTCM, so it is passed twice: as key and as
        // password text.
        QCOMPARE(m_player.Calls().back(), std::make_pair(std::string("digest-text"), std::string("digest-text")));
    }

    void fiftyFirstEvictsTheFirst()
    {
        CloudRecordImageLoader* loader = CloudRecordImageLoader::GetInstance();
        QSignalSpy finished(loader, &CloudRecordImageLoader::SignalLoadImageFinished);
        // Each picture gets its own shade of red, so the pixel read at the end proves that number
        // 51 is stored under its own URL.
        for (int i = 1; i <= 51; ++i)
            loader->AddLoadTask(Request(QStringLiteral("http://pic/%1").arg(i), "k", QColor(i, 0, 0), kOpenChannel));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 51, 60000);  // 51 pictures decoded and scaled
        QCOMPARE(loader->CacheSize(), 50);
        QVERIFY(!loader->IsImageLoaded(QStringLiteral("http://pic/1")));
        QCOMPARE(loader->GetImage(QStringLiteral("http://pic/1")).size(), QSize(192, 108));
        // Number 2 is still there, so exactly the oldest picture made room and not a whole group.
        QVERIFY(loader->IsImageLoaded(QStringLiteral("http://pic/2")));
        QCOMPARE(loader->GetImage(QStringLiteral("http://pic/51")).pixelColor(0, 0), QColor(51, 0, 0));
    }

    void clearMidBatch()
    {
        CloudRecordImageLoader* loader = CloudRecordImageLoader::GetInstance();
        QSignalSpy finished(loader, &CloudRecordImageLoader::SignalLoadImageFinished);
        // Makes the player block inside its next decryption. It has to come before the requests,
        // or the thread could work through some of them before the queue is cleared.
        m_player.Hold();
        for (int i = 1; i <= 5; ++i)
            loader->AddLoadTask(Request(QStringLiteral("http://batch/%1").arg(i), "k", Qt::gray, kOpenChannel));
        QVERIFY(m_player.WaitEntered());  // the first request is being decrypted
        // Only requests 2 to 5 are still queued, because WaitEntered has shown that the first one
        // is with the player. Without that wait the clearing could drop all five, and just one
        // signal would follow.
        loader->ClearLoadTasks();
        loader->AddLoadTask(Request(QStringLiteral("http://batch/new"), "k", Qt::gray, kOpenChannel));
        m_player.Release();
        QTRY_COMPARE(finished.count(), 2);
        // The count passes through 2 even if a dropped request is still going to load, so the test
        // keeps handling events for a moment and then checks that no third signal came.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 2);
        QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("http://batch/1"));
        QCOMPARE(finished.at(1).at(0).toString(), QStringLiteral("http://batch/new"));
        QVERIFY(!loader->IsImageLoaded(QStringLiteral("http://batch/2")));
        QCOMPARE(loader->QueueSize(), 0);
    }

    void overlayPictures()
    {
        CloudRecordImageLoader* loader = CloudRecordImageLoader::GetInstance();
        const QImage strip(QStringLiteral("./Skin/theme1/realplay/video_replay_s.png"));
        // If the strip failed to load, its copies would be null images, and null images compare
        // equal, so the comparisons below could pass without showing anything.
        QVERIFY(!strip.isNull());
        // Frames are 30 pixels wide and lie side by side from the left, so frame 2 starts at x = 2
        // x 30 = 60, and frame 1 of the lock strip below at 30.
        QCOMPARE(loader->GetReplayImage(2), strip.copy(60, 0, 30, 30));
        QCOMPARE(loader->GetReplayImage(2).size(), QSize(30, 30));
        QVERIFY(loader->GetReplayImage(0) != loader->GetReplayImage(2));
        QCOMPARE(loader->GetLockImage(1), QImage(QStringLiteral("./Skin/theme1/realplay/video_lock_s.png")).copy(30, 0, 30, 30));
        QVERIFY(!loader->GetSelectImage().isNull());
        QVERIFY(!loader->GetFileBackgroundImage().isNull());
        QVERIFY(!loader->GetRoundRectImage().isNull());
    }

    void baseWithOtherSizes()
    {
        SmallLoader loader;
        // The placeholder can be read before the thread is started, already at the size given in
        // the options.
        QCOMPARE(loader.GetDefaultImage().size(), QSize(120, 68));
        QSignalSpy finished(&loader, &PictureLoaderThread::SignalLoadImageFinished);
        loader.StartThread();
        for (int i = 1; i <= 4; ++i)
            loader.AddLoadTask(Request(QStringLiteral("http://alarm/%1").arg(i), QByteArray(1, '\0'), Qt::cyan, 0,
                                       QString(), QSize(640, 360)));
        QTRY_COMPARE(finished.count(), 4);
        // Four loaded, three kept: the capacity is the one from SmallOptions, not the 50 of the
        // shared loader.
        QCOMPARE(loader.CacheSize(), 3);
        // Without a full-size limit pictures are kept at the placeholder's size.
        QCOMPARE(loader.GetImage(QStringLiteral("http://alarm/4")).size(), QSize(120, 68));
        QCOMPARE(loader.GetTileImage(QStringLiteral("http://alarm/4")).size(), QSize(120, 68));
        QVERIFY(!loader.IsImageLoaded(QStringLiteral("http://alarm/1")));
        QVERIFY(loader.IsImageLoaded(QStringLiteral("http://alarm/4")));
        loader.StopThread();
        // The loader is a local object, so its thread has to end before this function does. The
        // time limit turns a thread that does not stop into a failed check instead of an endless
        // wait.
        QVERIFY(loader.wait(5000));
    }
};

// Unlike a guiless main, this creates a GUI-capable application for the picture work. The
// application object must exist before initTestCase asks for applicationDirPath.
QTEST_MAIN(CloudRecordImageLoaderTest)
#include "CloudRecordImageLoaderTest.moc"
