/*
 * Drops queued notifications by their age at a moment the caller passes in, and turns epoch
 * seconds into text.
 */
#include "Common/NoticeRules.h"

#include <QDateTime>
#include <algorithm>

#include "Common/AppClock.h"
#include "Common/Notify/MessageInfo.h"

namespace NoticeRules {

void DropStale(std::vector<MessageInfo_t>* queue, int64_t nowSeconds)
{
    // remove_if only moves the kept messages to the front; erase then cuts off the leftover tail.
    queue->erase(std::remove_if(queue->begin(), queue->end(),
                                [nowSeconds](const MessageInfo_t& msg) { return nowSeconds - msg.iRecvTime > kStaleSeconds; }),
                 queue->end());
}

QString TimeText(int64_t seconds)
{
    if (seconds == -1)
        return QString();
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

int64_t NowSeconds()
{
    return AppClock::Instance().NowMs() / 1000;
}

}  // namespace NoticeRules
