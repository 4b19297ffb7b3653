/*
 * Wraps the AES calls of ZRSecurity for QString, going through UTF-8 bytes, and overwrites its own
 * buffers of clear text with zeros after use.
 */
#include "Common/SecretText.h"

#include <cstring>
#include <vector>

#include "ZRSecurity.h"

namespace SecretText {

QString Encrypt(const QString& clear, const std::string& key, const char* iv)
{
    QByteArray bytes = clear.toUtf8();
    const std::string cipher = ZRSecurity::AesEncrypt(bytes.constData(), bytes.size(), key.c_str(), iv);
    bytes.fill('\0');
    return QString::fromLatin1(cipher.data(), static_cast<int>(cipher.size()));
}

bool Decrypt(const QString& cipher, const std::string& key, const char* iv, QString* clear)
{
    const QByteArray bytes = cipher.toUtf8();
    // The extra byte gives the buffer real storage even when the cipher text is empty.
    std::vector<unsigned char> out(static_cast<size_t>(bytes.size()) + 1, 0);
    int outLength = bytes.size();
    const int result =
        ZRSecurity::AesDecrypt(bytes.constData(), bytes.size(), key.c_str(), iv, out.data(), &outLength);
    // The reported length is checked against the capacity before it is used to read the buffer.
    const bool ok = result == ZRSecurity::kOk && outLength >= 0 && outLength <= bytes.size();
    if (ok) {
        *clear = QString::fromUtf8(reinterpret_cast<const char*>(out.data()), outLength);
    }
    std::memset(out.data(), 0, out.size());
    return ok;
}

QByteArray AsciiUpper(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    for (char& c : bytes) {
        // Bytes of non-ASCII characters lie outside this range, so they pass unchanged.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return bytes;
}

}  // namespace SecretText
