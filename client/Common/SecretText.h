#pragma once
// AES of short secrets as printable text (ZRSecurity), for the device-password pair and the
// values of "KeyMemory.ini". Lengths are UTF-8 byte counts, so non-ASCII text stays whole.
// Any thread; no state.
#include <QByteArray>
#include <QString>
#include <string>

namespace SecretText {

// The cipher text of the UTF-8 bytes of clear under the key text, with the initialisation
// vector text iv (null: none). Empty when encryption fails.
QString Encrypt(const QString& clear, const std::string& key, const char* iv);

// The clear text of cipher, made by Encrypt with the same key and iv. False (and *clear
// untouched) when it does not decrypt: wrong key, altered or foreign text.
bool Decrypt(const QString& cipher, const std::string& key, const char* iv, QString* clear);

// The UTF-8 bytes of text with the ASCII letters a-z upper-cased and every other byte kept,
// as device serials are compared everywhere.
QByteArray AsciiUpper(const QString& text);

}  // namespace SecretText
