/*
 * Estimates how many bytes a settings file will take and removes entries until the estimate fits.
 * Settings lists the entries with their rank and size, and TallyOf adds them up in two separate
 * accounts, page values and the rest. Measure returns those sums for Excess to judge, while Trim
 * keeps its own tally up to date as it removes.
 */
#include "System/SettingsFit.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "System/IniConfig.h"
#include "System/SettingsBounds.h"

namespace {

struct Setting {
    QString fullKey;
    int iRank;
    bool bPage;
    qint64 iBytes;
};

std::vector<Setting> Settings(IniConfig* ini, SettingsKeys::File file, QSet<QString>* groups)
{
    std::vector<Setting> settings;
    for (const QString& fullKey : ini->AllKeys()) {
        // Only the first slash splits: "Domain/ServerPort" gives group "Domain" and key
        // "ServerPort", and a name without a slash has the empty group.
        const int slash = fullKey.indexOf(QLatin1Char('/'));
        const QString group = slash < 0 ? QString() : fullKey.left(slash);
        const QString key = slash < 0 ? fullKey : fullKey.mid(slash + 1);
        const int rank = SettingsKeys::RankOf(file, group.toUtf8(), key.toUtf8());
        const bool page = rank == SettingsKeys::kPageValue;
        // The set counts a group once however many keys it has. A group holding only page values
        // is not added, so its line is not charged to iWrittenBytes.
        if (!page && groups)
            groups->insert(group);
        settings.push_back(Setting{fullKey, rank, page, SettingsBounds::WrittenBytes(key, ini->Value(fullKey))});
    }
    return settings;
}

SettingsFit::Tally TallyOf(const std::vector<Setting>& settings, const QSet<QString>& groups)
{
    SettingsFit::Tally tally;
    // Keys without a group are written under a General heading in Qt's INI format, so the empty
    // name is charged as that.
    for (const QString& group : groups)
        tally.iWrittenBytes += SettingsBounds::GroupBytes(group.isEmpty() ? QStringLiteral("General") : group);
    for (const Setting& setting : settings) {
        if (setting.bPage) {
            tally.iPageBytes += setting.iBytes;
            ++tally.iPageKeys;
        } else {
            tally.iWrittenBytes += setting.iBytes;
        }
    }
    return tally;
}

}  // namespace

SettingsFit::Tally SettingsFit::Measure(IniConfig* ini, SettingsKeys::File file)
{
    QSet<QString> groups;
    const std::vector<Setting> settings = Settings(ini, file, &groups);
    return TallyOf(settings, groups);
}

// A tally exactly at a bound is still within it. When both accounts pass theirs, only the first
// text is returned.
QString SettingsFit::Excess(const Tally& tally)
{
    if (tally.iWrittenBytes > SettingsBounds::kMaxWrittenBytes)
        return QStringLiteral("its settings take up to %1 bytes when written, more than %2")
            .arg(tally.iWrittenBytes)
            .arg(SettingsBounds::kMaxWrittenBytes);
    if (tally.iPageKeys > SettingsBounds::kMaxWebLastingKeys || tally.iPageBytes > SettingsBounds::kMaxWebLastingBytes)
        return QStringLiteral("its %1 page values take up to %2 bytes, more than %3 values or %4 bytes")
            .arg(tally.iPageKeys)
            .arg(tally.iPageBytes)
            .arg(SettingsBounds::kMaxWebLastingKeys)
            .arg(SettingsBounds::kMaxWebLastingBytes);
    return QString();
}

int SettingsFit::Trim(IniConfig* ini, SettingsKeys::File file)
{
    QSet<QString> groups;
    std::vector<Setting> settings = Settings(ini, file, &groups);
    Tally tally = TallyOf(settings, groups);
    // Highest rank first, of one rank the last key first (group lines stay counted).
    std::vector<size_t> order(settings.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The index breaks ties, because std::sort does not keep equal elements in their order by
    // itself.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return settings[a].iRank != settings[b].iRank ? settings[a].iRank > settings[b].iRank : a > b;
    });
    int removed = 0;
    for (auto it = order.begin(); it != order.end(); ++it) {
        const bool pagesOver =
            tally.iPageKeys > SettingsBounds::kMaxWebLastingKeys || tally.iPageBytes > SettingsBounds::kMaxWebLastingBytes;
        const bool restOver = tally.iWrittenBytes > SettingsBounds::kMaxWrittenBytes;
        if (!pagesOver && !restOver)
            break;
        const Setting& setting = settings[*it];
        // An entry goes only if its own account is over. With only page values over, the kForeign
        // and kOwnGroup entries are passed by until rank 1 is reached, hence continue and not
        // break.
        if (setting.bPage ? !pagesOver : !restOver)
            continue;
        ini->RemoveKey(setting.fullKey);
        ++removed;
        if (setting.bPage) {
            tally.iPageBytes -= setting.iBytes;
            --tally.iPageKeys;
        } else {
            tally.iWrittenBytes -= setting.iBytes;
        }
    }
    return removed;
}
