// The alarm picture loader against a video player that decrypts for real (a toy cipher) on the
// loader thread: the key rule (remembered playback password, then the serial; what a failure
// reports with a live-view password or an unencrypted channel), the 100-picture cache with its
// 120 x 68 placeholder, clearing mid-batch, and an unknown channel ending its batch.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "Common/KeyMemory/KeyMemory.h"
#include "DeviceManager/ChannelInfo.h"
#include "FakeLogic.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/AlarmMessage/AlarmImgLoader.h"
#include "ToyVideoPlayer.h"

namespace {
const int64_t kPlain = 11;       // encryption mode 0, serial "SN-PLAIN"
const int64_t kEncrypted = 12;   // mode 1, serial "SN-ENC"
const int64_t kLiveOnly = 13;    // mode 1, serial "SN-LIVE", only a live-view password remembered
const int64_t kPlayback = 14;    // mode 1, serial "SN-PB", a playback password remembered
const int64_t kUnknown = 99;
}  // namespace

// One loader, the AlarmImgLoader singleton, runs its thread from initTestCase to cleanupTestCase
// and serves the tests in turn. A test writes a toy-encrypted file, queues it with AddLoadTask,
// waits on SignalLoadImageFinished, then looks at the cache and at the keys the player recorded.
class AlarmImgLoaderTest : public QObject {
    Q_OBJECT

    FakeJournal m_journal;
    // Declared after the journal because it is handed the journal's address: members are built in
    // this order and destroyed in reverse, so the journal outlives both fakes.
    FakeDeviceManager m_devices{&m_journal};
    toy::ToyVideoPlayer m_player{&m_journal};
    // Holds the picture files as well as the directory given to KeyMemory, and deletes its
    // contents when the test object goes.
    QTemporaryDir m_dir;
    std::unique_ptr<KeyMemory> m_keys;
    int m_files = 0;

    // Writes a picture of one colour encrypted with key and returns the request for it. The key
    // used here is independent of the channel, so passing one that the channel's rule does not
    // arrive at makes the decryption fail.
    ImageLoadInfo_t Request(const QString& url, const QByteArray& key, const QColor& color, int64_t channel)
    {
        // The counter gives each request a file of its own (alarm1.bin, alarm2.bin and so on), so
        // a new request never overwrites a file the loader thread may still be reading.
        const QString path = m_dir.filePath(QStringLiteral("alarm%1.bin").arg(++m_files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(toy::Encrypted(color, key));
        file.close();
        ImageLoadInfo_t info;
        info.strFilePath = path;
        info.strUrl = url;
        info.iChannelUID = channel;
        return info;
    }
    void AddChannel(int64_t uid, const std::string& serial, int mode)
    {
        ZRLogic::ChannelInfo_t channel;
        channel.iUniqueID = uid;
        channel.strDeviceId = serial;
        channel.iEncryptMode = mode;
        m_devices.AddChannel(channel);
    }

private slots:
    // The fakes, the channels and the remembered passwords must be in place before StartThread,
    // since the loader thread works with them from its first task on.
    void initTestCase()
    {
        // overlayFrames opens its skin picture by a path relative to the current directory, so the
        // run must not depend on where it was started from.
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        AddChannel(kPlain, "SN-PLAIN", 0);
        AddChannel(kEncrypted, "SN-ENC", 1);
        AddChannel(kLiveOnly, "SN-LIVE", 1);
        AddChannel(kPlayback, "SN-PB", 1);
        m_keys = std::make_unique<KeyMemory>(m_dir.path());
        // The last argument tells the two kinds of password apart: 0 files it as a live-view
        // password, 1 as a playback password. Only the second kind is expected among the keys
        // tried.
        m_keys->UpdatePassword(QStringLiteral("SN-LIVE"), QStringLiteral("live-pass"), 0);
        m_keys->UpdatePassword(QStringLiteral("SN-PB"), QStringLiteral("pb-pass"), 1);
        theClientApp.m_pDeviceManager = &m_devices;
        theClientApp.m_pVideoPlayer = &m_player;
        theClientApp.m_pKeyMemory = m_keys.get();
        AlarmImgLoader::GetInstance()->StartThread();
    }
    void cleanupTestCase()
    {
        AlarmImgLoader* loader = AlarmImgLoader::GetInstance();
        // The thread has to be over before the pointers are cleared and the fakes are destroyed,
        // so wait() follows the stop request; otherwise a running task could still reach them.
        loader->StopThread();
        loader->wait();
        theClientApp.m_pDeviceManager = nullptr;
        theClientApp.m_pVideoPlayer = nullptr;
        theClientApp.m_pKeyMemory = nullptr;
    }
    void init()
    {
        // The loader is shared, so pictures left by an earlier test would upset the cache counts,
        // and its recorded calls would be added to those of the next test.
        AlarmImgLoader::GetInstance()->ClearImageCache();
        m_player.ClearCalls();
    }

    // The result and cached columns are separate on purpose: 0 does not mean that a picture was
    // loaded. Files encrypted with "other" match neither a password nor a serial, so every key
    // tried on them fails, and the channel alone decides whether that is reported as kKeyRefused
    // or as 0.
    void keyRule_data()
    {
        QTest::addColumn<qlonglong>("channel");
        QTest::addColumn<QByteArray>("cipherKey");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("cached");
        QTest::addColumn<QStringList>("keysTried");
        QTest::newRow("serial as the key") << qlonglong(kEncrypted) << QByteArray("SN-ENC") << 0 << true
                                           << QStringList{"SN-ENC"};
        QTest::newRow("playback password first") << qlonglong(kPlayback) << QByteArray("pb-pass") << 0 << true
                                                 << QStringList{"pb-pass"};
        QTest::newRow("playback password refused: the serial is tried next")
            << qlonglong(kPlayback) << QByteArray("other") << int(AlarmImgLoader::kKeyRefused) << false
            << QStringList{"pb-pass", "SN-PB"};
        QTest::newRow("wrong key on an encrypted channel: the SDK's code")
            << qlonglong(kEncrypted) << QByteArray("other") << int(AlarmImgLoader::kKeyRefused) << false
            << QStringList{"SN-ENC"};
        QTest::newRow("mode 0: 0 and the placeholder") << qlonglong(kPlain) << QByteArray("other") << 0 << false
                                                       << QStringList{"SN-PLAIN"};
        QTest::newRow("live-view password only: 0") << qlonglong(kLiveOnly) << QByteArray("other") << 0 << false
                                                     << QStringList{"SN-LIVE"};
    }
    void keyRule()
    {
        QFETCH(qlonglong, channel);
        QFETCH(QByteArray, cipherKey);
        QFETCH(int, result);
        QFETCH(bool, cached);
        QFETCH(QStringList, keysTried);
        AlarmImgLoader* loader = AlarmImgLoader::GetInstance();
        QSignalSpy finished(loader, &AlarmImgLoader::SignalLoadImageFinished);
        const QString url = QStringLiteral("http://alarm/key/%1").arg(QTest::currentDataTag());
        loader->AddLoadTask(Request(url, cipherKey, Qt::red, channel));
        // The work is done on the loader thread, so the test polls while events run. The checks
        // below rely on the cache being up to date by the time the signal is seen.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toString(), url);
        QCOMPARE(finished.at(0).at(1).toInt(), result);
        QCOMPARE(loader->IsImageLoaded(url), cached);
        const QImage image = loader->GetImage(url);
        if (cached) {
            QCOMPARE(image.pixelColor(3, 3), QColor(Qt::red));
        } else {
            QCOMPARE(image.size(), QSize(120, 68));
            QCOMPARE(image, loader->GetDefaultImage());
        }
        QStringList tried;
        // Each recorded call is a pair, the key tried and then the password text. Searching
        // backwards from position 0 can match only at the very start, which makes the check below
        // a prefix test.
        for (const auto& call : m_player.Calls()) {
            tried << QString::fromStdString(call.first);
            // The device serial goes along as the password text, never a remembered secret.
            QVERIFY(call.second.rfind("SN-", 0) == 0);
        }
        QCOMPARE(tried, keysTried);
    }

    // A file longer than any picture the video player decrypts (a hostile cloud's 16 MB alarm
    // picture) is never read nor decrypted: the tile keeps its default; one as long as a
    // decryption takes is tried.
    void aFileLongerThanADecryptionTakesIsNeverRead_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("calls");
        // Both sides of the limit are covered. Even the file that is tried holds only the letter
        // j, so it yields no picture; the rows differ in the number of player calls alone.
        QTest::newRow("as long as a decryption takes") << PictureLoaderThread::MaxFileBytes() << 1;
        QTest::newRow("a byte longer") << PictureLoaderThread::MaxFileBytes() + 1 << 0;
        QTest::newRow("16 MB") << qint64(16000000) << 0;
    }
    void aFileLongerThanADecryptionTakesIsNeverRead()
    {
        QFETCH(qint64, bytes);
        QFETCH(int, calls);
        AlarmImgLoader* loader = AlarmImgLoader::GetInstance();
        QSignalSpy finished(loader, &AlarmImgLoader::SignalLoadImageFinished);
        const QString url = QStringLiteral("http://alarm/long/%1").arg(bytes);
        const QString path = m_dir.filePath(QStringLiteral("long%1.bin").arg(bytes));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray(static_cast<int>(bytes), 'j')) == bytes);
        file.close();
        ImageLoadInfo_t info;
        info.strFilePath = path;
        info.strUrl = url;
        // On a mode 0 channel a failed decryption reports 0, so the result is the same whether the
        // file was tried or skipped.
        info.iChannelUID = kPlain;
        loader->AddLoadTask(info);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toString(), url);
        QCOMPARE(finished.at(0).at(1).toInt(), 0);
        QVERIFY(!loader->IsImageLoaded(url));
        QCOMPARE(int(m_player.Calls().size()), calls);
    }

    void hundredAndFirstEvictsTheFirst()
    {
        AlarmImgLoader* loader = AlarmImgLoader::GetInstance();
        QSignalSpy finished(loader, &AlarmImgLoader::SignalLoadImageFinished);
        // The red value equals the number in the URL, so picture 101 can be told from the other
        // hundred by its colour.
        for (int i = 1; i <= 101; ++i)
            loader->AddLoadTask(Request(QStringLiteral("http://alarm/%1").arg(i), "SN-ENC", QColor(i, 0, 0),
                                        kEncrypted));
        // A hundred and one files may take longer than the default wait allows.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 101, 60000);
        QCOMPARE(loader->CacheSize(), 100);
        QVERIFY(!loader->IsImageLoaded(QStringLiteral("http://alarm/1")));
        QCOMPARE(loader->GetImage(QStringLiteral("http://alarm/1")).size(), QSize(120, 68));
        QCOMPARE(loader->GetImage(QStringLiteral("http://alarm/101")).pixelColor(0, 0), QColor(101, 0, 0));

        // A cached URL is not loaded again and signals nothing.
        m_player.ClearCalls();
        // Pictures 2 to 101 remain cached at this point, so 50 is a hit. The request queued after
        // it gives the test something to wait for: its signal is the 102nd and its decryption the
        // only one, which shows that 50 caused neither.
        loader->AddLoadTask(Request(QStringLiteral("http://alarm/50"), "SN-ENC", Qt::blue, kEncrypted));
        loader->AddLoadTask(Request(QStringLiteral("http://alarm/after"), "SN-ENC", Qt::blue, kEncrypted));
        QTRY_COMPARE(finished.count(), 102);
        QCOMPARE(finished.last().at(0).toString(), QStringLiteral("http://alarm/after"));
        QCOMPARE(m_player.Calls().size(), size_t(1));
    }

    void clearMidBatch()
    {
        AlarmImgLoader* loader = AlarmImgLoader::GetInstance();
        QSignalSpy finished(loader, &AlarmImgLoader::SignalLoadImageFinished);
        // While held, the player keeps the loader inside a decryption, so the queue can be changed
        // at a known moment.
        m_player.Hold();
        for (int i = 1; i <= 5; ++i)
            loader->AddLoadTask(Request(QStringLiteral("http://mid/%1").arg(i), "SN-ENC", Qt::gray, kEncrypted));
        // Once this returns, request 1 is being decrypted. However many of the other four the
        // loader had already taken into its batch, the outcome must be the same.
        QVERIFY(m_player.WaitEntered());
        // Drops requests 2 to 5 but not the one in progress, which still finishes and signals.
        // With the request added afterwards that makes two signals, mid/1 and mid/new.
        loader->ClearLoadTasks();
        loader->AddLoadTask(Request(QStringLiteral("http://mid/new"), "SN-ENC", Qt::gray, kEncrypted));
        m_player.Release();
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("http://mid/1"));
        QCOMPARE(finished.at(1).at(0).toString(), QStringLiteral("http://mid/new"));
        QVERIFY(!loader->IsImageLoaded(QStringLiteral("http://mid/2")));
        QCOMPARE(loader->QueueSize(), 0);
    }

    void unknownChannelEndsTheBatch()
    {
        AlarmImgLoader* loader = AlarmImgLoader::GetInstance();
        QSignalSpy finished(loader, &AlarmImgLoader::SignalLoadImageFinished);
        // Holding the first request keeps the loader busy, so that the next three gather in the
        // queue and are taken together.
        m_player.Hold();
        loader->AddLoadTask(Request(QStringLiteral("http://unk/first"), "SN-ENC", Qt::gray, kEncrypted));
        QVERIFY(m_player.WaitEntered());
        // Queued while the first batch runs: one batch of three, the middle one unknown.
        loader->AddLoadTask(Request(QStringLiteral("http://unk/a"), "SN-ENC", Qt::gray, kEncrypted));
        loader->AddLoadTask(Request(QStringLiteral("http://unk/b"), "SN-ENC", Qt::gray, kUnknown));
        loader->AddLoadTask(Request(QStringLiteral("http://unk/c"), "SN-ENC", Qt::gray, kEncrypted));
        m_player.Release();
        // The two signals are for first and a. The unknown channel b gives none, and c, queued
        // behind it in the same batch, is given up with it.
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(finished.at(1).at(0).toString(), QStringLiteral("http://unk/a"));
        // Asked again later, c is handled in a batch of its own.
        loader->AddLoadTask(Request(QStringLiteral("http://unk/c"), "SN-ENC", Qt::gray, kEncrypted));
        QTRY_COMPARE(finished.count(), 3);
        QCOMPARE(finished.at(2).at(0).toString(), QStringLiteral("http://unk/c"));
        QVERIFY(!loader->IsImageLoaded(QStringLiteral("http://unk/b")));
    }

    void overlayFrames()
    {
        AlarmImgLoader* loader = AlarmImgLoader::GetInstance();
        // Lock frames lie side by side in one strip, 30 pixels wide each, so frame 1 starts at x =
        // 30. Two null images would compare equal if the file failed to load, which is why the
        // size is checked as well.
        QCOMPARE(loader->GetLockImage(1),
                 QImage(QStringLiteral("./Skin/theme1/realplay/video_lock_s.png")).copy(30, 0, 30, 30));
        QCOMPARE(loader->GetLockImage(1).size(), QSize(30, 30));
        QVERIFY(!loader->GetSelectImage().isNull());
        QCOMPARE(loader->GetDefaultImage().size(), QSize(120, 68));
    }
};

QTEST_MAIN(AlarmImgLoaderTest)
#include "AlarmImgLoaderTest.moc"
