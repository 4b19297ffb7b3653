/*
 * Reads text files and joins them into one string in sorted name order.
 */
#include "KTGui/KTFile.h"

#include <QDir>
#include <QFile>

namespace KTGUI {

QString KTFile::ReadAll(const QStringList& fileNames, const QString& folder)
{
    QStringList names = fileNames;
    // Compares character codes, not locale rules: "B" comes before "a".
    names.sort(Qt::CaseSensitive);
    const QDir dir(folder);
    QString joined;
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        joined += QString::fromUtf8(file.readAll());
        // Keeps a file without a final line break from running into the next.
        joined += QLatin1Char('\n');
    }
    return joined;
}

}  // namespace KTGUI
