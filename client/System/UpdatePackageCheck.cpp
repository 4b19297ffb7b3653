/*
 * Decides whether an offered update may be fetched and whether the fetched file may be used,
 * answering with an empty string for yes and a reason for no. CheckAddress works on the address
 * alone; CheckPackage reads the key, opens the file and leaves hash and signature to the updater
 * functions. The remaining methods hash a file or convert between Qt and standard types, and
 * CheckPackage does not call them.
 */
#include "System/UpdatePackageCheck.h"

#include <QCryptographicHash>
#include <QFile>

#include "UpdateSignature.h"

QString UpdatePackageCheck::CheckAddress(const QUrl& url, const QString& serverHost)
{
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("the package address is not a valid address");
    if (url.scheme() != QLatin1String("https"))
        return QStringLiteral("the package address is not https");
    if (!url.userInfo().isEmpty())
        return QStringLiteral("the package address carries a user name");
    // With no server name configured, every address is refused.
    if (serverHost.isEmpty() || url.host().compare(serverHost, Qt::CaseInsensitive) != 0)
        return QStringLiteral("the package address is not on the configured server");
    return QString();
}

QByteArray UpdatePackageCheck::FileSha256Hex(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // addData reads the open file in pieces, so a large package is not held in memory whole.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

QByteArray UpdatePackageCheck::SignedMessage(const QString& version, const QByteArray& sha256Hex)
{
    return QByteArray::fromStdString(updater::SignedMessage(version.toUtf8().toStdString(), sha256Hex.toStdString()));
}

bool UpdatePackageCheck::VerifySignature(const QByteArray& publicKeyPem, const QByteArray& message,
                                         const QByteArray& signatureBase64)
{
    return updater::VerifySignature(publicKeyPem.toStdString(), message.toStdString(),
                                    signatureBase64.trimmed().toStdString());
}

QString UpdatePackageCheck::CheckPackage(const QString& path, const UpdateOffer& offer, const QString& publicKeyFile)
{
    std::string keyPem;
    // This text is returned when publicKeyFile is empty: the || below then skips ReadPublicKey,
    // which is given the string to fill.
    std::string problem = "no update signing key beside the program";
    if (publicKeyFile.isEmpty() || !updater::ReadPublicKey(QFile::encodeName(publicKeyFile).toStdString(), &keyPem, &problem))
        return QString::fromStdString(problem);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the package cannot be read");
    updater::UpdateClaim claim;
    claim.version = offer.version.toStdString();
    claim.sha256Hex = offer.sha256.toStdString();
    claim.signatureBase64 = offer.signature.trimmed().toStdString();
    // The check works on the open handle, so file must stay open until the call returns.
    return QString::fromStdString(updater::CheckPackage(file.handle(), claim, keyPem));
}
