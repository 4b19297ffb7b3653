// Remembered device passwords: the two kinds, the file across a restart (encrypted, never in
// clear), corrupt and misplaced values, removal and clearing, no password in the log, and
// look-ups on another thread while the GUI thread updates.
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Common/CryptoHelper.h"
#include "Common/KeyMemory/KeyMemory.h"
#include "vtl/DPrintLog.h"

namespace {

// Drives KeyMemory against an INI file in a temporary folder that is made anew for each test. A
// restart is played by building one KeyMemory in an inner block, letting it go and building a
// second one over the same folder; some tests edit the file through QSettings before that second
// one loads it. Kind 0 is kept under the RealPlay group and kind 1 under Playback, and other kinds
// are not kept. LogCapture hooks the program-wide logger for as long as it lives, so it has to
// exist before the calls whose lines are wanted.
const QString kLivePassword = QStringLiteral("Live-pass-7Q");
// Mixes ASCII, an umlaut and Chinese characters, so a conversion through Latin-1 on the way to the
// file or back would change it and fail the comparison after the restart.
const QString kPlaybackPassword = QStringLiteral("Wiedergabe-ö密码");

// Every log line written while it lives (all levels).
class LogCapture {
public:
    // The old level is read before it is lowered to 0, because the destructor puts it back. The
    // sink holds this object's address, so the object must stay where it is until the sink is
    // taken off again.
    LogCapture()
    {
        m_level = vtl::DPrintLog::instance()->GetLevel();
        vtl::DPrintLog::instance()->SetLevel(0);
        vtl::DPrintLog::instance()->SetCaptureSink([this](int, const std::string& line) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_lines.push_back(line);
        });
    }
    ~LogCapture()
    {
        // Taken off first: the sink writes to m_lines under m_lock, and both are destroyed once
        // this body ends.
        vtl::DPrintLog::instance()->SetCaptureSink(nullptr);
        vtl::DPrintLog::instance()->SetLevel(m_level);
    }
    // Returns a copy made under the lock, so the caller can walk the lines while other threads may
    // still be logging.
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
    int m_level = 0;
};

}  // namespace

class KeyMemoryTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir* dir = nullptr;
    // Has to match the file name KeyMemory uses inside the folder it is given, since tests both
    // read this file and plant values in it.
    QString Path() const { return dir->path() + QStringLiteral("/KeyMemory.ini"); }
    // A file that is missing or can't be opened gives the same empty array as an empty file. A
    // test that cares about the difference must ask QFile::exists as well.
    QByteArray FileBytes() const
    {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no row sees a file left
    // by another.
    void init()
    {
        dir = new QTemporaryDir();
        QVERIFY(dir->isValid());
    }
    void cleanup()
    {
        // Deleting the QTemporaryDir also removes the folder and what is in it, so each KeyMemory
        // and QSettings of the test must be gone by now; they are locals of the test functions.
        delete dir;
        dir = nullptr;
    }

    void eachKindHasItsOwnMap_data()
    {
        // Each row stores under one kind and states which of the look-ups with kind 0 and kind 1
        // may then succeed. Kinds 2 and -1 must reach neither map.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("playback");
        QTest::newRow("live") << 0 << true << false;
        QTest::newRow("playback") << 1 << false << true;
        QTest::newRow("kind 2") << 2 << false << false;
        QTest::newRow("kind -1") << -1 << false << false;
    }
    void eachKindHasItsOwnMap()
    {
        QFETCH(int, kind);
        QFETCH(bool, live);
        QFETCH(bool, playback);
        KeyMemory keys(dir->path());
        keys.UpdatePassword(QStringLiteral("DEMO00000001"), kLivePassword, kind);
        // A marker for the out parameter: a look-up that misses must return false and also leave
        // the caller's string as it was.
        QString found = QStringLiteral("untouched");
        QCOMPARE(keys.GetPassword(QStringLiteral("DEMO00000001"), &found, 0), live);
        QCOMPARE(found, live ? kLivePassword : QStringLiteral("untouched"));
        found = QStringLiteral("untouched");
        QCOMPARE(keys.GetPassword(QStringLiteral("DEMO00000001"), &found, 1), playback);
        QCOMPARE(found, playback ? kLivePassword : QStringLiteral("untouched"));
        // The row that stored under kind 2 asks for kind 2 again, and the other rows ask for -1.
        // An unknown kind must therefore miss even when the same number was used to store.
        QVERIFY(!keys.GetPassword(QStringLiteral("DEMO00000001"), &found, kind == 2 ? 2 : -1));
        QVERIFY(!keys.GetPassword(QStringLiteral("OTHER"), &found, 0));
        // Serials are kept as given: another case is another serial.
        QVERIFY(!keys.GetPassword(QStringLiteral("demo00000001"), &found, 0));
    }

    void aRestartReloadsBothMapsFromTheEncryptedFile()
    {
        {
            // The inner block ends this KeyMemory before the file is read, as closing the program
            // would.
            KeyMemory keys(dir->path());
            keys.UpdatePassword(QStringLiteral("DEMO00000001"), kLivePassword, 0);
            keys.UpdatePassword(QStringLiteral("DEMO00000001"), kPlaybackPassword, 1);
            keys.UpdatePassword(QStringLiteral("DEMO00000002"), QStringLiteral("first"), 0);
            // The second update of the same serial and kind must replace the first, in memory and
            // in the file: after the reload only "second" may come back.
            keys.UpdatePassword(QStringLiteral("DEMO00000002"), QStringLiteral("second"), 0);
        }
        const QByteArray file = FileBytes();
        QVERIFY(file.contains("[RealPlay]"));
        QVERIFY(file.contains("[Playback]"));
        for (const QString& clear : {kLivePassword, kPlaybackPassword, QStringLiteral("second")}) {
            QVERIFY2(!file.contains(clear.toUtf8()), file.constData());
        }
        KeyMemory keys(dir->path());
        QString found;
        QVERIFY(keys.GetPassword(QStringLiteral("DEMO00000001"), &found, 0));
        QCOMPARE(found, kLivePassword);
        QVERIFY(keys.GetPassword(QStringLiteral("DEMO00000001"), &found, 1));
        QCOMPARE(found, kPlaybackPassword);  // non-ASCII, whole
        QVERIFY(keys.GetPassword(QStringLiteral("DEMO00000002"), &found, 0));
        QCOMPARE(found, QStringLiteral("second"));
    }

    // Two good values are written, the file is then tampered with, and a new KeyMemory loads it.
    // GOOD is left alone as the control: without it, a load that dropped everything would pass
    // too.
    void valuesThatDoNotDecryptAreNotRemembered()
    {
        {
            KeyMemory keys(dir->path());
            keys.UpdatePassword(QStringLiteral("GOOD"), kLivePassword, 0);
            keys.UpdatePassword(QStringLiteral("MOVED"), kLivePassword, 0);
        }
        {
            // QSettings may hold changes back until it is destroyed, so it gets a block of its own
            // that ends before the next KeyMemory reads the file.
            QSettings file(Path(), QSettings::IniFormat);
            // A value under another serial's key, one altered, one not a cipher text at all,
            // and one made for device passwords rather than for this file.
            file.setValue(QStringLiteral("RealPlay/ELSEWHERE"), file.value(QStringLiteral("RealPlay/MOVED")));
            // Read after the copy to ELSEWHERE was made, so that copy stays intact and can only be
            // refused for standing under the wrong serial.
            QString altered = file.value(QStringLiteral("RealPlay/MOVED")).toString();
            // Changes the character whatever it was: an 'x' becomes 'y' and anything else becomes
            // 'x'. The cipher text must be longer than ten characters for this index.
            altered[10] = altered[10] == QLatin1Char('x') ? QLatin1Char('y') : QLatin1Char('x');
            file.setValue(QStringLiteral("RealPlay/MOVED"), altered);
            file.setValue(QStringLiteral("Playback/GARBAGE"), QStringLiteral("not a cipher text"));
            file.setValue(QStringLiteral("Playback/DEVICE"),
                          CryptoHelper::Instance()->EncryptDevicePassword(QStringLiteral("DEVICE"), kLivePassword));
        }
        KeyMemory keys(dir->path());
        QString found = QStringLiteral("untouched");
        QVERIFY(keys.GetPassword(QStringLiteral("GOOD"), &found, 0));
        QCOMPARE(found, kLivePassword);
        // Set back because the hit on GOOD filled it. None of the four misses below may write to
        // it, which one comparison at the end covers.
        found = QStringLiteral("untouched");
        for (const char* serial : {"ELSEWHERE", "MOVED"}) {
            QVERIFY2(!keys.GetPassword(QString::fromLatin1(serial), &found, 0), serial);
        }
        for (const char* serial : {"GARBAGE", "DEVICE"}) {
            QVERIFY2(!keys.GetPassword(QString::fromLatin1(serial), &found, 1), serial);
        }
        QCOMPARE(found, QStringLiteral("untouched"));
    }

    // The serials contain the group names on purpose. XRealPlayY of kind 1 is stored as
    // Playback/XRealPlayY, so a loader that searched the whole key for "RealPlay" would put it in
    // the wrong map; PlaybackCam of kind 0 tests the opposite mistake.
    void theGroupDecidesTheKindWhateverTheSerialHolds()
    {
        const QString serials[] = {QStringLiteral("XRealPlayY"), QStringLiteral("RealPlay"),
                                   QStringLiteral("Playback")};
        {
            KeyMemory keys(dir->path());
            for (const QString& serial : serials) {
                // Each password is built from its serial, as in "RealPlay-pw", so a value that
                // ends up under another serial shows.
                keys.UpdatePassword(serial, serial + QStringLiteral("-pw"), 1);
            }
            keys.UpdatePassword(QStringLiteral("PlaybackCam"), QStringLiteral("live-pw"), 0);
        }
        KeyMemory keys(dir->path());
        QString found;
        for (const QString& serial : serials) {
            QVERIFY2(keys.GetPassword(serial, &found, 1), qPrintable(serial));
            QCOMPARE(found, serial + QStringLiteral("-pw"));
            QVERIFY2(!keys.GetPassword(serial, &found, 0), qPrintable(serial));
        }
        QVERIFY(keys.GetPassword(QStringLiteral("PlaybackCam"), &found, 0));
        QCOMPARE(found, QStringLiteral("live-pw"));
        QVERIFY(!keys.GetPassword(QStringLiteral("PlaybackCam"), &found, 1));
    }

    void removeForgetsWhatMemoryHoldsAndLeavesFileOnlySerials()
    {
        {
            // Planted before KeyMemory exists and impossible to decrypt, so this serial is in the
            // file but not in memory.
            QSettings file(Path(), QSettings::IniFormat);
            file.setValue(QStringLiteral("RealPlay/FILEONLY"), QStringLiteral("not a cipher text"));
        }
        {
            KeyMemory keys(dir->path());
            keys.UpdatePassword(QStringLiteral("DEMO00000001"), kLivePassword, 0);
            keys.UpdatePassword(QStringLiteral("DEMO00000001"), kLivePassword, 1);
            keys.RemovePassword(QStringLiteral("DEMO00000001"), 0);
            keys.RemovePassword(QStringLiteral("FILEONLY"), 0);
            // Kind 5 has no map, so this must do nothing; the kind 1 entry of the same serial is
            // still found below.
            keys.RemovePassword(QStringLiteral("DEMO00000001"), 5);
            QString found;
            QVERIFY(!keys.GetPassword(QStringLiteral("DEMO00000001"), &found, 0));
            QVERIFY(keys.GetPassword(QStringLiteral("DEMO00000001"), &found, 1));
        }
        QSettings file(Path(), QSettings::IniFormat);
        // The whole key list is compared, so an entry left over from the kind 0 removal would fail
        // as surely as a lost FILEONLY.
        QCOMPARE(file.allKeys(), QStringList({QStringLiteral("Playback/DEMO00000001"),
                                              QStringLiteral("RealPlay/FILEONLY")}));
    }

    void clearAllEmptiesBothMapsAndTheFile()
    {
        {
            KeyMemory keys(dir->path());
            keys.UpdatePassword(QStringLiteral("A"), kLivePassword, 0);
            keys.UpdatePassword(QStringLiteral("B"), kPlaybackPassword, 1);
        }
        // Shows that there was something to clear, or the empty file at the end would prove
        // nothing.
        QVERIFY(FileBytes().contains("[Playback]"));
        KeyMemory keys(dir->path());
        keys.ClearAll();  // the file is emptied while KeyMemory lives on
        QString found;
        QVERIFY(!keys.GetPassword(QStringLiteral("A"), &found, 0));
        QVERIFY(!keys.GetPassword(QStringLiteral("B"), &found, 1));
        // FileBytes gives an empty array for a missing file too, so this check is what tells an
        // emptied file from a deleted one.
        QVERIFY(QFile::exists(Path()));
        QCOMPARE(QSettings(Path(), QSettings::IniFormat).allKeys(), QStringList());
        QCOMPARE(FileBytes().trimmed(), QByteArray());
    }

    void aMissingFolderGivesEmptyMaps()
    {
        KeyMemory keys(dir->path() + QStringLiteral("/not/there"));
        QString found;
        QVERIFY(!keys.GetPassword(QStringLiteral("A"), &found, 0));
        keys.UpdatePassword(QStringLiteral("A"), kLivePassword, 0);  // kept in memory
        QVERIFY(keys.GetPassword(QStringLiteral("A"), &found, 0));
    }

    void noPasswordReachesTheLog()
    {
        // Planted as a value that can't be decrypted, so loading it takes the failure path, where
        // a message could be tempted to quote it.
        const QString corrupt = QStringLiteral("Corrupt-Value-9");
        {
            QSettings file(Path(), QSettings::IniFormat);
            file.setValue(QStringLiteral("RealPlay/BROKEN"), corrupt);
        }
        // Starts before KeyMemory is built so that the lines of the load are caught. The block
        // below ends KeyMemory before the lines are taken, which brings in those of its
        // destructor.
        LogCapture capture;
        {
            KeyMemory keys(dir->path());
            QString found = kPlaybackPassword;  // a look-up that misses must not print it either
            keys.GetPassword(QStringLiteral("DEMO00000001"), &found, 0);
            keys.UpdatePassword(QStringLiteral("DEMO00000001"), kLivePassword, 0);
            keys.GetPassword(QStringLiteral("DEMO00000001"), &found, 0);
            // Kind 7 takes the refusing paths of update and look-up, which may log differently
            // from the normal ones.
            keys.UpdatePassword(QStringLiteral("DEMO00000001"), kLivePassword, 7);
            keys.GetPassword(QStringLiteral("DEMO00000001"), &found, 7);
            keys.RemovePassword(QStringLiteral("DEMO00000001"), 0);
            keys.ClearAll();
            CryptoHelper::Instance()->DecryptDevicePassword(
                QStringLiteral("D"), CryptoHelper::Instance()->EncryptDevicePassword(QStringLiteral("D"), kLivePassword));
        }
        const std::vector<std::string> lines = capture.Lines();
        QVERIFY(!lines.empty());  // the trace lines are there
        for (const std::string& line : lines) {
            for (const QString& secret : {kLivePassword, kPlaybackPassword, corrupt}) {
                QVERIFY2(line.find(secret.toStdString()) == std::string::npos, line.c_str());
            }
        }
    }

    void lookUpsOnAnotherThreadDuringUpdates()
    {
        KeyMemory keys(dir->path());
        // Stored before the thread starts and not touched again, so the reader must find it on
        // each pass.
        keys.UpdatePassword(QStringLiteral("STEADY"), QStringLiteral("steady"), 0);
        std::atomic<bool> stop{false};
        std::atomic<int> wrong{0};
        std::atomic<int> reads{0};
        std::thread reader([&] {
            while (!stop.load()) {
                QString found;
                if (!keys.GetPassword(QStringLiteral("STEADY"), &found, 0) || found != QStringLiteral("steady")) {
                    // The thread only counts. QVERIFY and QCOMPARE leave the function they stand
                    // in when they fail, so the verdict waits until the thread has been joined;
                    // leaving the test earlier would destroy a running std::thread and end the
                    // process.
                    ++wrong;
                }
                // Missing is fine here, as MOVING is absent at first and after each removal. Only
                // a value that is found but lacks the "pw-" start counts as wrong.
                if (keys.GetPassword(QStringLiteral("MOVING"), &found, 1) && !found.startsWith(QLatin1String("pw-"))) {
                    ++wrong;
                }
                ++reads;
            }
        });
        for (int i = 0; i < 200; ++i) {
            keys.UpdatePassword(QStringLiteral("MOVING"), QStringLiteral("pw-%1").arg(i), 1);
            // Adds a new serial each time, even numbers to kind 0 and odd ones to kind 1, so both
            // maps grow while the reader is in them.
            keys.UpdatePassword(QStringLiteral("OTHER%1").arg(i), QStringLiteral("x"), i % 2);
            // True at 49, 99, 149 and 199, so MOVING comes and goes during the loop and is gone at
            // its end.
            if (i % 50 == 49) {
                keys.RemovePassword(QStringLiteral("MOVING"), 1);
            }
        }
        // The updates could be over before the thread has run much. Waiting for 100 passes keeps a
        // count of zero errors from meaning zero look-ups.
        while (reads.load() < 100) {
            std::this_thread::yield();
        }
        stop = true;
        reader.join();
        QCOMPARE(wrong.load(), 0);
    }
};

// Needs an event-capable application object but no GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(KeyMemoryTest)
#include "KeyMemoryTest.moc"
