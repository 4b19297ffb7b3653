#pragma once
// The checks an offered update passes before any of it runs: where it may come from, and that
// the downloaded file is the one the cloud described and the project signed. Pure functions
// over their arguments; any thread.
#include <QByteArray>
#include <QString>
#include <QUrl>

#include "System/UpdateOffer.h"

class UpdatePackageCheck {
public:
    // Empty when the package may be fetched from `url`: an https address on `serverHost` (the
    // configured server, compared without case) without user name or password. Otherwise why not.
    static QString CheckAddress(const QUrl& url, const QString& serverHost);

    // The SHA-256 of the file as lower-case hexadecimal text; empty when it cannot be read.
    static QByteArray FileSha256Hex(const QString& path);
    // What the signature covers: "<version>\n<sha256 hex>" in UTF-8.
    static QByteArray SignedMessage(const QString& version, const QByteArray& sha256Hex);
    // Whether `signatureBase64` is a valid Ed25519 signature of `message` under the PEM public
    // key. False for a key that is not an Ed25519 public key and for a malformed signature.
    static bool VerifySignature(const QByteArray& publicKeyPem, const QByteArray& message,
                                const QByteArray& signatureBase64);

    // Empty when the file at `path` has the offered SHA-256 and the offer's signature verifies
    // with the key in `publicKeyFile`. Otherwise why not (no key file means no update).
    static QString CheckPackage(const QString& path, const UpdateOffer& offer, const QString& publicKeyFile);
};
