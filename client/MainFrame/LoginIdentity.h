#pragma once
// The signed-in account's identity and the remembered login of SystemConfig.ini, as pure
// functions: the account hash that names the per-account folders, the masked account shown in
// place of the account, and the remembered password's cipher text.
//
// The remembered password is AES text (SecretText) of account + password + login key, under the
// machine id followed by the account, without an initialisation vector. Anyone holding both the
// file and the machine id can read it back: only the file's mode (0600) and its folder's (0700)
// protect it. The login key is a setting whose default is the built-in value.
//
// Any thread; the login key is guarded by its own lock.
#include <QString>

namespace LoginIdentity {

// The login key in use ("Wq8HnRcVu3Ld" unless replaced); 12 characters is part of the format.
QString LoginKey();
// Replaces the login key; an empty text restores the built-in one.
void SetLoginKey(const QString& key);

// MD5 text of the Base64 of HMAC-SHA256(login key, account's UTF-8 bytes).
QString AccountHash(const QString& account);

// "abc****example.com" for "abcdef@example.com", "" for an address with other than one "@",
// "****" + the last 4 characters for accounts shorter than 8, else first 3 + "****" + last 4.
QString MaskAccount(const QString& account);

// The cipher text stored as CurrentPassword; empty when encryption fails.
QString EncryptPassword(const QString& machineId, const QString& account, const QString& password);

// The password inside a stored cipher text, or empty when the text does not decrypt under this
// machine id and account, or its clear text does not start with the account and end with the
// login key (another machine, another account, an altered file).
QString DecryptPassword(const QString& machineId, const QString& account, const QString& cipherText);

}  // namespace LoginIdentity
