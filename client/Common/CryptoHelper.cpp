/*
 * Wraps the hash, Base64, random and cipher functions in one shared object that turns their
 * buffers and error codes into Qt strings and byte arrays. Failures come back as empty results.
 * The two device-password methods derive key and initialisation vector in the same way, so a
 * change to one must be made in the other too.
 */
#include "Common/CryptoHelper.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "Common/DeviceSecrets.h"
#include "Common/EncodeBase64.h"
#include "Common/HexText.h"
#include "Common/Hmac.h"
#include "Common/Md5.h"
#include "Common/RandomText.h"
#include "Common/SecretText.h"
#include "Common/Sha1.h"

namespace {

std::atomic<CryptoHelper*> g_instance{nullptr};

QString Base64Of20(const unsigned char digest[20])
{
    // 20 bytes make 28 characters: 18 bytes give 24, the last two give three and one "=". The 29th
    // place is for the terminator.
    char text[29] = {0};
    EncodeBase64(digest, 20, text);
    return QString::fromLatin1(text);
}

// The key text of the device-password cipher for a serial.
std::string DevicePasswordKey(const QString& serial, const std::string& salt)
{
    // The serial comes first, then the salt. The 32 digits are used as the key text, not the 16
    // digest bytes; another order or form would make existing cipher texts undecryptable.
    const QByteArray bytes = SecretText::AsciiUpper(serial) + QByteArray::fromStdString(salt);
    Md5Context ctx;
    Md5Init(&ctx);
    Md5Update(&ctx, bytes.constData(), static_cast<size_t>(bytes.size()));
    unsigned char digest[16];
    Md5Final(digest, &ctx);
    char hex[33];
    WriteHexText(digest, sizeof digest, false, hex);
    return std::string(hex, 32);
}

}  // namespace

CryptoHelper* CryptoHelper::Instance()
{
    CryptoHelper* current = g_instance.load(std::memory_order_acquire);
    if (current != nullptr) {
        return current;
    }
    CryptoHelper* made = new CryptoHelper();
    // If several threads get here together, one exchange succeeds. For the others it fails and
    // loads the winner's pointer into current, which is returned after their own object is
    // deleted.
    if (g_instance.compare_exchange_strong(current, made, std::memory_order_acq_rel)) {
        return made;
    }
    delete made;  // another thread was first
    return current;
}

void CryptoHelper::Release()
{
    // Pointers handed out earlier dangle after this, so no thread may still be using one.
    delete g_instance.exchange(nullptr, std::memory_order_acq_rel);
}

QString CryptoHelper::GetRandomString(int length) const
{
    if (length < 1 || length > kMaxRandomLength) {
        return QString();
    }
    std::vector<char> text(static_cast<size_t>(length));
    if (!FillRandomAlnum(text.data(), length)) {
        return QString();
    }
    // The length is passed along because the buffer has no room for a terminator.
    return QString::fromLatin1(text.data(), length);
}

// Data comes before key here, while HmacSha256 takes the key first; both are char pointers, so the
// compiler does not notice a swap.
QString CryptoHelper::HmacSha1Base64(const char* data, const char* key) const
{
    unsigned char mac[20];
    if (data == nullptr || key == nullptr ||
        HmacSha1(data, static_cast<int>(std::strlen(data)), key, static_cast<int>(std::strlen(key)), mac) != 0) {
        return QString();
    }
    return Base64Of20(mac);
}

QString CryptoHelper::Sha1Base64(const char* first, const char* second, const char* third) const
{
    if (first == nullptr || second == nullptr || third == nullptr) {
        return QString();
    }
    // An empty joined text is not hashed: the answer is Base64 of 20 zero bytes, as pages expect.
    if (*first == '\0' && *second == '\0' && *third == '\0') {
        const unsigned char zeros[20] = {0};
        return Base64Of20(zeros);
    }
    Sha1Context ctx;
    Sha1Init(&ctx);
    // Three updates hash the same bytes as one joined text, so "ab", "c", "" and "a", "bc", ""
    // give the same digest.
    Sha1Update(&ctx, first, std::strlen(first));
    Sha1Update(&ctx, second, std::strlen(second));
    Sha1Update(&ctx, third, std::strlen(third));
    Sha1Final(&ctx);
    return Base64Of20(ctx.buffer);
}

QString CryptoHelper::Md5Hex(const char* text, bool upperCase) const
{
    char hex[33] = {0};
    const bool ok = upperCase ? Md5StringHexUpper(text, hex) : Md5StringHexLower(text, hex);
    return ok ? QString::fromLatin1(hex) : QString();
}

QByteArray CryptoHelper::Md5Raw(const char* text) const
{
    unsigned char digest[16];
    if (!Md5String(text, digest)) {
        return QByteArray();
    }
    // The explicit size matters because a digest may contain a zero byte, which would otherwise
    // end the array early.
    return QByteArray(reinterpret_cast<const char*>(digest), sizeof digest);
}

QByteArray CryptoHelper::HmacSha256(const char* key, const char* data) const
{
    unsigned char mac[32] = {0};
    if (key == nullptr || data == nullptr)
        return QByteArray();
    // An empty key or empty data is not hashed: the answer is the 32 zero bytes pages expect.
    const size_t keyLength = std::strlen(key);
    const size_t dataLength = std::strlen(data);
    // With an empty key or empty data the condition stops before the call and mac keeps its zeros;
    // a failed computation gives an empty array instead.
    if (keyLength > 0 && dataLength > 0 &&
        HmacSha256Raw(reinterpret_cast<const unsigned char*>(key), static_cast<int>(keyLength),
                      reinterpret_cast<const unsigned char*>(data), static_cast<int>(dataLength), mac) == nullptr) {
        return QByteArray();
    }
    return QByteArray(reinterpret_cast<const char*>(mac), sizeof mac);
}

QString CryptoHelper::EncryptDevicePassword(QString serial, QString password) const
{
    const DeviceSecrets::Values secrets = DeviceSecrets::Get();
    return SecretText::Encrypt(password, DevicePasswordKey(serial, secrets.strSalt), secrets.strIv.c_str());
}

QString CryptoHelper::DecryptDevicePassword(QString serial, QString cipherText) const
{
    const DeviceSecrets::Values secrets = DeviceSecrets::Get();
    // Stays empty unless Decrypt fills it, so a failure and an encrypted empty password look alike
    // to the caller.
    QString clear;
    SecretText::Decrypt(cipherText, DevicePasswordKey(serial, secrets.strSalt), secrets.strIv.c_str(), &clear);
    return clear;
}
