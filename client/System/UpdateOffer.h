#pragma once
// An update the cloud offered: the version, its package address and what the package is checked
// against before anything of it runs (the SHA-256 of the file as hexadecimal text, and the
// Ed25519 signature, Base64, over "<version>\n<sha256 hex>"). Copied by value; any thread.
#include <QString>

struct UpdateOffer {
    QString version;
    QString url;
    QString sha256;
    QString signature;

    bool IsValid() const { return !version.isEmpty() && !url.isEmpty(); }
};
