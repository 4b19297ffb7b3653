#include "System/SettingsSalvage.h"

#include <QIODevice>

#include "System/SettingsBounds.h"
#include "vtl/Utf8.h"

namespace {

// A sound group line: "[name]".
bool IsGroupLine(const QByteArray& line)
{
    return line.size() > 2 && line.startsWith('[') && line.endsWith(']');
}

// Whether a line (or the start of one too long to hold) was written as a group line: the
// settings reader takes every line that starts with '[' for one. A byte-order mark before it,
// where it does not belong (past the top of the file), makes it a flawed one.
bool IsGroupAttempt(const QByteArray& text)
{
    const QByteArray line = text.trimmed();
    return line.startsWith('[') || line.startsWith(QByteArray(SettingsBounds::kByteOrderMark) + '[');
}

// The key of a setting line; empty when the line is no setting.
QByteArray KeyOf(const QByteArray& line)
{
    const int equals = line.indexOf('=');
    return equals > 0 ? line.left(equals).trimmed() : QByteArray();
}

}  // namespace

SettingsSalvage::SettingsSalvage(SettingsKeys::File file) : m_file(file)
{
    GroupIndex(QByteArray());
}

int SettingsSalvage::GroupIndex(const QByteArray& name)
{
    const auto found = m_groupIndex.constFind(name);
    if (found != m_groupIndex.constEnd())
        return found.value();
    m_groups.append(name);
    m_groupIndex.insert(name, m_groups.size() - 1);
    return m_groups.size() - 1;
}

void SettingsSalvage::Take(QIODevice* file)
{
    Read(file, false);
}

void SettingsSalvage::Fill(QIODevice* file)
{
    Read(file, true);
}

void SettingsSalvage::LeaveOut(bool bShipped, bool bEnded)
{
    if (bShipped)
        return;
    if (!bEnded)
        m_result.bCutOff = true;
    if (m_currentGroup != kFlawedGroup &&
        SettingsKeys::RankOf(m_file, m_groups[m_currentGroup], QByteArray()) == SettingsKeys::kPageValue)
        ++m_result.iPageValuesLeftOut;
    else
        ++m_result.iLinesLeftOut;
}

void SettingsSalvage::Read(QIODevice* file, bool bShipped)
{
    QByteArray buffer(kMaxLineBytes + 2, '\0');
    qint64 scanned = 0;
    m_currentGroup = 0;  // settings before the first group line belong to none
    bool top = true;
    while (file && !file->atEnd()) {
        if (scanned >= kMaxScanBytes) {
            if (!bShipped)
                m_result.bScanCut = true;
            break;
        }
        // At most kMaxLineBytes + 1 bytes: a line that long is longer than any setting kept.
        const qint64 n = file->readLine(buffer.data(), buffer.size());
        if (n <= 0)
            break;
        scanned += n;
        // A byte-order mark at the top of the file is no part of its first line (the settings
        // reader skips it too).
        const int skip = top && QByteArray::fromRawData(buffer.constData(), static_cast<int>(n))
                                    .startsWith(SettingsBounds::kByteOrderMark)
                             ? static_cast<int>(sizeof SettingsBounds::kByteOrderMark) - 1
                             : 0;
        top = false;
        const QByteArray raw = QByteArray::fromRawData(buffer.constData() + skip, static_cast<int>(n) - skip);
        const bool ended = raw.endsWith('\n');
        if (!ended && n > kMaxLineBytes) {
            // Too long: the rest of it is passed over, never held.
            const bool group = IsGroupAttempt(raw);
            while (!file->atEnd() && scanned < kMaxScanBytes) {
                const qint64 more = file->readLine(buffer.data(), buffer.size());
                if (more <= 0)
                    break;
                scanned += more;
                if (buffer[static_cast<int>(more) - 1] == '\n')
                    break;
            }
            if (group)
                m_currentGroup = kFlawedGroup;
            LeaveOut(bShipped);
            continue;
        }
        // A last line without its line break is read as any other: the program's own writes
        // are whole or not made, so such a line comes from an editor; one cut off while written
        // is left out when it is no whole line.
        const QByteArray body = ended ? raw.left(raw.size() - 1) : raw;
        const QByteArray line = body.trimmed();
        if (line.isEmpty())
            continue;
        const bool sound =
            !line.contains('\0') && !SettingsBounds::HasControl(body) && vtl::IsValidUtf8(line.toStdString());
        if (IsGroupAttempt(line)) {
            if (sound && IsGroupLine(line)) {
                m_currentGroup = GroupIndex(line.mid(1, line.size() - 2).trimmed());
                continue;
            }
            // A flawed group line: its settings go with it, never into the group above.
            m_currentGroup = kFlawedGroup;
            LeaveOut(bShipped, ended);
            continue;
        }
        if (!sound) {
            LeaveOut(bShipped, ended);
            continue;
        }
        if (line.startsWith(';') || line.startsWith('#'))
            continue;
        if (KeyOf(line).isEmpty() || m_currentGroup == kFlawedGroup) {
            LeaveOut(bShipped, ended);
            continue;
        }
        Keep(QByteArray(line.constData(), line.size()), bShipped);
    }
}

void SettingsSalvage::Keep(const QByteArray& line, bool bShipped)
{
    const QByteArray& group = m_groups[m_currentGroup];
    const QByteArray key = KeyOf(line);
    const QByteArray id = group + '\n' + key;
    if (bShipped && m_personKeys.contains(id))
        return;
    const int rank = SettingsKeys::RankOf(m_file, group, key);
    const bool page = rank == SettingsKeys::kPageValue;
    // Each line counted as if its group line stood above it alone: group lines are bounded too.
    const qint64 bytes = line.size() + 1 + (page ? 0 : group.size() + 3);
    const bool fits = page ? m_pageKeys < SettingsBounds::kMaxWebLastingKeys &&
                                 m_rankBytes[rank] + bytes <= SettingsBounds::kMaxWebLastingBytes
                           : m_rankBytes[rank] + bytes <= SettingsBounds::kMaxWrittenBytes;
    if (!fits) {
        LeaveOut(bShipped);
        return;
    }
    if (page)
        ++m_pageKeys;
    m_rankBytes[rank] += bytes;
    if (!bShipped)
        m_personKeys.insert(id);
    m_kept.push_back(Kept{m_currentGroup, rank, bytes, line});
}

SettingsSalvage::Result SettingsSalvage::Finish() const
{
    Result result = m_result;
    // Which lines stay: every one of the program's own keys and the page values (each within
    // bounds already), then the other ranks in turn, as long as the whole stays within bounds.
    std::vector<bool> stays(m_kept.size(), false);
    qint64 total = 0;
    for (int rank = 0; rank < SettingsKeys::kRanks; ++rank) {
        for (size_t i = 0; i < m_kept.size(); ++i) {
            const Kept& kept = m_kept[i];
            if (kept.iRank != rank)
                continue;
            if (rank == SettingsKeys::kPageValue) {
                stays[i] = true;
                continue;
            }
            if (total + kept.iBytes <= SettingsBounds::kMaxWrittenBytes) {
                total += kept.iBytes;
                stays[i] = true;
            } else {
                ++result.iLinesLeftOut;
            }
        }
    }
    // The program's own groups first, then the others, each in the order found; the settings
    // before any group line head the text (they belong to no group).
    QVector<int> order;
    order.append(0);
    for (int own = 1; own >= 0; --own) {
        for (int g = 1; g < m_groups.size(); ++g) {
            if (SettingsKeys::IsOwnGroup(m_file, m_groups[g]) == (own == 1))
                order.append(g);
        }
    }
    QVector<QVector<int>> lines(m_groups.size());
    for (size_t i = 0; i < m_kept.size(); ++i) {
        if (stays[i])
            lines[m_kept[i].iGroup].append(static_cast<int>(i));
    }
    for (const int g : order) {
        if (lines[g].isEmpty())
            continue;
        if (g != 0)
            result.text += '[' + m_groups[g] + "]\n";
        for (const int i : lines[g])
            result.text += m_kept[static_cast<size_t>(i)].line + '\n';
    }
    return result;
}
