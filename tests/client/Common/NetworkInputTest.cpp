// What the program makes of pictures and texts from the network: a picture's declared size is
// checked before anything is decoded (the refused file read only as far as its header), a
// picture within the limits comes out at the size of its place, the scaled-picture loader
// decodes each picture once on its own workers and keeps the result, a refused picture leaves
// one log line and never an answer; texts are cut to their place with an ellipsis.
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>
#include <string>

#include "Common/PictureDecoder.h"
#include "Common/ScaledPictureLoader.h"
#include "Common/TextCut.h"
#include "HostilePictures.h"
#include "LogLines.h"

namespace {

// A buffer that counts the bytes a reader takes from it.
class CountingBuffer : public QBuffer {
public:
    // The data is set before opening because QBuffer ignores setData while it is open.
    explicit CountingBuffer(const QByteArray& bytes)
    {
        setData(bytes);
        open(QIODevice::ReadOnly);
    }
    qint64 BytesRead() const { return m_read; }

protected:
    // Reads from the device go through this override, so the total covers whatever the decoder and
    // the image readers beneath it take.
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = QBuffer::readData(data, maxSize);
        // The result is -1 on an error and 0 when nothing was read; adding an error would lower
        // the total.
        if (n > 0)
            m_read += n;
        return n;
    }

private:
    qint64 m_read = 0;
};

// This is 1 MiB, far more than the 64 KiB the test allows to be read, so a reader that runs on
// past the header is noticed.
constexpr int kTail = 1 << 20;  // what follows a hostile header: never to be read

}  // namespace

// Works on bytes and temporary files made by the tests themselves, without a network. The loader
// tests depend on the event loop: answers come only while it runs, as it does inside QTRY_COMPARE
// and processEvents.
class NetworkInputTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hugeDeclaredSizeRefusedFromTheHeader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("declared");
        QTest::newRow("png 65000 x 65000") << hostile::PngDeclaring(65000, 65000, kTail) << QSize(65000, 65000);
        QTest::newRow("jpeg 65500 x 65500") << hostile::JpegDeclaring(65500, 65500, kTail) << QSize(65500, 65500);
        QTest::newRow("png 20000 x 20000") << hostile::PngDeclaring(20000, 20000, kTail) << QSize(20000, 20000);
        // Few pixels in all, but one side is over 8192, so the limit on a side applies by itself.
        QTest::newRow("png 8193 x 10: one side") << hostile::PngDeclaring(8193, 10, kTail) << QSize(8193, 10);
        // Both sides are within 8192, but at 4 bytes a pixel this is 8192 * 8192 * 4 bytes = 256
        // MiB, so the limit on the total refuses it.
        QTest::newRow("png 8192 x 8192: 256 MiB of pixels")
            << hostile::PngDeclaring(8192, 8192, kTail) << QSize(8192, 8192);
        // 4097 * 4096 * 4 = 67125248 bytes, which is 16384 over the 67108864 of 64 MiB: one column
        // of 4096 pixels too many.
        QTest::newRow("png 4097 x 4096: 64 MiB and a column")
            << hostile::PngDeclaring(4097, 4096, kTail) << QSize(4097, 4096);
    }
    void hugeDeclaredSizeRefusedFromTheHeader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, declared);
        CountingBuffer device(bytes);
        // The place is only 100 by 100, yet the picture must be refused: the limits apply to the
        // declared size, not to the size wanted.
        const PictureDecoder::Result result = PictureDecoder::Decode(&device, QSize(100, 100), Qt::KeepAspectRatio);
        QVERIFY(result.image.isNull());
        QVERIFY(result.bOverLimit);
        QCOMPARE(result.declared, declared);
        // The reason has to name the declared width, so that a log line made from it tells which
        // size was refused.
        QVERIFY2(result.strWhy.contains(QString::number(declared.width())), qPrintable(result.strWhy));
        // Only the header was read: not the picture's data, not what follows it.
        QVERIFY2(device.BytesRead() < 64 * 1024, qPrintable(QString::number(device.BytesRead())));
    }

    void limitsAreTheStatedOnes()
    {
        // CheckDeclared returns the reason for a refusal, and an empty text means accepted. 8192 *
        // 2048 * 4 is exactly 64 MiB with one side at its limit, so both limits are inclusive.
        QVERIFY(PictureDecoder::CheckDeclared(QSize(8192, 2048)).isEmpty());
        QVERIFY(PictureDecoder::CheckDeclared(QSize(4096, 4096)).isEmpty());  // 64 MiB exactly
        QVERIFY(!PictureDecoder::CheckDeclared(QSize(8193, 1)).isEmpty());
        QVERIFY(!PictureDecoder::CheckDeclared(QSize(1, 8193)).isEmpty());
        QVERIFY(!PictureDecoder::CheckDeclared(QSize(4096, 4097)).isEmpty());
        // A default QSize is -1 by -1; a size that is not valid is refused as well.
        QVERIFY(!PictureDecoder::CheckDeclared(QSize()).isEmpty());
        PictureDecoder::Limits small;
        // The number of bytes has its own limit. The test relies on the encoded 64 by 64 picture
        // taking more than 100 bytes, and the refusal sets the same bOverLimit flag as one for
        // size.
        small.iMaxFileBytes = 100;
        const PictureDecoder::Result big = PictureDecoder::DecodeBytes(hostile::Picture(QSize(64, 64), Qt::red), QSize(),
                                                                       Qt::KeepAspectRatio, small);
        QVERIFY(big.bOverLimit);
        QVERIFY(big.image.isNull());
    }

    void decodedAtThePlaceSize_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("place");
        // The aspect mode travels as an int and is cast back in the test.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSize>("expected");
        const QByteArray png = hostile::Picture(QSize(1000, 500), QColor(200, 0, 0));
        const QByteArray jpeg = hostile::Picture(QSize(2000, 1000), QColor(0, 0, 200), "JPG");
        // 1000 by 500 has to fit in 100 by 100: the width needs the factor 0.1, which makes the
        // height 50.
        QTest::newRow("png kept aspect") << png << QSize(100, 100) << int(Qt::KeepAspectRatio) << QSize(100, 50);
        QTest::newRow("png stretched") << png << QSize(88, 88) << int(Qt::IgnoreAspectRatio) << QSize(88, 88);
        QTest::newRow("jpeg scaled while decoding") << jpeg << QSize(30, 30) << int(Qt::IgnoreAspectRatio)
                                                    << QSize(30, 30);
        // A picture smaller than its place keeps its own size; it is only ever scaled down.
        QTest::newRow("a larger place: not enlarged") << png << QSize(2000, 2000) << int(Qt::KeepAspectRatio)
                                                      << QSize(1000, 500);
        // The width allows the factor 0.5 and the height 4. The smaller one decides, which gives
        // 500 by 250.
        QTest::newRow("wider than its place") << png << QSize(500, 2000) << int(Qt::KeepAspectRatio) << QSize(500, 250);
        // An invalid place size means no scaling at all.
        QTest::newRow("no place: own size") << png << QSize() << int(Qt::KeepAspectRatio) << QSize(1000, 500);
    }
    void decodedAtThePlaceSize()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, place);
        QFETCH(int, mode);
        QFETCH(QSize, expected);
        const PictureDecoder::Result result =
            PictureDecoder::DecodeBytes(bytes, place, static_cast<Qt::AspectRatioMode>(mode));
        QVERIFY2(result.strWhy.isEmpty(), qPrintable(result.strWhy));
        QCOMPARE(result.image.size(), expected);
    }

    void notAPictureIsNoRefusalForItsSize()
    {
        const PictureDecoder::Result result =
            PictureDecoder::DecodeBytes(QByteArray("<html>not a picture</html>"), QSize(10, 10), Qt::KeepAspectRatio);
        QVERIFY(result.image.isNull());
        // Both kinds of failure give a null image and a reason; this flag is what tells a refusal
        // for size from bytes that are no picture.
        QVERIFY(!result.bOverLimit);
        QVERIFY(!result.strWhy.isEmpty());
    }

    // Decoded once, by a worker, never inside the call; later asks come from the cache.
    void loaderDecodesOnceOffTheGuiThread()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("logo.png"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(hostile::Picture(QSize(640, 480), QColor(0, 150, 0)));
        out.close();

        ScaledPictureLoader loader;
        QObject receiver;
        QList<QImage> answers;
        const auto ready = [&](const QImage& picture) { answers << picture; };
        loader.Load(file, QSize(30, 30), Qt::IgnoreAspectRatio, &receiver, ready);
        // The same file, size and mode while the first request is still open: it waits for that
        // decode, and each of the two requests gets its own answer.
        loader.Load(file, QSize(30, 30), Qt::IgnoreAspectRatio, &receiver, ready);  // joins
        QVERIFY(answers.isEmpty());  // never inside the call
        // Runs the event loop until the count is reached or the time is up, which lets the
        // workers' results be delivered.
        QTRY_COMPARE(answers.size(), 2);
        QCOMPARE(answers.at(0).size(), QSize(30, 30));
        QCOMPARE(answers.at(0).pixelColor(15, 15), QColor(0, 150, 0));
        QCOMPARE(loader.GetCounts().iDecodes, 1);
        QCOMPARE(loader.GetCounts().iJoined, 1);

        loader.Load(file, QSize(30, 30), Qt::IgnoreAspectRatio, &receiver, ready);
        // A cached picture is not handed over inside the call either, so callers can rely on the
        // same order in both cases. The event loop has not run since Load, so the count must still
        // be 2.
        QVERIFY(answers.size() == 2);
        QTRY_COMPARE(answers.size(), 3);
        QCOMPARE(loader.GetCounts().iDecodes, 1);
        QCOMPARE(loader.GetCounts().iCacheHits, 1);
        // Cached gives the picture directly, without a callback.
        QCOMPARE(loader.Cached(file, QSize(30, 30), Qt::IgnoreAspectRatio).size(), QSize(30, 30));

        // Another place size is another picture.
        loader.Load(file, QSize(200, 200), Qt::KeepAspectRatio, &receiver, ready);
        QTRY_COMPARE(answers.size(), 4);
        // 640 by 480 in a place of 200 by 200: the width decides, and 480 * 200 / 640 = 150. The
        // different size needed a decode of its own.
        QCOMPARE(answers.at(3).size(), QSize(200, 150));
        QCOMPARE(loader.GetCounts().iDecodes, 2);
    }

    void loaderRefusesWithOneLogLineAndNoAnswer()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("banner.png"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(hostile::PngDeclaring(65000, 65000));
        out.close();

        LogLines log;
        ScaledPictureLoader loader;
        QObject receiver;
        int answers = 0;
        loader.Load(file, QSize(1360, 185), Qt::IgnoreAspectRatio, &receiver, [&](const QImage&) { ++answers; });
        // A refused picture counts as a decode too, so this also waits for the refusal.
        QTRY_COMPARE(loader.GetCounts().iDecodes, 1);
        // Gives an answer sent by mistake the chance to arrive before the final check that there
        // was none.
        QCoreApplication::processEvents();
        QCOMPARE(loader.GetCounts().iRefused, 1);
        QCOMPARE(log.Count(QStringLiteral("picture not shown, the place keeps its default")), 1);
        QVERIFY(log.Contains(QStringLiteral("65000 x 65000")));
        // Asked again: nothing decoded, nothing logged, still no answer.
        loader.Load(file, QSize(1360, 185), Qt::IgnoreAspectRatio, &receiver, [&](const QImage&) { ++answers; });
        // Waits for the workers first and handles the events after that, so an answer still on its
        // way would have been counted before the checks below.
        loader.WaitIdle();
        QCoreApplication::processEvents();
        QCOMPARE(loader.GetCounts().iDecodes, 1);
        QCOMPARE(log.Count(QStringLiteral("picture not shown")), 1);
        QCOMPARE(answers, 0);
    }

    void answerDroppedForAReceiverThatWent()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("icon.png"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(hostile::Picture(QSize(100, 100), Qt::blue));
        out.close();
        ScaledPictureLoader loader;
        int answers = 0;
        // Held by pointer so that the receiver can be destroyed while its request is still open.
        auto receiver = std::make_unique<QObject>();
        loader.Load(file, QSize(88, 88), Qt::IgnoreAspectRatio, receiver.get(), [&](const QImage&) { ++answers; });
        // No events have been handled since Load, so the receiver is gone before an answer can be
        // delivered. The decode still goes on, but its callback must not run.
        receiver.reset();
        QTRY_COMPARE(loader.GetCounts().iDecodes, 1);
        QCoreApplication::processEvents();
        QCOMPARE(answers, 0);
    }

    void textsCutToTheirPlace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("expected");
        const QChar e = TextCut::kEllipsis;
        QTest::newRow("short") << QStringLiteral("Lobby") << 128 << QStringLiteral("Lobby");
        // A text of exactly the allowed length stays whole; the ellipsis appears only when
        // something is cut.
        QTest::newRow("exactly the length") << QString(5, QLatin1Char('a')) << 5 << QString(5, QLatin1Char('a'));
        // The ellipsis counts towards the limit: 511 letters and the ellipsis make 512.
        QTest::newRow("one long word") << QString(1 << 20, QLatin1Char('x')) << 512
                                        << QString(511, QLatin1Char('x')) + e;
        const QString pair = QString::fromUcs4(U"\U0001F600");
        // The character outside the basic plane takes two QChars, so the text has 8. A limit of 5
        // leaves 4 beside the ellipsis, and the fourth would be the first half of the pair. It is
        // dropped, and the result is one shorter than the limit.
        QTest::newRow("no half of a pair") << QStringLiteral("abc") + pair + QStringLiteral("def") << 5
                                           << QStringLiteral("abc") + e;
        // With a limit of 0 there is no room even for the ellipsis, so the result is empty.
        QTest::newRow("nothing allowed") << QStringLiteral("abc") << 0 << QString();
    }
    void textsCutToTheirPlace()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, expected);
        QCOMPARE(TextCut::Cut(text, max), expected);
        // Checked apart from the expected text because the limit has to hold for each row, also
        // where the result comes out shorter.
        QVERIFY(TextCut::Cut(text, max).size() <= max);
    }

    void utf8TextsCutBeforeConversion()
    {
        const std::string mib(1 << 20, 'y');
        // The cut counts characters of the resulting text, ellipsis included, so the result is
        // exactly kBody long.
        const QString cut = TextCut::CutUtf8(mib, TextCut::kBody);
        QCOMPARE(cut.size(), TextCut::kBody);
        QVERIFY(cut.endsWith(TextCut::kEllipsis));
        // Three-byte characters: still the place's length.
        std::string wide;
        // 30000 bytes that make 10000 characters. A cut that took the limit of 100 as bytes would
        // give far fewer than 100 characters.
        for (int i = 0; i < 10000; ++i)
            wide += "\xE6\x97\xA5";
        QCOMPARE(TextCut::CutUtf8(wide, 100).size(), 100);
        QCOMPARE(TextCut::CutUtf8("Lobby", 100), QStringLiteral("Lobby"));
        std::string name = std::string(5000, 'n');
        TextCut::CutInPlace(&name, TextCut::kName);
        // Converted back before measuring, because the ellipsis takes more than one byte in UTF-8
        // and the string's own size would be above kName.
        QCOMPARE(QString::fromStdString(name).size(), TextCut::kName);
    }
};

// Provides the application object whose event loop the loader tests run.
QTEST_MAIN(NetworkInputTest)
#include "NetworkInputTest.moc"
