/*
 * Picks a hardware address from a list of interfaces or, failing that, computes one from the
 * machine id. SystemInterfaces builds the list and Choose takes it as an argument, so the choice
 * itself never queries the system.
 */
#include "Common/ClientId.h"

#include <QCryptographicHash>
#include <QNetworkInterface>
#include <QRegularExpression>

namespace ClientId {

namespace {

bool IsAllZero(const QString& address)
{
    // Matches text made only of zeros and separators, such as "00:00:00:00:00:00".
    static const QRegularExpression zeros(QStringLiteral("^[0:\\-]+$"));
    return zeros.match(address).hasMatch();
}

}  // namespace

QString Choose(const QList<Interface>& interfaces, const QByteArray& machineId)
{
    for (const Interface& i : interfaces) {
        if (!i.loopback && !i.hardwareAddress.isEmpty() && !IsAllZero(i.hardwareAddress))
            return i.hardwareAddress;
    }
    return FromMachineId(machineId);
}

QString FromMachineId(const QByteArray& machineId)
{
    // Surrounding white space, such as a final line break, must not change the hash.
    const QByteArray id = machineId.trimmed();
    if (id.isEmpty())
        return QString();
    QByteArray bytes = QCryptographicHash::hash(id, QCryptographicHash::Sha256).left(6);
    // OR 0x02 sets the locally administered bit and AND 0xFE clears the group bit: 0x5D becomes
    // 0x5F, then 0x5E.
    bytes[0] = static_cast<char>((static_cast<unsigned char>(bytes[0]) | 0x02) & 0xFE);
    QStringList parts;
    for (char byte : bytes)
        parts.append(QStringLiteral("%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')).toUpper());
    return parts.join(QLatin1Char(':'));
}

QList<Interface> SystemInterfaces()
{
    QList<Interface> result;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& ni : all) {
        Interface i;
        i.hardwareAddress = ni.hardwareAddress();
        i.loopback = ni.flags().testFlag(QNetworkInterface::IsLoopBack) ||
                     ni.type() == QNetworkInterface::Loopback;
        result.append(i);
    }
    return result;
}

}  // namespace ClientId
