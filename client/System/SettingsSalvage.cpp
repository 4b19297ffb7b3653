#include "System/SettingsSalvage.h"

#include <QIODevice>

#include "System/SettingsBounds.h"
#include "vtl/Utf8.h"

namespace {

const QByteArray kPageGroup = QByteArrayLiteral("WebLastingMap");

bool IsGroupLine(const QByteArray& line)
{
    return line.size() > 2 && line.startsWith('[') && line.endsWith(']');
}

bool IsSettingLine(const QByteArray& line)
{
    const int equals = line.indexOf('=');
    return equals > 0 && !line.left(equals).trimmed().isEmpty() && !line.contains('\0') &&
           vtl::IsValidUtf8(line.toStdString());
}

}  // namespace

SettingsSalvage::Result SettingsSalvage::Salvage(QIODevice* file)
{
    Result result;
    QByteArray buffer(kMaxLineBytes + 2, '\0');
    qint64 scanned = 0;
    bool groupKept = true;  // settings before the first group line belong to none
    bool pageGroup = false;
    int pageKeys = 0;
    qint64 pageBytes = 0;
    const auto leaveOut = [&result, &pageGroup] {
        if (pageGroup)
            ++result.iPageValuesLeftOut;
        else
            ++result.iLinesLeftOut;
    };
    while (file && !file->atEnd()) {
        if (scanned >= kMaxScanBytes) {
            result.bScanCut = true;
            break;
        }
        // At most kMaxLineBytes + 1 bytes: a line that long is longer than any setting kept.
        const qint64 n = file->readLine(buffer.data(), buffer.size());
        if (n <= 0)
            break;
        scanned += n;
        const QByteArray raw = QByteArray::fromRawData(buffer.constData(), static_cast<int>(n));
        if (!raw.endsWith('\n') && n > kMaxLineBytes) {
            // Too long: the rest of it is passed over, never held.
            while (!file->atEnd() && scanned < kMaxScanBytes) {
                const qint64 more = file->readLine(buffer.data(), buffer.size());
                if (more <= 0)
                    break;
                scanned += more;
                if (buffer[static_cast<int>(more) - 1] == '\n')
                    break;
            }
            leaveOut();
            continue;
        }
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (IsGroupLine(line)) {
            groupKept = result.text.size() + line.size() + 1 <= SettingsBounds::kMaxFileBytes;
            pageGroup = line.mid(1, line.size() - 2).trimmed() == kPageGroup;
            if (groupKept)
                result.text += line + '\n';
            continue;
        }
        if (!groupKept || !IsSettingLine(line)) {
            leaveOut();
            continue;
        }
        const qint64 bytes = line.size() + 1;
        const bool fits = result.text.size() + bytes <= SettingsBounds::kMaxFileBytes;
        if (pageGroup) {
            if (!fits || pageKeys >= SettingsBounds::kMaxWebLastingKeys ||
                pageBytes + bytes > SettingsBounds::kMaxWebLastingBytes) {
                leaveOut();
                continue;
            }
            ++pageKeys;
            pageBytes += bytes;
        } else if (!fits) {
            leaveOut();
            continue;
        }
        result.text += line + '\n';
    }
    return result;
}
