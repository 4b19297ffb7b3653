#include "System/UpdatePackageCheck.h"

#include <QCryptographicHash>
#include <QFile>
#include <memory>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

// A public key file is a few lines of PEM; anything larger is not one.
constexpr qint64 kMaxKeyFileBytes = 4096;
constexpr int kEd25519SignatureBytes = 64;

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

}  // namespace

QString UpdatePackageCheck::CheckAddress(const QUrl& url, const QString& serverHost)
{
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("the package address is not a valid address");
    if (url.scheme() != QLatin1String("https"))
        return QStringLiteral("the package address is not https");
    if (!url.userInfo().isEmpty())
        return QStringLiteral("the package address carries a user name");
    if (serverHost.isEmpty() || url.host().compare(serverHost, Qt::CaseInsensitive) != 0)
        return QStringLiteral("the package address is not on the configured server");
    return QString();
}

QByteArray UpdatePackageCheck::FileSha256Hex(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

QByteArray UpdatePackageCheck::SignedMessage(const QString& version, const QByteArray& sha256Hex)
{
    return version.toUtf8() + '\n' + sha256Hex;
}

bool UpdatePackageCheck::VerifySignature(const QByteArray& publicKeyPem, const QByteArray& message,
                                         const QByteArray& signatureBase64)
{
    const QByteArray signature =
        QByteArray::fromBase64(signatureBase64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (signature.size() != kEd25519SignatureBytes)
        return false;
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(publicKeyPem.constData(), publicKeyPem.size()));
    if (!bio)
        return false;
    std::unique_ptr<EVP_PKEY, PkeyFree> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<size_t>(message.size())) == 1;
}

QString UpdatePackageCheck::CheckPackage(const QString& path, const UpdateOffer& offer, const QString& publicKeyFile)
{
    QFile keyFile(publicKeyFile);
    if (publicKeyFile.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
        return QStringLiteral("no update signing key beside the program");
    if (keyFile.size() > kMaxKeyFileBytes)
        return QStringLiteral("the update signing key is not a public key");
    const QByteArray keyPem = keyFile.readAll();
    const QByteArray actual = FileSha256Hex(path);
    if (actual.isEmpty())
        return QStringLiteral("the package cannot be read");
    if (offer.sha256.isEmpty() || actual != offer.sha256.toLatin1().toLower())
        return QStringLiteral("the package's SHA-256 differs from the offered one");
    if (!VerifySignature(keyPem, SignedMessage(offer.version, actual), offer.signature.toLatin1()))
        return QStringLiteral("the package's signature does not verify");
    return QString();
}
