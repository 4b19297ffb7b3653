/*
 * Converts between local time texts and epoch seconds, and compares those seconds to pick and clip
 * the recording for an alarm. The functions share no state. A failed ParseTime gives -1, which
 * TileTime turns into an empty text and ChooseRecord into no choice.
 */
#include "Monitor/AlarmMessage/AlarmRecordRules.h"

#include <QDateTime>

namespace AlarmRecordRules {

int64_t ParseTime(const QString& text)
{
    QString plain = text;
    plain.remove(QLatin1Char('T'));
    // Counted after every "T" is removed, so both accepted forms come down to 14 characters.
    if (plain.size() != 14)
        return -1;
    const QDateTime time = QDateTime::fromString(plain, QStringLiteral("yyyyMMddHHmmss"));
    if (!time.isValid())
        return -1;
    return time.toSecsSinceEpoch();
}

QString FormatTime(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyyMMddTHHmmss"));
}

QString TileTime(int64_t seconds)
{
    if (seconds < 0)
        return QString();
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("MM/dd HH:mm:ss"));
}

void QueryTimeRange(int64_t alarm, QString* begin, QString* end)
{
    if (begin)
        *begin = FormatTime(alarm - kWindowBefore);
    if (end)
        *end = FormatTime(alarm + kWindowAfter);
}

int ChooseRecord(int64_t alarm, const std::vector<std::pair<int64_t, int64_t>>& spans)
{
    if (alarm < 0 || spans.empty())
        return -1;
    for (size_t i = 0; i < spans.size(); ++i) {
        if (spans[i].first <= alarm && alarm < spans[i].second)
            return static_cast<int>(i);
    }
    auto distance = [alarm](int64_t t) { return t > alarm ? t - alarm : alarm - t; };
    int best = 0;
    int64_t bestDistance = distance(spans[0].first);
    for (size_t i = 0; i < spans.size(); ++i) {
        for (int64_t edge : {spans[i].first, spans[i].second}) {
            // Strictly less, so a tie keeps the earlier record: for alarm 100 and spans 50-90 and
            // 110-150, both are 10 away and index 0 stays.
            if (distance(edge) < bestDistance) {
                bestDistance = distance(edge);
                best = static_cast<int>(i);
            }
        }
    }
    return best;
}

void TrimDeviceRecord(int64_t alarm, int64_t length, int64_t* begin, int64_t* end)
{
    if (!begin || !end)
        return;
    // Both tests are strict: a record beginning exactly at the alarm falls to the last branch,
    // where kWindowAfter caps its end, not length.
    if (*begin < alarm && alarm < *end) {
        if (*begin < alarm - 10)
            *begin = alarm - 10;
        if (*end > alarm + length)
            *end = alarm + length;
    } else if (*begin < alarm) {
        if (*begin < alarm - kWindowBefore)
            *begin = alarm - kWindowBefore;
    } else if (*end > alarm + kWindowAfter) {
        *end = alarm + kWindowAfter;
    }
}

int ListPosition(int index, int count)
{
    int position = index == 0 ? 1 : 2;
    // Runs last so that a single message, first set to 1, ends as 3.
    if (index == count - 1)
        position = 3;
    return position;
}

Qt::CheckState CheckAllState(int selected, int total)
{
    // Tested before the total, so 0 of 0 is unchecked.
    if (selected == 0)
        return Qt::Unchecked;
    return selected >= total ? Qt::Checked : Qt::PartiallyChecked;
}

}  // namespace AlarmRecordRules
