// The hash and encoding functions: published test vectors, empty and null input, an oracle
// (Qt's own digests) over random data fed in random pieces, random strings from a source
// that works, repeats or fails, and the device-password pair read back by the logic library.
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QTest>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "Common/CryptoHelper.h"
#include "Common/DeviceSecrets.h"
#include "Common/EncodeBase64.h"
#include "Common/Hmac.h"
#include "Common/Md5.h"
#include "Common/RandomText.h"
#include "Common/Sha1.h"
#include "Common/Sha256.h"
#include "DeviceManager/DevicePasswordCipher.h"
#include "ZRSecurity.h"
#include "desktop/RandomSource.h"

namespace {

QByteArray Repeat(char c, int n)
{
    return QByteArray(n, c);
}

// The key of case 4 in both HMAC tables: bytes 0x01 to 0x19. It holds no zero byte, so it also
// survives being passed as a C string.
QByteArray Bytes1To25()
{
    QByteArray key;
    for (int i = 1; i <= 25; ++i) {
        key.append(static_cast<char>(i));
    }
    return key;
}

QByteArray RandomBytes(int n)
{
    // The bytes start uninitialized, which is harmless because the loop writes each index from 0
    // to n - 1 before the array is returned.
    QByteArray bytes(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) {
        bytes[i] = static_cast<char>(QRandomGenerator::global()->bounded(256));
    }
    return bytes;
}

// Splits bytes into pieces of random sizes (empty pieces included).
std::vector<QByteArray> Pieces(const QByteArray& bytes)
{
    std::vector<QByteArray> pieces;
    int at = 0;
    while (at < bytes.size()) {
        // Draws 0 to 129, so a piece can be empty, end inside a 64-byte block or span more than
        // two blocks. mid() cuts the last piece at the end of the data: for 200 bytes, draws of
        // 129, 0 and 100 give pieces of 129, 0 and 71 bytes.
        const int n = QRandomGenerator::global()->bounded(0, 130);
        pieces.push_back(bytes.mid(at, n));
        at += n;
    }
    // The closing empty piece makes even empty input cause one update call, of length zero, which
    // must leave the digest unchanged.
    pieces.push_back(QByteArray());
    return pieces;
}

// Runs the streaming interface in the order it needs: init, any number of updates, final. The
// result must not depend on where the pieces were cut, so it can be compared with a one-shot
// digest of the same bytes.
QByteArray Md5Chunked(const QByteArray& bytes)
{
    Md5Context ctx;
    Md5Init(&ctx);
    for (const QByteArray& piece : Pieces(bytes)) {
        Md5Update(&ctx, piece.constData(), size_t(piece.size()));
    }
    unsigned char out[16];
    Md5Final(out, &ctx);
    return QByteArray(reinterpret_cast<const char*>(out), 16);
}

QByteArray Sha1Chunked(const QByteArray& bytes)
{
    Sha1Context ctx;
    Sha1Init(&ctx);
    for (const QByteArray& piece : Pieces(bytes)) {
        Sha1Update(&ctx, piece.constData(), size_t(piece.size()));
    }
    // There is no output argument here: the final call leaves the digest in ctx.buffer. The 20
    // bytes are then read as they lie in memory, so reading them before this call would give an
    // unfinished state.
    Sha1Final(&ctx);
    return QByteArray(reinterpret_cast<const char*>(ctx.buffer), 20);
}

QByteArray Sha256Chunked(const QByteArray& bytes)
{
    Sha256 sha;
    Sha256Context ctx;
    sha.Init(&ctx);
    for (const QByteArray& piece : Pieces(bytes)) {
        sha.Update(&ctx, piece.constData(), size_t(piece.size()));
    }
    unsigned char out[32];
    sha.Final(out, &ctx);
    return QByteArray(reinterpret_cast<const char*>(out), 32);
}

// Takes the key first, while HmacSha1 takes the data first. A refused call becomes an empty array,
// which cannot equal a 20-byte digest, so the comparison in the calling test fails.
QByteArray HmacSha1Of(const QByteArray& key, const QByteArray& data)
{
    unsigned char out[20];
    if (HmacSha1(data.constData(), data.size(), key.constData(), key.size(), out) != 0) {
        return QByteArray();
    }
    return QByteArray(reinterpret_cast<const char*>(out), 20);
}

// Here the key comes first in the wrapped function too, and refusal is reported by a null return
// instead of a nonzero code. It is again turned into an empty array.
QByteArray HmacSha256Of(const QByteArray& key, const QByteArray& data)
{
    unsigned char out[32];
    if (HmacSha256Raw(reinterpret_cast<const unsigned char*>(key.constData()), key.size(),
                      reinterpret_cast<const unsigned char*>(data.constData()), data.size(), out) == nullptr) {
        return QByteArray();
    }
    return QByteArray(reinterpret_cast<const char*>(out), 32);
}

// Gives the bytes of a script, then fails.
class ScriptedSource : public desktop::RandomSource {
public:
    explicit ScriptedSource(std::deque<unsigned char> bytes) : m_bytes(std::move(bytes)) {}
    bool Fill(void* buf, size_t n) override
    {
        // A request is met in full or not at all: with 3 bytes left, a request for 4 fails, writes
        // nothing and leaves the 3 bytes in place for a smaller request.
        if (m_bytes.size() < n) {
            return false;
        }
        for (size_t i = 0; i < n; ++i) {
            static_cast<unsigned char*>(buf)[i] = m_bytes.front();
            m_bytes.pop_front();
        }
        return true;
    }

private:
    std::deque<unsigned char> m_bytes;
};

// Always the same byte.
class ConstantSource : public desktop::RandomSource {
public:
    explicit ConstantSource(unsigned char byte) : m_byte(byte) {}
    bool Fill(void* buf, size_t n) override
    {
        std::memset(buf, m_byte, n);
        return true;
    }

private:
    unsigned char m_byte;
};

// Leaves the buffer untouched, so callers must go by the return value and not by what the buffer
// holds.
class FailingSource : public desktop::RandomSource {
public:
    bool Fill(void*, size_t) override { return false; }
};

// Installs a random source for one scope.
class ScopedSource {
public:
    // SetRandomSource hands back the source that was active before, and the destructor reinstates
    // it, also when a failed check returns early from a test. The pointer is not owned: declare
    // the source before the ScopedSource, so that it is destroyed after it and is never installed
    // while dead.
    explicit ScopedSource(desktop::RandomSource* source) : m_previous(SetRandomSource(source)) {}
    ~ScopedSource() { SetRandomSource(m_previous); }

private:
    desktop::RandomSource* m_previous;
};

}  // namespace

// Qt Test runs the private slots in order, and a slot with a _data partner once per row of that
// table. A failed QCOMPARE or QVERIFY returns from the slot at once. Two things are shared between
// the slots: the crypto pointer and the installed random source, which is why a changed source is
// put back by ScopedSource.
class CryptoHelperTest : public QObject {
    Q_OBJECT
private:
    // Fetched once when the test object is built and used by the slots until
    // theInstanceIsOneUntilReleased replaces it.
    CryptoHelper* crypto = CryptoHelper::Instance();

private Q_SLOTS:
    void md5MatchesTheRfc1321Suite_data()
    {
        QTest::addColumn<QByteArray>("text");
        // A QString column can be filled from plain string literals, because Qt Test converts a
        // streamed const char* to QString. The QByteArray columns need the explicit constructor,
        // as the type in a row must match its column.
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << QByteArray("") << "d41d8cd98f00b204e9800998ecf8427e";
        QTest::newRow("a") << QByteArray("a") << "0cc175b9c0f1b6a831c399e269772661";
        QTest::newRow("abc") << QByteArray("abc") << "900150983cd24fb0d6963f7d28e17f72";
        QTest::newRow("message digest") << QByteArray("message digest") << "f96b697d7cb7938d525a2f31aaf161d0";
        QTest::newRow("alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz") << "c3fcd3d76192e4007dfb496cca67e13b";
        // 62 bytes leave no room in one 64-byte block for the padding byte and the 8-byte length
        // (62 + 1 + 8 = 71), so the padding runs into a second block.
        QTest::newRow("alphanumeric")
            << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
            << "d174ab98d277d9f5a5611c2c9f419d9f";
        // 80 bytes: one full block is processed before the final one is padded.
        QTest::newRow("digits x8") << QByteArray("1234567890").repeated(8) << "57edf4a22be3c955ac49da2e2107b67a";
    }
    void md5MatchesTheRfc1321Suite()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, digest);
        // Md5Hex and Md5Raw get no length and read up to the terminating zero, so the texts of
        // this table must not contain a zero byte. The flag selects upper-case digits.
        QCOMPARE(crypto->Md5Hex(text.constData(), false), digest);
        QCOMPARE(crypto->Md5Hex(text.constData(), true), digest.toUpper());
        QCOMPARE(crypto->Md5Raw(text.constData()).toHex(), digest.toLatin1());
        QCOMPARE(Md5Chunked(text).toHex(), digest.toLatin1());
        // ZRSecurity's MD5 text is the same: both sides of the device-password key agree.
        QCOMPARE(QString::fromStdString(ZRSecurity::Md5Digest(text.constData(), text.size())), digest);
    }

    void shaMatchesFips180Examples_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("sha1");
        QTest::addColumn<QByteArray>("sha256");
        QTest::newRow("empty") << QByteArray("") << QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709")
                               << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d")
                             << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        // 56 bytes is the shortest length whose padding needs a second block: 56 + 1 + 8 = 65, one
        // more than a block holds.
        QTest::newRow("448 bits") << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                                  << QByteArray("84983e441c3bd26ebaae4aa1f95129e5e54670f1")
                                  << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
        // 1000000 is exactly 15625 blocks of 64 bytes, so the padding forms a block of its own.
        QTest::newRow("million a") << Repeat('a', 1000000) << QByteArray("34aa973cd4c4daa4f61eeb2bdbad27316534016f")
                                   << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    }
    void shaMatchesFips180Examples()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, sha1);
        QFETCH(QByteArray, sha256);
        // Sized for SHA-256 and used for both digests: SHA-1 fills the first 20 bytes only, hence
        // the length given when it is read back.
        unsigned char out[32];
        QCOMPARE(Sha1Digest(text.constData(), text.size(), out), 0);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(out), 20).toHex(), sha1);
        QCOMPARE(Sha1Chunked(text).toHex(), sha1);
        // The three parts of Sha1Base64 are hashed as one text, whole (an empty one is not hashed:
        // emptyInputGivesTheStandardValues).
        const int third = text.size() / 3;
        // The last part takes the remainder of the division: 56 bytes are split into 18, 18 and
        // 20, and "abc" into one byte each. No byte is lost or used twice, so the joined parts are
        // the text again.
        const QByteArray a = text.left(third);
        const QByteArray b = text.mid(third, third);
        const QByteArray c = text.mid(2 * third);
        if (!text.isEmpty())
            QCOMPARE(crypto->Sha1Base64(a.constData(), b.constData(), c.constData()),
                     QString::fromLatin1(QByteArray::fromHex(sha1).toBase64()));

        Sha256 sha;
        // Compares pointers, not contents: on success Digest returns the output buffer it was
        // given. The digest itself is checked on the next line.
        QCOMPARE(sha.Digest(reinterpret_cast<const unsigned char*>(text.constData()), text.size(), out), out);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(out), 32).toHex(), sha256);
        QCOMPARE(Sha256Chunked(text).toHex(), sha256);
        std::string raw;
        sha.DigestRaw(text.toStdString(), raw);
        QCOMPARE(QByteArray::fromStdString(raw).toHex(), sha256);
        std::string hex;
        sha.DigestHex(text.toStdString(), hex);
        // DigestHex writes upper-case digits, while the table and toHex() use lower case.
        QCOMPARE(QByteArray::fromStdString(hex), sha256.toUpper());
    }

    // Both standards share one table because cases 1 to 4 use the same keys and data. Beyond those
    // the rows differ, and an empty expected value makes the test skip that hash.
    void hmacMatchesRfc2202AndRfc4231_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("sha1");    // RFC 2202 ("" where the RFC has no such case)
        QTest::addColumn<QByteArray>("sha256");  // RFC 4231 ("" where the RFC has no such case)
        QTest::newRow("case 1") << Repeat('\x0b', 20) << QByteArray("Hi There")
                                << QByteArray("b617318655057264e28bc0b6fb378c8ef146be00")
                                << QByteArray("b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
        QTest::newRow("case 2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                                << QByteArray("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79")
                                << QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
        QTest::newRow("case 3") << Repeat('\xaa', 20) << Repeat('\xdd', 50)
                                << QByteArray("125d7342b9ac11cd91a39af48aa17b4f63f175d3")
                                << QByteArray("773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe");
        QTest::newRow("case 4") << Bytes1To25() << Repeat('\xcd', 50)
                                << QByteArray("4c9007f4026250c6bc8414f9bf50c86c2d7235da")
                                << QByteArray("82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b");
        QTest::newRow("2202 case 5") << Repeat('\x0c', 20) << QByteArray("Test With Truncation")
                                     << QByteArray("4c1a03424b55e07fe7f27be1d58bb9324a9a5a04") << QByteArray();
        // 80 bytes exceed the 64-byte block, so the key is replaced by its digest before use. The
        // rows with 131-byte keys do the same for SHA-256.
        QTest::newRow("2202 case 6") << Repeat('\xaa', 80)
                                     << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
                                     << QByteArray("aa4ae5e15272d00e95705637ce8a3b55ed402112") << QByteArray();
        QTest::newRow("2202 case 7")
            << Repeat('\xaa', 80)
            << QByteArray("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data")
            << QByteArray("e8e99d0f45237d786d6bbaa7965c7808bbff1a91") << QByteArray();
        QTest::newRow("4231 case 6") << Repeat('\xaa', 131)
                                     << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First") << QByteArray()
                                     << QByteArray("60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
        QTest::newRow("4231 case 7")
            << Repeat('\xaa', 131)
            << QByteArray("This is a test using a larger than block-size key and a larger than block-size data. The "
                          "key needs to be hashed before being used by the HMAC algorithm.")
            << QByteArray() << QByteArray("9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2");
    }
    void hmacMatchesRfc2202AndRfc4231()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, sha1);
        QFETCH(QByteArray, sha256);
        if (!sha1.isEmpty()) {
            QCOMPARE(HmacSha1Of(key, data).toHex(), sha1);
            // The argument order differs between the two helpers: HmacSha1Base64 takes the data
            // first, HmacSha256 the key first. Both take C strings, which works because no key or
            // data in the table contains a zero byte.
            QCOMPARE(crypto->HmacSha1Base64(data.constData(), key.constData()),
                     QString::fromLatin1(QByteArray::fromHex(sha1).toBase64()));
        }
        if (!sha256.isEmpty()) {
            QCOMPARE(HmacSha256Of(key, data).toHex(), sha256);
            QCOMPARE(crypto->HmacSha256(key.constData(), data.constData()).toHex(), sha256);
            QCOMPARE(QByteArray::fromStdString(HmacSha256String(key.toStdString(), data.toStdString())).toHex(),
                     sha256);
        }
    }

    void hmacTruncatedCaseOfRfc4231()
    {
        // For this case the standard gives only the first 128 bits, so 16 of the 32 bytes are
        // compared.
        QCOMPARE(HmacSha256Of(Repeat('\x0c', 20), "Test With Truncation").left(16).toHex(),
                 QByteArray("a3b6167473100ee06e0c796c2955552b"));
    }

    // HMAC-SHA256 of an empty key or empty data is not computed: 32 zero bytes.
    void hmacSha256OfEmptyInputIsZeros_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("both empty") << QByteArray("") << QByteArray("");
        QTest::newRow("empty key") << QByteArray("") << QByteArray("data");
        QTest::newRow("empty data") << QByteArray("key") << QByteArray("");
    }
    void hmacSha256OfEmptyInputIsZeros()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, data);
        // The zeros come from CryptoHelper::HmacSha256 and not from the function below it:
        // HmacSha256String computes a real digest for the same empty input, as
        // emptyInputGivesTheStandardValues checks.
        QCOMPARE(crypto->HmacSha256(key.constData(), data.constData()), QByteArray(32, '\0'));
    }

    void emptyInputGivesTheStandardValues()
    {
        QCOMPARE(QByteArray::fromStdString(HmacSha256String("", "")).toHex(),
                 QByteArray("b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"));
        QCOMPARE(crypto->HmacSha1Base64("", ""), QStringLiteral("+9sdGxiqbAgyS31ktx+3Y3BpDh0="));
        // Data first, key second: this is the empty key, and the next check is the empty data.
        // Unlike the SHA-256 helper, this one computes both.
        QCOMPARE(crypto->HmacSha1Base64("data", ""),
                 QString::fromLatin1(QMessageAuthenticationCode::hash("data", "", QCryptographicHash::Sha1).toBase64()));
        QCOMPARE(crypto->HmacSha1Base64("", "key"),
                 QString::fromLatin1(QMessageAuthenticationCode::hash("", "key", QCryptographicHash::Sha1).toBase64()));
        // Three empty texts are not hashed: Base64 of 20 zero bytes, as pages expect. One that is
        // not empty is hashed as usual.
        QCOMPARE(crypto->Sha1Base64("", "", ""), QString::fromLatin1(QByteArray(20, '\0').toBase64()));
        // Empty parts add nothing to the joined text, so the result is the plain SHA-1 of "p".
        QCOMPARE(crypto->Sha1Base64("", "", "p"),
                 QString::fromLatin1(QCryptographicHash::hash("p", QCryptographicHash::Sha1).toBase64()));
        QCOMPARE(crypto->Md5Hex("", false), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
        QCOMPARE(crypto->Md5Raw("").toHex(), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
    }

    void joinedTextsAreHashedWhole()
    {
        // Far beyond any fixed working buffer, with a multi-byte tail.
        const QByteArray a = Repeat('n', 300);
        const QByteArray b = QByteArray("2026-01-01T00:00:00Z");
        const QByteArray c = QStringLiteral("pässwörd密码").toUtf8();
        // The parts are 300, 20 and 16 bytes long, 336 in all. The last one has only 10
        // characters, so a length counted in characters would cut it short. The expected value
        // hashes the parts joined with no separator.
        QCOMPARE(crypto->Sha1Base64(a.constData(), b.constData(), c.constData()),
                 QString::fromLatin1(QCryptographicHash::hash(a + b + c, QCryptographicHash::Sha1).toBase64()));
    }

    // Null is not the same as empty: the helpers give an empty result for null, while for "" they
    // return a digest or a fixed value. One null argument is enough to refuse the whole call.
    void nullInputIsRefused()
    {
        QVERIFY(crypto->HmacSha1Base64(nullptr, "k").isEmpty());
        QVERIFY(crypto->HmacSha1Base64("d", nullptr).isEmpty());
        QVERIFY(crypto->Sha1Base64(nullptr, "", "").isEmpty());
        QVERIFY(crypto->Sha1Base64("", nullptr, "").isEmpty());
        QVERIFY(crypto->Sha1Base64("", "", nullptr).isEmpty());
        QVERIFY(crypto->Md5Hex(nullptr, false).isEmpty());
        QVERIFY(crypto->Md5Hex(nullptr, true).isEmpty());
        QVERIFY(crypto->Md5Raw(nullptr).isEmpty());
        QVERIFY(crypto->HmacSha256(nullptr, "d").isEmpty());
        QVERIFY(crypto->HmacSha256("k", nullptr).isEmpty());

        unsigned char out[32];
        // A marker value for the loop at the end. The calls below share this one buffer, so a
        // single stray write by one of them shows there.
        std::memset(out, 0x5a, sizeof out);
        QCOMPARE(Sha1Digest(nullptr, 0, out), -1);
        // A negative length must be refused as it is; converted to an unsigned size it would
        // become a huge one.
        QCOMPARE(Sha1Digest("abc", -1, out), -1);
        QCOMPARE(Sha1Digest("abc", 3, nullptr), -1);
        QCOMPARE(HmacSha1(nullptr, 0, "k", 1, out), -1);
        QCOMPARE(HmacSha1("d", 1, nullptr, 0, out), -1);
        QCOMPARE(HmacSha1("d", -1, "k", 1, out), -1);
        QCOMPARE(HmacSha1("d", 1, "k", 1, nullptr), -1);
        Sha256 sha;
        QVERIFY(sha.Digest(nullptr, 0, out) == nullptr);
        // The buffer serves as input only because some non-null pointer is needed; the negative
        // length is what is refused.
        QVERIFY(sha.Digest(out, -1, out) == nullptr);
        const unsigned char k[] = "k";
        QVERIFY(HmacSha256Raw(nullptr, 0, k, 1, out) == nullptr);
        QVERIFY(HmacSha256Raw(k, 1, nullptr, 0, out) == nullptr);
        QVERIFY(HmacSha256Raw(k, -1, k, 1, out) == nullptr);
        QVERIFY(HmacSha256Raw(k, 1, k, 1, nullptr) == nullptr);
        // Room for 32 hex digits and the terminating zero.
        char md5[33];
        QVERIFY(!Md5String(nullptr, out));
        QVERIFY(!Md5StringHexLower(nullptr, md5));
        QVERIFY(!Md5StringHexUpper("abc", nullptr));
        // Nothing was written by any refused call.
        for (unsigned char byte : out) {
            QCOMPARE(byte, static_cast<unsigned char>(0x5a));
        }
    }

    void base64EncodesGroupsAndPadding_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("one byte") << QByteArray("f") << QByteArray("Zg==");
        QTest::newRow("two bytes") << QByteArray("fo") << QByteArray("Zm8=");
        QTest::newRow("three bytes") << QByteArray("foo") << QByteArray("Zm9v");
        QTest::newRow("rfc 4648") << QByteArray("foobar") << QByteArray("Zm9vYmFy");
        // The length is given because the data ends in a zero byte, which a plain literal would
        // lose. The first three bytes, ff fe 80, split into the 6-bit values 63, 63, 58 and 0,
        // giving "//6A"; the fourth byte alone gives "AA==".
        QTest::newRow("high bytes") << QByteArray("\xff\xfe\x80\x00", 4) << QByteArray("//6AAA==");
    }
    void base64EncodesGroupsAndPadding()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, text);
        // One byte more than the text, for the terminator. The filler is not zero, so if the
        // encoder wrote no terminator, the comparison below would read an extra 0x7f and fail.
        QByteArray out(text.size() + 1, '\x7f');
        QCOMPARE(EncodeBase64(reinterpret_cast<const unsigned char*>(data.constData()), data.size(), out.data()), 0);
        QCOMPARE(QByteArray(out.constData()), text);
    }

    // Empty input is an error here, not an empty text, and the output is not even terminated. A
    // caller must check the return value before reading the buffer.
    void base64RefusesEmptyAndNullInput()
    {
        char out[8];
        std::memset(out, 0x7f, sizeof out);
        const unsigned char data[] = "x";
        QCOMPARE(EncodeBase64(data, 0, out), -1);
        QCOMPARE(EncodeBase64(nullptr, 1, out), -1);
        QCOMPARE(EncodeBase64(data, 1, nullptr), -1);
        for (char c : out) {
            QCOMPARE(c, '\x7f');
        }
    }

    void randomDataInRandomPiecesMatchesQtsDigests()
    {
        std::vector<int> lengths;
        // Each length from 0 to 200 passes the points where padding changes in three successive
        // blocks: 55 to 56, 119 to 120 and 183 to 184 bytes, as well as the full blocks at 64, 128
        // and 192.
        for (int n = 0; n <= 200; ++n) {
            lengths.push_back(n);
        }
        // 448 and 512 are whole numbers of blocks (7 and 8) and are tested with their neighbours;
        // the others are long inputs that end inside a block.
        lengths.insert(lengths.end(), {447, 448, 511, 512, 513, 1000, 4099, 100003});
        for (int n : lengths) {
            const QByteArray data = RandomBytes(n);
            QCOMPARE(Md5Chunked(data), QCryptographicHash::hash(data, QCryptographicHash::Md5));
            QCOMPARE(Sha1Chunked(data), QCryptographicHash::hash(data, QCryptographicHash::Sha1));
            QCOMPARE(Sha256Chunked(data), QCryptographicHash::hash(data, QCryptographicHash::Sha256));
            // EncodeBase64 refuses length 0, so the empty case is left out.
            if (n > 0) {
                // Each started group of three bytes becomes four characters, plus one byte for the
                // terminator: n = 4 gives 4 * (6 / 3) + 1 = 9.
                QByteArray text(4 * ((n + 2) / 3) + 1, '\0');
                QCOMPARE(EncodeBase64(reinterpret_cast<const unsigned char*>(data.constData()), n, text.data()), 0);
                QCOMPARE(QByteArray(text.constData()), data.toBase64());
            }
        }
    }

    void randomKeysOfEveryLengthMatchQtsHmac()
    {
        // Around the block size: 64-byte keys are used as they are, 65-byte keys hashed first.
        for (int keyLength = 0; keyLength <= 140; ++keyLength) {
            const QByteArray key = RandomBytes(keyLength);
            // 0 to 299 bytes, so the data can be empty, and the first key is. Both are computed,
            // not refused: an empty QByteArray still gives a non-null pointer, and only null
            // counts as missing.
            const QByteArray data = RandomBytes(QRandomGenerator::global()->bounded(0, 300));
            QCOMPARE(HmacSha1Of(key, data), QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha1));
            QCOMPARE(HmacSha256Of(key, data),
                     QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256));
        }
    }

    void randomStringsHaveTheAskedLengthFromTheAlphabet_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("expected");
        QTest::newRow("negative") << -1 << 0;
        QTest::newRow("zero") << 0 << 0;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("62") << 62 << 62;
        QTest::newRow("64") << 64 << 64;
        QTest::newRow("65") << 65 << 65;
        // The limit itself is allowed. One more gives an empty string, not one cut to the limit,
        // so a caller has to check the size.
        QTest::newRow("most") << CryptoHelper::kMaxRandomLength << CryptoHelper::kMaxRandomLength;
        QTest::newRow("too long") << CryptoHelper::kMaxRandomLength + 1 << 0;
    }
    void randomStringsHaveTheAskedLengthFromTheAlphabet()
    {
        QFETCH(int, length);
        QFETCH(int, expected);
        const QString text = crypto->GetRandomString(length);
        QCOMPARE(text.size(), expected);
        for (QChar c : text) {
            // strchr also finds the terminating zero of the alphabet, so a zero character would
            // pass the first condition; the second one rejects it.
            QVERIFY2(std::strchr(kRandomAlphabet, c.toLatin1()) != nullptr && c.unicode() != 0,
                     qPrintable(text));
        }
    }

    void everyByteValueOnceGivesEveryCharacterEqually()
    {
        // Each of the 256 byte values once (in a shuffled order): the 248 that are used map
        // onto each of the 62 characters exactly four times; the other 8 are drawn again.
        std::vector<unsigned char> values(256);
        for (int i = 0; i < 256; ++i) {
            // 97 has no factor in common with 256, so no value repeats: i = 0, 1, 2, 3 give 13,
            // 110, 207 and 48.
            values[size_t(i)] = static_cast<unsigned char>((i * 97 + 13) % 256);  // 97 is odd: a permutation
        }
        std::deque<unsigned char> script(values.begin(), values.end());
        ScriptedSource source(script);
        ScopedSource scoped(&source);
        QString text;
        // 31 calls of 8 characters use up the 248 usable bytes. This works only if the generator
        // wastes no usable byte it has drawn: the script holds no spare ones, and a request beyond
        // its end fails.
        while (text.size() < 248) {
            const QString piece = crypto->GetRandomString(8);
            // Also keeps the loop finite: a failed call returns an empty string, which would
            // otherwise be appended forever.
            QCOMPARE(piece.size(), 8);
            text += piece;
        }
        QCOMPARE(text.size(), 248);
        for (int i = 0; i < 62; ++i) {
            // 248 is 4 * 62, the largest multiple of 62 that fits in 256. If the top 8 values were
            // used as well, 8 characters would come up five times and the rest four.
            QCOMPARE(text.count(QLatin1Char(kRandomAlphabet[i])), 4);
        }
    }

    // Runs on the system's source, as no ScopedSource is active here. With 62 choices for each of
    // 32 places, an accidental match is practically impossible.
    void realStringsDiffer()
    {
        QVERIFY(crypto->GetRandomString(32) != crypto->GetRandomString(32));
    }

    void bytesAtTheTopAreDrawnAgain()
    {
        // 255 and 248 fall outside the even range and are dropped; 0 -> 'a', 61 -> '0',
        // 62 -> 'a', 247 -> '0'.
        std::deque<unsigned char> script = {255, 248, 0, 61, 62, 247};
        // The padding lets the generator ask for more than the six bytes at once, since
        // ScriptedSource refuses a request larger than what is left. The four expected characters
        // come from the first six bytes alone.
        script.resize(64, 0);
        ScriptedSource source(script);
        ScopedSource scoped(&source);
        QCOMPARE(crypto->GetRandomString(4), QStringLiteral("a0a0"));
    }

    void aFailingRandomSourceGivesNoString()
    {
        {
            FailingSource failing;
            ScopedSource scoped(&failing);
            QCOMPARE(crypto->GetRandomString(16), QString());
            char buf[4];
            // The lower-level functions report the failure through their return value, so the
            // uninitialized buf is not read.
            QCOMPARE(FillRandomBytes(buf, 4), 0);
            QVERIFY(!FillRandomAlnum(buf, 4));
        }
        {
            // A source stuck on a value that is always dropped fails too, instead of looping.
            ConstantSource stuck(0xff);
            ScopedSource scoped(&stuck);
            QCOMPARE(crypto->GetRandomString(16), QString());
        }
        {
            // A source that runs dry part way: no partial string.
            ScriptedSource shortSource(std::deque<unsigned char>(20, 1));
            ScopedSource scoped(&shortSource);
            QCOMPARE(crypto->GetRandomString(60), QString());
        }
        QCOMPARE(crypto->GetRandomString(16).size(), 16);  // the system's source again
    }

    void theSystemSourceFillsWhatItIsAsked()
    {
        // The base class is itself the system's source; the classes above only override Fill.
        desktop::RandomSource system;
        unsigned char a[64] = {0};
        unsigned char b[64] = {0};
        QVERIFY(system.Fill(a, sizeof a));
        QVERIFY(system.Fill(b, sizeof b));
        QVERIFY(std::memcmp(a, b, sizeof a) != 0);
        // A null buffer is accepted when nothing is to be written and refused as soon as one byte
        // is asked for.
        QVERIFY(system.Fill(nullptr, 0));
        QVERIFY(!system.Fill(nullptr, 1));
    }

    void secretsAreTheLogicsValues()
    {
        // Client and logic library each have their own copy of these values, and a password
        // written by one is readable by the other only while they agree. Wrapping them in
        // QByteArray compares the text and not the addresses.
        QCOMPARE(QByteArray(DeviceSecrets::kDefaultSalt), QByteArray(ZRLogic::DevicePasswordCipher::kDefaultSalt));
        QCOMPARE(QByteArray(DeviceSecrets::kDefaultIv), QByteArray(ZRLogic::DevicePasswordCipher::kDefaultIv));
        QCOMPARE(std::strlen(DeviceSecrets::kDefaultKeyHead), size_t(8));
        QCOMPARE(std::strlen(DeviceSecrets::kDefaultKeyTail), size_t(8));
    }

    void devicePasswordsReadBackByTheLogic_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("readBy");  // the serial the reader uses
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << "DEMO00000001" << "DEMO00000001" << "admin123";
        // Encrypts under one spelling of the serial and reads under the other, so both sides must
        // fold the case alike. The next row does it the other way round.
        QTest::newRow("case of the serial") << "demo00000001" << "DEMO00000001" << "admin123";
        QTest::newRow("non-ASCII password") << "SHOP00000001" << "shop00000001" << QStringLiteral("pässwörd密码🔒");
        QTest::newRow("empty serial") << "" << "" << "e10adc3949ba59abbe56e057f20f883e";
        // Decrypting gives an empty string both for an empty password and for text that cannot be
        // read, so for this row the check that the cipher text is not empty matters most.
        QTest::newRow("empty password") << "DEMO00000002" << "DEMO00000002" << "";
        QTest::newRow("long password") << "DEMO00000003" << "DEMO00000003" << QString(300, QLatin1Char('x'));
    }
    void devicePasswordsReadBackByTheLogic()
    {
        QFETCH(QString, serial);
        QFETCH(QString, readBy);
        QFETCH(QString, password);
        const QString cipher = crypto->EncryptDevicePassword(serial, password);
        QVERIFY(!cipher.isEmpty());
        // The clear password must not show in the result. Each string contains the empty one, so
        // the empty password is exempt.
        QVERIFY(!cipher.contains(password) || password.isEmpty());
        QCOMPARE(crypto->DecryptDevicePassword(readBy, cipher), password);
        // The same cipher text is read a second time by the logic library, so an error made alike
        // in the client's own encrypt and decrypt is noticed too.
        const std::string logic =
            ZRLogic::DevicePasswordCipher::Decrypt(readBy.toStdString(), cipher.toStdString());
        QCOMPARE(QString::fromStdString(logic), password);
    }

    // The opposite direction: the logic library encrypts and the client reads, with the serial
    // again spelled in the other case.
    void theLogicsCipherTextIsReadToo()
    {
        const std::string key = ZRLogic::DevicePasswordCipher::KeyFor("dev-7");
        const std::string iv = ZRLogic::DevicePasswordCipher::GetIv();
        const QByteArray clear = QStringLiteral("Zugang-öffnen").toUtf8();
        // The length is in bytes, not characters: the 13 characters take 14 bytes in UTF-8 because
        // of the umlaut.
        const std::string cipher = ZRSecurity::AesEncrypt(clear.constData(), clear.size(), key.c_str(), iv.c_str());
        QCOMPARE(crypto->DecryptDevicePassword(QStringLiteral("DEV-7"), QString::fromStdString(cipher)),
                 QStringLiteral("Zugang-öffnen"));
    }

    void aCipherTextThatDoesNotDecryptGivesNothing()
    {
        const QString cipher = crypto->EncryptDevicePassword(QStringLiteral("DEMO00000001"), QStringLiteral("secret"));
        QString altered = cipher;
        // Picks a replacement that differs from the present character whatever that is, so the
        // text is sure to change while its length stays the same.
        altered[5] = altered[5] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        // The cipher text is intact here, but another serial leads to another key. The result must
        // be empty, not garbled text.
        QCOMPARE(crypto->DecryptDevicePassword(QStringLiteral("DEMO00000002"), cipher), QString());
        QCOMPARE(crypto->DecryptDevicePassword(QStringLiteral("DEMO00000001"), altered), QString());
        QCOMPARE(crypto->DecryptDevicePassword(QStringLiteral("DEMO00000001"), QStringLiteral("not base64 !")),
                 QString());
        QCOMPARE(crypto->DecryptDevicePassword(QStringLiteral("DEMO00000001"), QString()), QString());
    }

    void theInstanceIsOneUntilReleased()
    {
        QCOMPARE(CryptoHelper::Instance(), crypto);
        CryptoHelper::Release();
        // The old pointer must not be used after Release, so the member is renewed before anything
        // else touches it. The new address is not compared with the old one, as an allocator may
        // hand out the same address again.
        crypto = CryptoHelper::Instance();
        QVERIFY(crypto != nullptr);
        QCOMPARE(CryptoHelper::Instance(), crypto);
    }

    // Qt Test calls this once after the last test. It releases the instance created again above;
    // crypto must not be used from here on.
    void cleanupTestCase() { CryptoHelper::Release(); }
};

// Supplies a main() with a QCoreApplication only, so the test needs no display. The .moc file is
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(CryptoHelperTest)
#include "CryptoHelperTest.moc"
