#include "desktop/MachineId.h"

#include <QFile>

#include <utility>

namespace desktop {

namespace {

// A valid id is 32 hexadecimal digits; anything else is not an id.
QString ParseId(const QByteArray& raw)
{
    const QByteArray text = raw.trimmed().toLower();
    if (text.size() != 32)
        return QString();
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return QString();
    }
    return QString::fromLatin1(text);
}

}  // namespace

MachineId::MachineId()
    : m_files{QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")}
{
}

MachineId::MachineId(QStringList files) : m_files(std::move(files)) {}

QString MachineId::Id() const
{
    for (const QString& name : m_files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The id file is one line; a longer file is not an id file.
        const QString id = ParseId(file.read(128));
        if (!id.isEmpty())
            return id;
    }
    return QString();
}

}  // namespace desktop
