// The files settings name: read only when a regular file under its cap, never waited on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <future>

#include "System/SettingsFile.h"

// Qt Test runs a slot once for each row of the _data slot with the same name. A new kind of file
// needs a row and, unless a missing file is meant, a branch in the slot that makes it.
class SettingsFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsOnlyRegularFilesUnderTheCap_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("read");
        QTest::newRow("regular file") << "file" << true;
        QTest::newRow("regular file over the cap") << "big" << false;
        QTest::newRow("FIFO without a writer") << "fifo" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("device") << "device" << false;
    }
    void readsOnlyRegularFilesUnderTheCap()
    {
        QFETCH(QString, kind);
        QFETCH(bool, read);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path = dir.filePath(kind);
        if (kind == "file" || kind == "big") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The cap passed to ReadRegular below is 100 bytes. A file of exactly 100 is still
            // read and one of 101 is refused, so the two rows pin both sides of the limit.
            file.write(QByteArray(kind == "big" ? 101 : 100, 'q'));
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(path.toUtf8().constData(), 0600), 0);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "device") {
            path = QStringLiteral("/dev/zero");
        }

        // On a thread of its own, so that a read that waits fails here instead of hanging.
        auto reading = std::async(std::launch::async, [path] {
            QByteArray bytes;
            const bool ok = SettingsFile::ReadRegular(path, 100, &bytes);
            return std::make_pair(ok, bytes);
        });
        // Failing right away would still hang, because the future of std::async waits for its
        // thread when it is destroyed. On a timeout the write end of the FIFO is opened and closed
        // first, which gives a waiting reader its end of file. O_NONBLOCK keeps that open from
        // waiting when no reader is there.
        if (reading.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            const int writer = ::open(path.toUtf8().constData(), O_WRONLY | O_NONBLOCK);  // lets it end
            if (writer >= 0)
                ::close(writer);
            reading.wait();
            QFAIL("the read waited on the file");
        }
        const auto [ok, bytes] = reading.get();
        QCOMPARE(ok, read);
        // A refused file also has to leave the buffer empty, not partly filled.
        QCOMPARE(bytes, read ? QByteArray(100, 'q') : QByteArray());
    }

    void plainNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("name") << "veskPro.qss" << true;
        // Two dots are refused as the whole name, not as part of a longer one.
        QTest::newRow("name with dots") << "a..b" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("folder part") << "theme/x.qss" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("backslash") << "..\\x" << false;
    }
    void plainNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(SettingsFile::IsPlainName(name), plain);
    }
};

QTEST_GUILESS_MAIN(SettingsFileTest)
#include "SettingsFileTest.moc"
