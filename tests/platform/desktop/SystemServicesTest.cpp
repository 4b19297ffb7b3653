// RandomSource, MachineId and DiskSpace against the real system, and their doubles.
#include "DiskSpaceDouble.h"
#include "MachineIdDouble.h"
#include "RandomSourceDouble.h"
#include "desktop/DiskSpace.h"
#include "desktop/MachineId.h"
#include "desktop/RandomSource.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <set>
#include <vector>

// Pairs each real service with its double: the real class is measured against the running system
// or files in a temporary folder, the double against the fixed answers it was given. Qt Test calls
// the private slots one by one, and a slot whose name ends in _data supplies the rows on which its
// namesake runs, once per row. Each slot builds its own objects and folders, so no state passes
// between them and their order does not matter.
class SystemServicesTest : public QObject {
    Q_OBJECT

private slots:
    void randomBytesFillEveryByteAndDiffer();
    void randomSourceLargeRequestIsFilledToTheEnd();
    void randomSourceRefusesANullBuffer();
    void randomDoubleRepeatsItsPatternOrFails();

    void machineIdReadsTheFirstValidFile_data();
    void machineIdReadsTheFirstValidFile();
    void machineIdOfThisMachine();
    void machineIdDoubleAnswersItsId();

    void diskSpaceOfAnExistingFolderMatchesStorageInfo();
    void diskSpaceOfAMissingFolderIsThatOfItsParent();
    void diskSpaceOfNothingIsUnknown();
    void diskSpaceDoubleAnswersPerFolder();
};

void SystemServicesTest::randomBytesFillEveryByteAndDiffer()
{
    desktop::RandomSource source;
    // Both buffers start as equal zeros, so a Fill that reports success without writing fails the
    // a != b check.
    QByteArray a(65536, '\0');
    QByteArray b(65536, '\0');
    QVERIFY(source.Fill(a.data(), static_cast<size_t>(a.size())));
    QVERIFY(source.Fill(b.data(), static_cast<size_t>(b.size())));
    QVERIFY(a != b);
    // 64 KiB of random bytes hold every byte value (missing one has a chance of about 1e-108).
    std::set<unsigned char> values(a.begin(), a.end());
    QCOMPARE(values.size(), size_t(256));
    // A request for no bytes counts as success, even though nothing is written.
    QVERIFY(source.Fill(a.data(), 0));
}

void SystemServicesTest::randomSourceLargeRequestIsFilledToTheEnd()
{
    // The kernel hands out at most 32 MiB - 1 per call: the tail needs a second call.
    const size_t size = 32u * 1024 * 1024 + 4096;
    // With 32 MiB + 4096 bytes wanted and 32 MiB - 1 from the first call, 4097 remain, so the last
    // 4096 checked below lie wholly in what a later call must supply.
    std::vector<unsigned char> buf(size, 0);
    desktop::RandomSource source;
    QVERIFY(source.Fill(buf.data(), size));
    size_t zeros = 0;
    for (size_t i = size - 4096; i < size; ++i)
        zeros += buf[i] == 0 ? 1 : 0;
    // Random data has about 4096 / 256 = 16 zero bytes here, so 64 leaves ample room for chance,
    // while an untouched tail would count about 4096.
    QVERIFY2(zeros < 64, "the last 4 KiB were not filled");
}

void SystemServicesTest::randomSourceRefusesANullBuffer()
{
    desktop::RandomSource source;
    QVERIFY(!source.Fill(nullptr, 16));
    // The length decides: a null buffer is refused only when bytes are to be written to it.
    QVERIFY(source.Fill(nullptr, 0));
}

void SystemServicesTest::randomDoubleRepeatsItsPatternOrFails()
{
    desktop::RandomSourceDouble source(QByteArray("\x01\x02\x03", 3));
    unsigned char out[7] = {};
    // Seven bytes from a pattern of three: two full rounds, then a cut after the first byte of the
    // third.
    QVERIFY(source.Fill(out, sizeof(out)));
    const unsigned char expected[7] = {1, 2, 3, 1, 2, 3, 1};
    QCOMPARE(QByteArray(reinterpret_cast<char*>(out), 7), QByteArray(reinterpret_cast<const char*>(expected), 7));
    source.SetSucceed(false);
    QVERIFY(!source.Fill(out, sizeof(out)));
    // The refused call is counted as well as the successful one.
    QCOMPARE(source.Calls(), 2);
}

void SystemServicesTest::machineIdReadsTheFirstValidFile_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QString>("expected");
    const QByteArray idA = "0123456789abcdef0123456789abcdef";
    const QByteArray idB = "fedcba9876543210fedcba9876543210";
    QTest::newRow("first holds one") << idA + "\n" << idB << QString::fromLatin1(idA);
    QTest::newRow("upper case, blanks around") << " " + idA.toUpper() + " \n" << idB << QString::fromLatin1(idA);
    // A null array means the file is not created at all, unlike the next row, where it exists but
    // holds only a line break.
    QTest::newRow("first missing") << QByteArray() << idB << QString::fromLatin1(idB);
    QTest::newRow("first empty") << QByteArray("\n") << idB << QString::fromLatin1(idB);
    QTest::newRow("first too short") << idA.left(31) << idB << QString::fromLatin1(idB);
    QTest::newRow("first not hex") << QByteArray("0123456789abcdef0123456789abcdeg") << idB
                                   << QString::fromLatin1(idB);
    // The whole content must be one id: a valid first line does not save a file with more after
    // it.
    QTest::newRow("first with a second line") << idA + "\n" + idA << idB << QString::fromLatin1(idB);
    QTest::newRow("none valid") << QByteArray("x") << QByteArray("y") << QString();
}

void SystemServicesTest::machineIdReadsTheFirstValidFile()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString a = dir.filePath(QStringLiteral("a"));
    const QString b = dir.filePath(QStringLiteral("b"));
    // Tests for null, not empty, so that only the "first missing" row leaves the file out.
    if (!first.isNull()) {
        QFile f(a);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(first);
    }
    QFile g(b);
    QVERIFY(g.open(QIODevice::WriteOnly));
    g.write(second);
    // Closing flushes the buffered bytes before MachineId reads the file; f above is closed by
    // leaving its block.
    g.close();
    QCOMPARE(desktop::MachineId({a, b}).Id(), expected);
}

void SystemServicesTest::machineIdOfThisMachine()
{
    QFile file(QStringLiteral("/etc/machine-id"));
    if (!file.open(QIODevice::ReadOnly))
        QSKIP("this machine has no /etc/machine-id");
    const QString content = QString::fromLatin1(file.readAll().trimmed());
    if (content.size() != 32)
        QSKIP("this machine's /etc/machine-id holds no id");
    // Lower-cased because Id() gives lower case whatever the file holds.
    QCOMPARE(desktop::MachineId().Id(), content.toLower());
}

void SystemServicesTest::machineIdDoubleAnswersItsId()
{
    QCOMPARE(desktop::MachineIdDouble(QStringLiteral("abc")).Id(), QStringLiteral("abc"));
    QVERIFY(desktop::MachineIdDouble().Id().isEmpty());
}

void SystemServicesTest::diskSpaceOfAnExistingFolderMatchesStorageInfo()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const qint64 bytes = desktop::DiskSpace().BytesAvailable(dir.path());
    const qint64 expected = QStorageInfo(dir.path()).bytesAvailable();
    QVERIFY(bytes > 0);
    // Other processes write meanwhile: the two answers agree within 64 MiB.
    QVERIFY2(qAbs(bytes - expected) < 64 * 1024 * 1024, qPrintable(QStringLiteral("%1 vs %2").arg(bytes).arg(expected)));
}

void SystemServicesTest::diskSpaceOfAMissingFolderIsThatOfItsParent()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Three levels are missing, so the answer must come from the nearest folder that exists, not
    // just one step up.
    const QString missing = dir.filePath(QStringLiteral("Capture/2020/05"));
    const qint64 bytes = desktop::DiskSpace().BytesAvailable(missing);
    QVERIFY(bytes > 0);
    QVERIFY(qAbs(bytes - QStorageInfo(dir.path()).bytesAvailable()) < 64 * 1024 * 1024);
    QVERIFY(!QDir(missing).exists());  // measuring makes no folder
}

void SystemServicesTest::diskSpaceOfNothingIsUnknown()
{
    // -1 stays distinct from 0, which is a real answer for a full disk.
    QCOMPARE(desktop::DiskSpace().BytesAvailable(QString()), qint64(-1));
}

void SystemServicesTest::diskSpaceDoubleAnswersPerFolder()
{
    desktop::DiskSpaceDouble space(1000);
    space.SetBytesBelow(QStringLiteral("/data"), 5);
    QCOMPARE(space.BytesAvailable(QStringLiteral("/data/x")), qint64(5));
    QCOMPARE(space.BytesAvailable(QStringLiteral("/data")), qint64(5));
    // Shares the characters "/data" but is not below that folder, so it gets the default: matching
    // goes by whole path parts.
    QCOMPARE(space.BytesAvailable(QStringLiteral("/database")), qint64(1000));
    QCOMPARE(space.Queries().size(), 3);
}

QTEST_GUILESS_MAIN(SystemServicesTest)
#include "SystemServicesTest.moc"
