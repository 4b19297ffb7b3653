#pragma once
// The program's digests, message authentication codes, Base64 texts and random strings, and
// the device-password pair. One process-wide object without state.
//
// Threads: any; Instance may be called from several threads at once.
// Null text pointers give an empty result; empty texts give the standard values (MD5 and
// HMAC-SHA1 of empty input), except HmacSha256 and Sha1Base64, which give zero bytes (32, and
// Base64 of 20). MD5 text is 32 hexadecimal digits, Base64 the standard alphabet with "="
// padding and no line breaks.
#include <QByteArray>
#include <QString>

class CryptoHelper {
public:
    // Longest random string served.
    static constexpr int kMaxRandomLength = 4096;

    // The one instance, made on first use.
    static CryptoHelper* Instance();
    // Deletes the instance; a later Instance makes a new one.
    static void Release();

    // length random letters and digits (kRandomAlphabet, every character equally likely);
    // empty when length is below 1 or above kMaxRandomLength, or when the system's random
    // source fails.
    QString GetRandomString(int length) const;
    // Base64 (28 characters) of HMAC-SHA1 with key over data.
    QString HmacSha1Base64(const char* data, const char* key) const;
    // Base64 (28 characters) of SHA-1 over the three texts joined in that order, whole.
    QString Sha1Base64(const char* first, const char* second, const char* third) const;
    // 32 hexadecimal digits of MD5 over text, "A"-"F" when upperCase, else "a"-"f".
    QString Md5Hex(const char* text, bool upperCase) const;
    // The 16 MD5 digest bytes of text.
    QByteArray Md5Raw(const char* text) const;
    // The 32 bytes of HMAC-SHA256 with key over data; 32 zero bytes when key or data is empty
    // (nothing is computed then); empty for a null pointer.
    QByteArray HmacSha256(const char* key, const char* data) const;

    // The cipher text of a device password, bound to the device serial: AES under the MD5
    // text of the serial (ASCII letters upper-cased) followed by the salt, with the fixed
    // initialisation vector (DeviceSecrets). Serials that differ only in the case of ASCII
    // letters give the same key; an empty serial is allowed. Empty when encryption fails.
    QString EncryptDevicePassword(QString serial, QString password) const;
    // The clear password of such a cipher text; empty when it does not decrypt (wrong
    // serial, altered or foreign text).
    QString DecryptDevicePassword(QString serial, QString cipherText) const;

private:
    CryptoHelper() = default;
};
