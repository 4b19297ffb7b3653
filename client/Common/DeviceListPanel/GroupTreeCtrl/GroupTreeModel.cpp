/*
 * Keeps departments and their channels as a two-level tree and feeds changes to views in batches.
 * Events pass from the bus thread through the inbox and are replayed as signals on the model's
 * thread; inserts become queued tasks there, while other handled changes apply at once. A timer
 * tick runs tasks within a time budget, announces the staged rows together, then recounts
 * departments if that is due. m_channelIndex finds a channel's rows by department pointer and row
 * number, so rows within a department must keep their numbers; name order is held apart as lists
 * of rows.
 */
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeModel.h"

#include <QImage>
#include <QPixmap>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <iterator>
#include <numeric>
#include <tuple>

#include "Common/AppClock.h"
#include "Common/BackgroundDisposal.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeReadStates.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeRules.h"
#include "Common/QCommon.h"
#include "DeviceManager/IDeviceManager.h"
#include "DeviceManagerEvents.h"
#include "vtl/DPrintLog.h"

namespace {

// Flags of a channel row.
enum : quint16 {
    kFlagOnline = 1u << 0,
    kFlagPlaying = 1u << 1,
    kFlagNewAlarm = 1u << 2,
    kFlagRightReal = 1u << 3,
    kFlagRightRecordReplay = 1u << 4,
    kFlagRightAlarm = 1u << 5,
    kFlagOnlineReal = 1u << 6,
    kFlagOnlineRecordReplay = 1u << 7,
    kFlagOnlineAlarm = 1u << 8,
};
// Indexed by tree mode, in step with GroupTree::kRightNames: StageChannel asks for the right at an
// index and sets the flag at the same one.
constexpr quint16 kRightFlag[GroupTree::kModeCount] = {kFlagRightReal, kFlagRightRecordReplay, kFlagRightAlarm};
constexpr quint16 kOnlineRightFlag[GroupTree::kModeCount] = {kFlagOnlineReal, kFlagOnlineRecordReplay,
                                                            kFlagOnlineAlarm};
// What OnChannelOnline switches as one block, since a channel goes on or off line for the three
// modes together.
constexpr quint16 kOnlineFlags = kFlagOnline | kFlagOnlineReal | kFlagOnlineRecordReplay | kFlagOnlineAlarm;
// The flags department counters are made of.
constexpr quint16 kCountedFlags = static_cast<quint16>(~kFlagPlaying);

// The roles a changed flag shows in.
QVector<int> RolesOfFlags(quint16 changed)
{
    // Zero pads an entry that shows in one role. A right flag has two because data() answers a
    // channel's count role from it: kFlagOnline and kFlagRightReal changing together give
    // RoleOnline, RoleRightReal and RoleCountReal. As zero is also Qt::DisplayRole, that role
    // can't be listed here.
    static const struct {
        quint16 flag;
        int roles[2];
    } kTable[] = {
        {kFlagOnline, {RoleOnline, 0}},
        {kFlagPlaying, {RolePlaying, 0}},
        {kFlagNewAlarm, {RoleNewAlarm, 0}},
        {kFlagRightReal, {RoleRightReal, RoleCountReal}},
        {kFlagRightRecordReplay, {RoleRightRecordReplay, RoleCountRecordReplay}},
        {kFlagRightAlarm, {RoleRightAlarm, RoleCountAlarm}},
        {kFlagOnlineReal, {RoleOnlineReal, 0}},
        {kFlagOnlineRecordReplay, {RoleOnlineRecordReplay, 0}},
        {kFlagOnlineAlarm, {RoleOnlineAlarm, 0}},
    };
    QVector<int> roles;
    for (const auto& entry : kTable) {
        if (!(changed & entry.flag))
            continue;
        for (int role : entry.roles) {
            if (role)
                roles.append(role);
        }
    }
    return roles;
}

int Flag(quint16 flags, quint16 flag)
{
    return (flags & flag) ? 1 : 0;
}

// The lower-cased text, sharing the original's storage when nothing changes.
QString Lower(const QString& text)
{
    QString lower = text.toLower();
    return lower == text ? text : lower;
}

// Gives ChannelOrder something to refer to for a row outside the tree.
const std::vector<int> kNoRows;

}  // namespace

// One channel within one department; the same channel id in another department has a record of its
// own, and updates by id must reach each of them. Records move when their vector grows, so code
// keeps a ChannelRef, not a pointer.
struct GroupTreeModel::Channel {
    int64_t id = -1;
    QString text;       // display text, set when the row is made
    QString name;       // RoleName and tooltip
    QString lowerName;  // for the search
    qint64 lastAlarmTime = 0;
    quint32 serial = 0;  // in the serial pool
    quint16 flags = 0;
};

// A root row of the tree, or the holder of channels whose department isn't in the tree. Model
// indexes and ChannelRefs store its address, so it is owned by unique_ptr and passes between
// containers without moving in memory. Row numbers run on from channels into staged: with 5
// announced and 2 staged the staged rows are 5 and 6, which they keep when announced.
struct GroupTreeModel::Group {
    int nodeType = NodeGroup;
    int64_t id = -1;
    int row = -1;   // root row; -1 while staged, and for the holder of unplaced channels
    int rank = -1;  // position in the departments' name order
    QString name;
    QString text;
    QString tooltip;
    // Laid out as the roles from RoleOnline to RoleNewAlarm, because data() subtracts RoleOnline
    // to find the slot. UpdateStatistics fills them, so they lag behind the channels' flags until
    // it runs.
    int counters[kCounterCount] = {};
    int rightCount[GroupTree::kModeCount] = {};  // announced channels holding each right
    std::vector<Channel> channels;               // announced rows
    std::vector<Channel> staged;                 // made in this tick, announced at its end
    bool listedWithStaged = false;
    std::vector<int> order;      // channel rows by name
    std::vector<int> rankOfRow;  // row -> position in order
};

GroupTreeModel::GroupTreeModel(ZRLogic::IDeviceManager* pDeviceManager, QObject* parent)
    : QAbstractItemModel(parent)
    , m_pDeviceManager(pDeviceManager)
{
    // Lets int64_t arguments travel through queued connections under that name.
    qRegisterMetaType<int64_t>("int64_t");
    m_pRefreshTimer = new QTimer(this);
    m_pRefreshTimer->setInterval(kTickMs);
    connect(m_pRefreshTimer, &QTimer::timeout, this, &GroupTreeModel::OnRefreshTimeout);
    m_pRefreshTimer->start();
    // Fires as soon as the event loop gets round to it, so that a long queue goes on without
    // waiting for the next regular tick, yet input and painting can get a turn in between.
    m_pContinueTimer = new QTimer(this);
    m_pContinueTimer->setSingleShot(true);
    m_pContinueTimer->setInterval(0);
    connect(m_pContinueTimer, &QTimer::timeout, this, &GroupTreeModel::OnRefreshTimeout);

    connect(this, &GroupTreeModel::SignalAlarmRead, this, &GroupTreeModel::OnAlarmRead);
    connect(this, &GroupTreeModel::SignalClear, this, &GroupTreeModel::OnClear);
    connect(this, &GroupTreeModel::SignalInsertGroup, this, &GroupTreeModel::OnInsertGroup);
    connect(this, &GroupTreeModel::SignalRemoveGroup, this, &GroupTreeModel::OnRemoveGroup);
    connect(this, &GroupTreeModel::SignalModifyGroup, this, &GroupTreeModel::OnModifyGroup);
    connect(this, &GroupTreeModel::SignalInsertChannel, this, &GroupTreeModel::OnInsertChannel);
    connect(this, &GroupTreeModel::SignalRemoveChannel, this, &GroupTreeModel::OnRemoveChannel);
    connect(this, &GroupTreeModel::SignalModifyChannel, this, &GroupTreeModel::OnModifyChannel);
    connect(this, &GroupTreeModel::SignalChannelOnline, this, &GroupTreeModel::OnChannelOnline);
    connect(this, &GroupTreeModel::SignalChannelPlay, this, &GroupTreeModel::OnChannelPlay);

    if (m_pDeviceManager)
        m_pDeviceManager->AddObserver(this);
    // The placeholders take rows 0 and 1, so departments start at row 2. Events that arrive after
    // AddObserver wait in the inbox until the event loop runs and can't get in before these.
    InsertPlaceholder(0);
    InsertPlaceholder(1);
}

GroupTreeModel::~GroupTreeModel()
{
    // Unregistering comes before the records go, as the observer callbacks use this object.
    if (m_pDeviceManager)
        m_pDeviceManager->RemoveObserver(this);
    m_pRefreshTimer->stop();
    m_pContinueTimer->stop();
    ResetRecords();
}

void GroupTreeModel::Clear()
{
    OnClear();
}

void GroupTreeModel::SetReadStateSource(ReadStateSource source)
{
    // The source is asked once, at the first read-state exchange after construction or a clear;
    // one set later takes effect after the next clear.
    m_readStateSource = std::move(source);
}

// ---- Item model ----

GroupTreeModel::Group* GroupTreeModel::GroupOfIndex(const QModelIndex& index) const
{
    // An index without a pointer is a root row; an index with one is a channel row and the pointer
    // is its department. That tells the levels apart and lets parent() read the row from the
    // department without a search.
    if (!index.isValid() || index.model() != this || index.internalPointer())
        return nullptr;
    const auto row = static_cast<size_t>(index.row());
    return row < m_root.size() ? m_root[row].get() : nullptr;
}

GroupTreeModel::Channel* GroupTreeModel::ChannelOfIndex(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || !index.internalPointer())
        return nullptr;
    auto* group = static_cast<Group*>(index.internalPointer());
    const auto row = static_cast<size_t>(index.row());
    return row < group->channels.size() ? &group->channels[row] : nullptr;
}

GroupTreeModel::Channel& GroupTreeModel::ChannelAt(const ChannelRef& ref) const
{
    // Rows past the announced ones lie in staged: with 5 announced, row 6 is staged[1]. The
    // reference holds until either vector changes.
    const auto row = static_cast<size_t>(ref.row);
    if (row < ref.group->channels.size())
        return ref.group->channels[row];
    return ref.group->staged[row - ref.group->channels.size()];
}

bool GroupTreeModel::IsAnnounced(const ChannelRef& ref) const
{
    // The department's own row matters too: a holder of unplaced channels keeps them in channels,
    // yet has row -1 and views know nothing of it.
    return ref.group->row >= 0 && static_cast<size_t>(ref.row) < ref.group->channels.size();
}

QModelIndex GroupTreeModel::IndexOf(const Group* group) const
{
    // Needs a department with a row: with -1 the result would be invalid and stand for the
    // invisible root.
    return createIndex(group->row, 0, nullptr);
}

QModelIndex GroupTreeModel::IndexOf(const ChannelRef& ref) const
{
    return createIndex(ref.row, 0, ref.group);
}

const GroupTreeModel::Channel* GroupTreeModel::AnnouncedChannel(int groupRow, int row) const
{
    if (groupRow < 0 || static_cast<size_t>(groupRow) >= m_root.size() || row < 0)
        return nullptr;
    const Group& group = *m_root[static_cast<size_t>(groupRow)];
    return static_cast<size_t>(row) < group.channels.size() ? &group.channels[static_cast<size_t>(row)] : nullptr;
}

QModelIndex GroupTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column != 0)
        return QModelIndex();
    if (!parent.isValid()) {
        if (static_cast<size_t>(row) >= m_root.size())
            return QModelIndex();
        return createIndex(row, 0, nullptr);
    }
    Group* group = GroupOfIndex(parent);
    if (!group || static_cast<size_t>(row) >= group->channels.size())
        return QModelIndex();
    return createIndex(row, 0, group);
}

QModelIndex GroupTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || !child.internalPointer())
        return QModelIndex();
    return IndexOf(static_cast<const Group*>(child.internalPointer()));
}

int GroupTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(m_root.size());
    if (parent.column() != 0)
        return 0;
    const Group* group = GroupOfIndex(parent);
    return group ? static_cast<int>(group->channels.size()) : 0;
}

int GroupTreeModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() && parent.internalPointer() ? 0 : 1;
}

bool GroupTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant GroupTreeModel::data(const QModelIndex& index, int role) const
{
    if (const Channel* c = ChannelOfIndex(index)) {
        switch (role) {
        case Qt::DisplayRole:
            return c->text;
        case Qt::ToolTipRole:
        case RoleName:
            return c->name;
        case Qt::DecorationRole:
            return ChannelIcon();
        case RoleId:
            return QVariant::fromValue<qint64>(c->id);
        case RoleNodeType:
            return static_cast<int>(NodeChannel);
        case RoleEditName: {
            // Edited names are kept under department and row, with -1 for the department itself.
            // This works because channel rows are appended and leave only with their whole
            // department, so a row number doesn't pass to another channel.
            auto it = m_editNames.find({static_cast<const Group*>(index.internalPointer()), index.row()});
            return it == m_editNames.end() ? QVariant() : QVariant(it->second);
        }
        case RoleOnline:
            return Flag(c->flags, kFlagOnline);
        case RoleOnlineReal:
            return Flag(c->flags, kFlagOnlineReal);
        case RoleOnlineRecordReplay:
            return Flag(c->flags, kFlagOnlineRecordReplay);
        case RoleOnlineAlarm:
            return Flag(c->flags, kFlagOnlineAlarm);
        case RoleCount:
            return 1;
        case RoleCountReal:
            return Flag(c->flags, kFlagRightReal);
        case RoleCountRecordReplay:
            return Flag(c->flags, kFlagRightRecordReplay);
        case RoleCountAlarm:
            return Flag(c->flags, kFlagRightAlarm);
        case RoleNewAlarm:
            return Flag(c->flags, kFlagNewAlarm);
        case RolePlaying:
            return Flag(c->flags, kFlagPlaying);
        case RoleLastAlarmTime:
            return QVariant::fromValue<qint64>(c->lastAlarmTime);
        case RoleRightReal:
            return (c->flags & kFlagRightReal) != 0;
        case RoleRightRecordReplay:
            return (c->flags & kFlagRightRecordReplay) != 0;
        case RoleRightAlarm:
            return (c->flags & kFlagRightAlarm) != 0;
        case RoleSerial:
            return c->serial < m_serials.size() ? m_serials[c->serial] : QString();
        default:
            return QVariant();
        }
    }
    const Group* group = GroupOfIndex(index);
    if (!group)
        return QVariant();
    // Placeholders answer for id and node type; other roles are empty for them.
    if (role == RoleId)
        return QVariant::fromValue<qint64>(group->id);
    if (role == RoleNodeType)
        return group->nodeType;
    if (group->nodeType != NodeGroup)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return group->text;
    case Qt::ToolTipRole:
        return group->tooltip;
    case RoleName:
        return group->name;
    case RoleEditName: {
        auto it = m_editNames.find({group, -1});
        return it == m_editNames.end() ? QVariant() : QVariant(it->second);
    }
    default:
        if (role >= RoleOnline && role <= RoleNewAlarm)
            return group->counters[role - RoleOnline];
        return QVariant();
    }
}

bool GroupTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (role != RoleEditName || !index.isValid() || index.model() != this)
        return false;
    std::pair<const Group*, int> key;
    if (ChannelOfIndex(index)) {
        key = {static_cast<const Group*>(index.internalPointer()), index.row()};
    } else if (const Group* group = GroupOfIndex(index)) {
        key = {group, -1};
    } else {
        return false;
    }
    QString& stored = m_editNames[key];
    const QString text = value.toString();
    // QString treats null and empty as equal, so comparing alone would miss a null text; such a
    // text is stored and announced each time. RoleName stays as it is.
    if (stored != text || text.isNull()) {
        stored = text;
        emit dataChanged(index, index, {RoleEditName});
    }
    return true;
}

Qt::ItemFlags GroupTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Group* group = GroupOfIndex(index);
    // No group means a channel. Departments lose ItemNeverHasChildren even when empty, as channels
    // may come later.
    if (!group || group->nodeType != NodeGroup)
        return LeafFlags();
    return LeafFlags() & ~Qt::ItemNeverHasChildren;
}

Qt::ItemFlags GroupTreeModel::LeafFlags()
{
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled | Qt::ItemNeverHasChildren;
}

// ---- Observer ----

int GroupTreeModel::OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    // Runs on the caller's thread and so just reads the event and posts, without touching records.
    // Failed requests change nothing. An added group can be reported here and by OnNotifyEvent;
    // StageGroup drops the second.
    if (!pEvent || pEvent->iResult != 0)
        return 0;
    switch (pEvent->iType) {
    case ZRLogic::DeviceManagerAddGroupEvent::kTypeId:
        Post({GroupTreeNotification::kInsertGroup,
              static_cast<ZRLogic::DeviceManagerAddGroupEvent*>(pEvent)->iGroupUID});
        break;
    case ZRLogic::DeviceManagerDelGroupEvent::kTypeId:
        Post({GroupTreeNotification::kRemoveGroup,
              static_cast<ZRLogic::DeviceManagerDelGroupEvent*>(pEvent)->iGroupUID});
        break;
    case ZRLogic::DeviceManagerModifyGroupEvent::kTypeId:
        Post({GroupTreeNotification::kModifyGroup,
              static_cast<ZRLogic::DeviceManagerModifyGroupEvent*>(pEvent)->iGroupUID});
        break;
    case ZRLogic::DeviceManagerModifyDeviceEvent::kTypeId:
        Post({GroupTreeNotification::kModifyDeviceName,
              static_cast<ZRLogic::DeviceManagerModifyDeviceEvent*>(pEvent)->iUniqueID});
        break;
    case ZRLogic::DeviceManagerDelChannelEvent::kTypeId:
        Post({GroupTreeNotification::kRemoveChannel,
              static_cast<ZRLogic::DeviceManagerDelChannelEvent*>(pEvent)->iChnlUID});
        break;
    case ZRLogic::DeviceManagerModifyChannelEvent::kTypeId:
        Post({GroupTreeNotification::kModifyChannel,
              static_cast<ZRLogic::DeviceManagerModifyChannelEvent*>(pEvent)->iChnlUID});
        break;
    default:
        break;
    }
    return 0;
}

int GroupTreeModel::OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (!pEvent)
        return 0;
    switch (pEvent->iType) {
    case ZRLogic::DeviceManagerNotifyClearEvent::kTypeId:
        Post({GroupTreeNotification::kClear});
        break;
    case ZRLogic::DeviceManagerNotifyGroupAddEvent::kTypeId:
        Post({GroupTreeNotification::kInsertGroup,
              static_cast<ZRLogic::DeviceManagerNotifyGroupAddEvent*>(pEvent)->iGroupUID});
        break;
    case ZRLogic::DeviceManagerNotifyGroupDelEvent::kTypeId:
        Post({GroupTreeNotification::kRemoveGroup,
              static_cast<ZRLogic::DeviceManagerNotifyGroupDelEvent*>(pEvent)->iGroupUID});
        break;
    case ZRLogic::DeviceManagerNotifyChannelAddEvent::kTypeId: {
        auto* e = static_cast<ZRLogic::DeviceManagerNotifyChannelAddEvent*>(pEvent);
        // The channel goes into iId and the department into iGroupUID; TakeNotifications passes
        // them on in the opposite order, as SignalInsertChannel wants.
        Post({GroupTreeNotification::kInsertChannel, e->iChnlUID, e->iGroupUID});
        break;
    }
    case ZRLogic::DeviceManagerNotifyChannelDelEvent::kTypeId:
        Post({GroupTreeNotification::kRemoveChannel,
              static_cast<ZRLogic::DeviceManagerNotifyChannelDelEvent*>(pEvent)->iChnlUID});
        break;
    case ZRLogic::DeviceManagerNotifyChannelMoveEvent::kTypeId:
        Post({GroupTreeNotification::kMoveChannel,
              static_cast<ZRLogic::DeviceManagerNotifyChannelMoveEvent*>(pEvent)->iChnlUID});
        break;
    case ZRLogic::DeviceManagerNotifyChannelOnlineEvent::kTypeId: {
        auto* e = static_cast<ZRLogic::DeviceManagerNotifyChannelOnlineEvent*>(pEvent);
        Post({GroupTreeNotification::kChannelOnline, e->iChnlUID, -1, 0, e->bOnline});
        break;
    }
    case ZRLogic::DeviceManagerNotifyChannelPlayEvent::kTypeId: {
        auto* e = static_cast<ZRLogic::DeviceManagerNotifyChannelPlayEvent*>(pEvent);
        Post({GroupTreeNotification::kChannelPlay, e->iChnlUID, -1, 0, e->bPlay});
        break;
    }
    case ZRLogic::DeviceManagerNotifyAlarmNewEvent::kTypeId: {
        auto* e = static_cast<ZRLogic::DeviceManagerNotifyAlarmNewEvent*>(pEvent);
        Post({GroupTreeNotification::kAlarmRead, e->iChnlUID, -1, e->iLastAlarmTime, e->bAlarmNew});
        break;
    }
    default:
        break;
    }
    return 0;
}

void GroupTreeModel::Post(const GroupTreeNotification& notification)
{
    // One wake-up covers a burst: of 1,000 posts before the GUI thread runs, the first queues a
    // call and that call takes them all. With this object as context, the call is dropped if the
    // model is destroyed first.
    if (m_inbox.Post(notification))
        QMetaObject::invokeMethod(this, [this] { TakeNotifications(); }, Qt::QueuedConnection);
}

void GroupTreeModel::TakeNotifications()
{
    // Each notification as the signal that stands for it, in the order they came; the model's
    // own slots are connected directly.
    for (const GroupTreeNotification& n : m_inbox.Take()) {
        switch (n.kind) {
        case GroupTreeNotification::kClear:
            emit SignalClear();
            break;
        case GroupTreeNotification::kInsertGroup:
            emit SignalInsertGroup(n.iId);
            break;
        case GroupTreeNotification::kRemoveGroup:
            emit SignalRemoveGroup(n.iId);
            break;
        case GroupTreeNotification::kModifyGroup:
            emit SignalModifyGroup(n.iId);
            break;
        case GroupTreeNotification::kInsertChannel:
            emit SignalInsertChannel(n.iGroupUID, n.iId);
            break;
        case GroupTreeNotification::kRemoveChannel:
            emit SignalRemoveChannel(n.iId);
            break;
        case GroupTreeNotification::kMoveChannel:
            emit SignalMoveChannel(n.iId);
            break;
        case GroupTreeNotification::kModifyDeviceName:
            emit SignalModifyDeviceName(n.iId);
            break;
        case GroupTreeNotification::kModifyChannel:
            emit SignalModifyChannel(n.iId);
            break;
        case GroupTreeNotification::kChannelOnline:
            emit SignalChannelOnline(n.iId, n.bFlag);
            break;
        case GroupTreeNotification::kChannelPlay:
            emit SignalChannelPlay(n.iId, n.bFlag);
            break;
        case GroupTreeNotification::kAlarmRead:
            emit SignalAlarmRead(n.iId, n.bFlag, n.iTime);
            break;
        }
    }
}

// ---- Tick ----

bool GroupTreeModel::StatisticsDue(qint64 nowSeconds) const
{
    // Strictly more than the gap: with the last count at second 100 and a gap of g, 100 + g is
    // still too early and 101 + g is due.
    return nowSeconds - m_iLastStatisticsTime > kStatisticsGapSeconds;
}

void GroupTreeModel::OnRefreshTimeout()
{
    const auto secondsNow = [] { return AppClock::Instance().NowMs() / 1000; };
    // An idle tick ends here, so SignalDelayUpdate(true) is sent just when there is work and is
    // matched by the false below.
    if (m_tasks.empty() && !(m_bStatisticsDirty && StatisticsDue(secondsNow())))
        return;
    emit SignalDelayUpdate(true);
    // Tasks run before the count so that it includes the rows just announced. The clock is read
    // again afterwards, since they take time; a count not yet due leaves the dirty flag set for a
    // later tick.
    if (!m_tasks.empty())
        ProcessPendingTasks();
    if (m_bStatisticsDirty) {
        const qint64 now = secondsNow();
        if (StatisticsDue(now)) {
            UpdateStatistics();
            m_iLastStatisticsTime = now;
            m_bStatisticsDirty = false;
        }
    }
    emit SignalDelayUpdate(false);
    if (!m_tasks.empty())
        m_pContinueTimer->start();
}

void GroupTreeModel::ProcessPendingTasks()
{
    m_iTasksThisTick = 0;
    const AppClock& clock = AppClock::Instance();
    const qint64 start = clock.MonotonicMs();
    int groups = 0;
    while (!m_tasks.empty()) {
        const GroupTreeTask task = m_tasks.front();
        // Leaves before the pop, so the department over the limit stays at the front for the next
        // tick.
        if (task.iType == 1 && ++groups > kGroupsPerTick)
            break;  // the departments' announcement counts against the tick too
        m_tasks.pop_front();
        RunTask(task);
        ++m_iTasksThisTick;
        // Checked after a task, so a slow one can overrun the budget but the queue still moves on.
        if (clock.MonotonicMs() - start >= kTickBudgetMs)
            break;
    }
    // One insert signal for each department's batch, not one per channel: 500 channels staged for
    // one department reach the views as a single range.
    AnnounceStaged();
}

void GroupTreeModel::RunTask(const GroupTreeTask& task)
{
    if (task.iType == 1)
        StageGroup(task.iGroupUID);
    else if (task.iType == 2)
        StageChannel(task.iGroupUID, task.iChnlUID);
}

void GroupTreeModel::InsertGroup(int64_t iGroupUID)
{
    // Skips the task queue; whatever else is staged is announced along with it.
    StageGroup(iGroupUID);
    AnnounceStaged();
}

void GroupTreeModel::InsertChannel(int64_t iGroupUID, int64_t iChnlUID)
{
    StageChannel(iGroupUID, iChnlUID);
    AnnounceStaged();
}

void GroupTreeModel::StageGroup(int64_t iGroupUID)
{
    ZRLogic::GroupInfo_t info;
    if (!m_pDeviceManager || m_pDeviceManager->GetGroupInfo(iGroupUID, &info) != 0) {
        VTL_LOG("GroupTreeModel::InsertGroup", 6, "%s", "");
        return;
    }
    // Repeats are expected, as a group can be reported twice; staged groups are in the index
    // already, so they count as known.
    if (iGroupUID == -1 || m_groupIndex.count(iGroupUID))
        return;
    auto group = std::make_unique<Group>();
    group->nodeType = NodeGroup;
    group->id = iGroupUID;
    group->name = QString::fromStdString(info.strDeptName);
    group->text = group->name;
    // The name serves as tooltip until UpdateStatistics puts in the department's path.
    group->tooltip = group->name;
    // The address is taken before the pointer moves on and remains right afterwards. Registering
    // now lets a channel staged in the same tick find its department.
    m_groupIndex[iGroupUID] = group.get();
    m_stagedGroups.push_back(std::move(group));
    m_bStatisticsDirty = true;
}

void GroupTreeModel::StageChannel(int64_t iGroupUID, int64_t iChnlUID)
{
    // Only whether the department is still there: its record (with its texts) is not needed.
    if (!m_pDeviceManager || m_pDeviceManager->GetGroupInfo(iGroupUID, nullptr) != 0) {
        VTL_LOG("GroupTreeModel::InsertChannel", 6, "%lld", static_cast<long long>(iGroupUID));
        return;
    }
    ZRLogic::ChannelInfo_t info;
    if (m_pDeviceManager->GetChannelInfo(iChnlUID, &info) != 0) {
        VTL_LOG("GroupTreeModel::InsertChannel", 6, "%lld", static_cast<long long>(iChnlUID));
        return;
    }

    quint16 flags = 0;
    if (info.bOnline)
        flags |= kFlagOnline;
    if (info.bPlay)
        flags |= kFlagPlaying;
    if (info.bAlarmNew)
        flags |= kFlagNewAlarm;
    // For an online channel holding the first right, this adds kRightFlag[0] and
    // kOnlineRightFlag[0]; for an offline one, just kRightFlag[0].
    for (int mode = 0; mode < GroupTree::kModeCount; ++mode) {
        if (m_pDeviceManager->HasChannelRight(iGroupUID, iChnlUID, GroupTree::kRightNames[mode])) {
            flags |= kRightFlag[mode];
            if (info.bOnline)
                flags |= kOnlineRightFlag[mode];
        }
    }
    const QString name = QString::fromStdString(info.strDisplayName);
    const quint32 serial = SerialId(info.strDeviceId);

    ChannelRef ref;
    bool found = false;
    // A channel may sit in several departments, each with its own entry under the same id. The
    // department's id picks the entry, which also finds a channel kept in an unplaced holder.
    auto range = m_channelIndex.equal_range(iChnlUID);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.group->id == iGroupUID) {
            ref = it->second;
            found = true;
            break;
        }
    }

    if (!found) {
        Channel channel;
        channel.id = iChnlUID;
        channel.text = name;
        channel.name = name;
        channel.lowerName = Lower(name);
        channel.lastAlarmTime = info.iLastAlarmTime;
        channel.serial = serial;
        channel.flags = flags;
        auto placed = m_groupIndex.find(iGroupUID);
        if (placed != m_groupIndex.end()) {
            Group* group = placed->second;
            // The row it will have once announced, counted past the rows already there and those
            // staged before it.
            ref = {group, static_cast<int>(group->channels.size() + group->staged.size())};
            group->staged.push_back(std::move(channel));
            if (!group->listedWithStaged) {
                group->listedWithStaged = true;
                m_groupsWithStaged.push_back(group);
            }
        } else {
            // A view can't be given rows under a parent it doesn't know, so the channel waits in a
            // holder outside m_root. It lies in channels rather than staged, sends no signals and
            // stays findable by id.
            std::unique_ptr<Group>& holder = m_unplaced[iGroupUID];
            if (!holder) {
                holder = std::make_unique<Group>();
                holder->id = iGroupUID;
            }
            ref = {holder.get(), static_cast<int>(holder->channels.size())};
            holder->channels.push_back(std::move(channel));
        }
        m_channelIndex.emplace(iChnlUID, ref);
        m_bStatisticsDirty = true;
    } else {
        Channel& channel = ChannelAt(ref);
        const bool announced = IsAnnounced(ref);
        QVector<int> roles = RolesOfFlags(static_cast<quint16>(channel.flags ^ flags));
        // kFlagPlaying isn't among the counted flags, so starting or stopping play causes no
        // recount.
        if ((channel.flags ^ flags) & kCountedFlags)
            m_bStatisticsDirty = true;
        // Staged channels are left out: AnnounceStaged adds them to rightCount later, with the
        // flags they have then. This must come before channel.flags is overwritten, since the old
        // flags give the difference: 1 - 0 for a right gained, 0 - 1 for one lost.
        if (announced) {
            for (int mode = 0; mode < GroupTree::kModeCount; ++mode) {
                ref.group->rightCount[mode] += Flag(flags, kRightFlag[mode]) - Flag(channel.flags, kRightFlag[mode]);
            }
        }
        channel.flags = flags;
        bool renamed = false;
        if (channel.name != name) {
            channel.name = name;
            channel.lowerName = Lower(name);
            roles << RoleName << Qt::ToolTipRole;
            renamed = true;
        }
        if (channel.lastAlarmTime != info.iLastAlarmTime) {
            channel.lastAlarmTime = info.iLastAlarmTime;
            roles << RoleLastAlarmTime;
        }
        if (channel.serial != serial) {
            channel.serial = serial;
            roles << RoleSerial;
        }
        if (announced) {
            // Reordered before dataChanged, so that a proxy reacting to it reads ranks that match
            // the new name.
            if (renamed) {
                RemoveFromNameOrder(ref.group, ref.row);
                PlaceInNameOrder(ref.group, {ref.row});
            }
            if (!roles.isEmpty()) {
                const QModelIndex at = IndexOf(ref);
                emit dataChanged(at, at, roles);
            }
        }
    }

    ExchangeReadState(iChnlUID, info.strDeviceId, info.iChannelId, info.bAlarmNew, info.iLastAlarmTime);
}

void GroupTreeModel::ExchangeReadState(int64_t iChnlUID, const std::string& strSerial, int iChannelNo,
                                       bool bAlarmNew, int64_t iLastAlarmTime)
{
    if (m_alarmTouched.count(iChnlUID))
        return;  // the logic's record already holds a later answer
    // Loaded at first use and kept until OnClear, so a bulk load doesn't read the store for each
    // channel.
    if (!m_bReadStatesLoaded) {
        m_readStates = m_readStateSource ? m_readStateSource() : GroupTreeReadStates::FromUnreadStore();
        m_bReadStatesLoaded = true;
    }
    // A channel without a stored entry counts as read with time 0. The entries are keyed by device
    // serial and channel number, not by the channel's id. One marked unread with time 500 goes to
    // the logic as ModifyAlarmNew(id, true, 500), if ChangesRecord says so.
    bool bRead = true;
    int64_t iStoredTime = 0;
    auto it = m_readStates.find({strSerial, iChannelNo});
    if (it != m_readStates.end()) {
        bRead = it->second.first;
        iStoredTime = it->second.second;
    }
    // Relies on the caller, StageChannel, having checked m_pDeviceManager for null.
    if (GroupTreeReadStates::ChangesRecord(bRead, iStoredTime, bAlarmNew, iLastAlarmTime))
        m_pDeviceManager->ModifyAlarmNew(iChnlUID, !bRead, iStoredTime);
}

void GroupTreeModel::AnnounceStaged()
{
    // Departments first: the channels' insert signal needs the parent's row, which is set here.
    // With 2 root rows and 3 staged groups the range is 2 to 4.
    if (!m_stagedGroups.empty()) {
        const int first = static_cast<int>(m_root.size());
        const int last = first + static_cast<int>(m_stagedGroups.size()) - 1;
        beginInsertRows(QModelIndex(), first, last);
        std::vector<int> newRows;
        for (auto& group : m_stagedGroups) {
            group->row = static_cast<int>(m_root.size());
            newRows.push_back(group->row);
            m_root.push_back(std::move(group));
        }
        m_stagedGroups.clear();
        // Ranks are set before endInsertRows, whose signal may make a proxy ask for them.
        InsertRootOrdered(newRows);
        endInsertRows();
    }
    std::vector<Group*> groups;
    // The list is emptied before the channels' signals go out, so staging set off by one of them
    // starts a new list.
    groups.swap(m_groupsWithStaged);
    for (Group* group : groups) {
        group->listedWithStaged = false;
        if (group->staged.empty())
            continue;
        const int first = static_cast<int>(group->channels.size());
        const int last = first + static_cast<int>(group->staged.size()) - 1;
        beginInsertRows(IndexOf(group), first, last);
        for (Channel& channel : group->staged) {
            for (int mode = 0; mode < GroupTree::kModeCount; ++mode)
                group->rightCount[mode] += Flag(channel.flags, kRightFlag[mode]);
            group->channels.push_back(std::move(channel));
        }
        group->staged.clear();
        // With 5 rows there and 2 joining, incoming is {5, 6}. The moves above keep the staged
        // order, so the rows noted in m_channelIndex still fit.
        std::vector<int> incoming(static_cast<size_t>(last - first + 1));
        std::iota(incoming.begin(), incoming.end(), first);
        PlaceInNameOrder(group, std::move(incoming));
        endInsertRows();
    }
}

// ---- Name orders ----

bool GroupTreeModel::ChannelNameLess(const Channel& a, const Channel& b)
{
    // The keys carry type, id and name alone, so a change of flags or alarm time needs no new
    // sorting; a rename does.
    GroupTreeRowKey left;
    left.nodeType = NodeChannel;
    left.id = a.id;
    left.name = a.name;
    GroupTreeRowKey right;
    right.nodeType = NodeChannel;
    right.id = b.id;
    right.name = b.name;
    return GroupTreeRules::LessThan(GroupTree::kModeLive, left, right);
}

void GroupTreeModel::PlaceInNameOrder(Group* group, std::vector<int> incoming)
{
    // The incoming rows join the order; the others keep their relative order.
    const auto less = [group](int a, int b) {
        return ChannelNameLess(group->channels[static_cast<size_t>(a)], group->channels[static_cast<size_t>(b)]);
    };
    // Sorting those that join and merging saves sorting the whole department anew. It needs order
    // sorted by the same rule and free of the incoming rows. Order {1, 0} with row 2 named between
    // them becomes {1, 2, 0}.
    std::sort(incoming.begin(), incoming.end(), less);
    std::vector<int> merged;
    merged.reserve(group->order.size() + incoming.size());
    std::merge(group->order.begin(), group->order.end(), incoming.begin(), incoming.end(), std::back_inserter(merged),
               less);
    group->order.swap(merged);
    // An insertion shifts the ranks behind it, so the whole inverse is rebuilt: {2, 0, 1} for the
    // order {1, 2, 0}.
    group->rankOfRow.assign(group->channels.size(), -1);
    for (size_t i = 0; i < group->order.size(); ++i)
        group->rankOfRow[static_cast<size_t>(group->order[i])] = static_cast<int>(i);
}

void GroupTreeModel::RemoveFromNameOrder(Group* group, int row)
{
    // Looked for by row number, because the name has already changed and no longer tells the place
    // in the list. rankOfRow is out of date until PlaceInNameOrder runs, which must follow.
    auto it = std::find(group->order.begin(), group->order.end(), row);
    if (it != group->order.end())
        group->order.erase(it);
}

void GroupTreeModel::InsertRootOrdered(const std::vector<int>& newRows)
{
    const auto key = [this](int row) {
        const Group& group = *m_root[static_cast<size_t>(row)];
        GroupTreeRowKey k;
        k.nodeType = group.nodeType;
        k.id = group.id;
        k.name = group.name;
        return k;
    };
    const auto less = [&key](int a, int b) { return GroupTreeRules::LessThan(GroupTree::kModeLive, key(a), key(b)); };
    std::vector<int> incoming;
    for (int row : newRows) {
        // Placeholders stay out of m_rootOrder, which is therefore shorter than m_root.
        if (m_root[static_cast<size_t>(row)]->nodeType == NodeGroup)
            incoming.push_back(row);
    }
    std::sort(incoming.begin(), incoming.end(), less);
    std::vector<int> merged;
    merged.reserve(m_rootOrder.size() + incoming.size());
    std::merge(m_rootOrder.begin(), m_rootOrder.end(), incoming.begin(), incoming.end(), std::back_inserter(merged),
               less);
    m_rootOrder.swap(merged);
    RebuildRootRanks();
}

void GroupTreeModel::RebuildRootRanks()
{
    // Each rank is a position in m_rootOrder: {4, 2, 3} gives row 4 rank 0, row 2 rank 1 and row 3
    // rank 2.
    for (size_t i = 0; i < m_rootOrder.size(); ++i)
        m_root[static_cast<size_t>(m_rootOrder[i])]->rank = static_cast<int>(i);
}

// ---- Statistics ----

void GroupTreeModel::UpdateStatistics()
{
    // Recounts from the channel flags instead of adjusting totals, so several changes between two
    // runs cost one pass and can't drift.
    bool bRedDot = false;
    std::vector<int> changedRows;
    for (auto& groupPtr : m_root) {
        Group& group = *groupPtr;
        if (group.nodeType != NodeGroup)
            continue;
        int counters[kCounterCount] = {};
        for (const Channel& channel : group.channels) {
            counters[kOnline] += Flag(channel.flags, kFlagOnline);
            counters[kCount] += 1;
            // The right is tested first because OnChannelOnline sets the online flags of the three
            // modes together, even where the channel lacks the right; without the test such
            // channels would count as online in a mode where they don't count at all.
            if (channel.flags & kFlagRightReal) {
                counters[kOnlineReal] += Flag(channel.flags, kFlagOnlineReal);
                counters[kCountReal] += 1;
            }
            if (channel.flags & kFlagRightRecordReplay) {
                counters[kOnlineRecordReplay] += Flag(channel.flags, kFlagOnlineRecordReplay);
                counters[kCountRecordReplay] += 1;
            }
            if (channel.flags & kFlagRightAlarm) {
                counters[kOnlineAlarm] += Flag(channel.flags, kFlagOnlineAlarm);
                counters[kCountAlarm] += 1;
                counters[kNewAlarm] += Flag(channel.flags, kFlagNewAlarm);
            }
        }
        // Settled before the record is asked for, so a department whose lookup fails still
        // contributes to the red dot.
        if (counters[kNewAlarm] > 0)
            bRedDot = true;
        ZRLogic::GroupInfo_t info;
        if (!m_pDeviceManager || m_pDeviceManager->GetGroupInfo(group.id, &info) != 0) {
            VTL_LOG("GroupTreeModel::UpdateStatistics", 6, "%s", "");
            continue;
        }
        const QString text = QString::fromStdString(info.strDeptName);
        const QString tooltip = QString::fromStdString(info.strDeptPath);
        // Departments that stayed the same send nothing. The sort name isn't touched here, so the
        // name order holds; a rename is re-sorted in OnModifyGroup.
        const bool changed = text != group.text || tooltip != group.tooltip ||
                             !std::equal(std::begin(counters), std::end(counters), std::begin(group.counters));
        if (!changed)
            continue;
        group.text = text;
        group.tooltip = tooltip;
        std::copy(std::begin(counters), std::end(counters), std::begin(group.counters));
        changedRows.push_back(group.row);
    }
    static const QVector<int> kRoles = {Qt::DisplayRole, Qt::ToolTipRole, RoleOnline,   RoleOnlineReal,
                                        RoleOnlineRecordReplay, RoleOnlineAlarm, RoleCount, RoleCountReal,
                                        RoleCountRecordReplay,  RoleCountAlarm,  RoleNewAlarm};
    for (size_t i = 0; i < changedRows.size();) {
        size_t j = i;
        // changedRows is ascending, as m_root is walked in order, so neighbours join: {2, 3, 4, 7}
        // sends one signal for 2 to 4 and one for 7.
        while (j + 1 < changedRows.size() && changedRows[j + 1] == changedRows[j] + 1)
            ++j;
        emit dataChanged(index(changedRows[i], 0), index(changedRows[j], 0), kRoles);
        i = j + 1;
    }
    emit SignalViewCommon(QStringLiteral("ViewCmd-AlarmModuleRedDot"),
                          bRedDot ? QStringLiteral("show") : QStringLiteral("hide"));
}

// ---- Slots ----

void GroupTreeModel::OnInsertGroup(int64_t iGroupUID)
{
    // The slot just queues; the group's record is looked up when the task runs, so a department
    // gone by then is skipped.
    GroupTreeTask task;
    task.iType = 1;
    task.iGroupUID = iGroupUID;
    m_tasks.push_back(task);
}

void GroupTreeModel::OnInsertChannel(int64_t iGroupUID, int64_t iChnlUID)
{
    GroupTreeTask task;
    task.iType = 2;
    task.iGroupUID = iGroupUID;
    task.iChnlUID = iChnlUID;
    m_tasks.push_back(task);
    VTL_LOG("GroupTreeModel::OnInsertChannel", 2, "%lld %lld", static_cast<long long>(iGroupUID),
            static_cast<long long>(iChnlUID));
}

void GroupTreeModel::OnRemoveGroup(int64_t iGroupUID)
{
    // A department still waiting to be staged is cancelled here, by its first queued insert. Its
    // channels' tasks remain, and StageChannel drops them when the logic no longer knows the
    // department.
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        if (it->iType == 1 && it->iGroupUID == iGroupUID) {
            m_tasks.erase(it);
            break;
        }
    }
    // Takes out what points at the group before it is freed. Entries are matched by pointer, not
    // just by channel id, as the same channel may still have a row in another department.
    const auto dropRows = [this](Group* group) {
        for (const Channel& channel : group->channels) {
            auto range = m_channelIndex.equal_range(channel.id);
            for (auto it = range.first; it != range.second;) {
                if (it->second.group == group)
                    it = m_channelIndex.erase(it);
                else
                    ++it;
            }
        }
        for (auto it = m_editNames.begin(); it != m_editNames.end();) {
            if (it->first.first == group)
                it = m_editNames.erase(it);
            else
                ++it;
        }
    };
    auto placed = m_groupIndex.find(iGroupUID);
    if (placed != m_groupIndex.end() && placed->second->row >= 0) {
        Group* group = placed->second;
        dropRows(group);
        const int row = group->row;
        beginRemoveRows(QModelIndex(), row, row);
        // Holds the department until after endRemoveRows, since channel indexes may still carry
        // its address while the signal is handled.
        std::unique_ptr<Group> removed = std::move(m_root[static_cast<size_t>(row)]);
        m_root.erase(m_root.begin() + row);
        for (size_t i = static_cast<size_t>(row); i < m_root.size(); ++i)
            m_root[i]->row = static_cast<int>(i);
        // Row numbers in the order follow the removal: taking row 3 out of {4, 2, 3, 5} leaves {4,
        // 2, 5}, which then becomes {3, 2, 4}.
        m_rootOrder.erase(std::remove(m_rootOrder.begin(), m_rootOrder.end(), row), m_rootOrder.end());
        for (int& r : m_rootOrder) {
            if (r > row)
                --r;
        }
        RebuildRootRanks();
        m_groupIndex.erase(placed);
        endRemoveRows();
    }
    auto unplaced = m_unplaced.find(iGroupUID);
    if (unplaced != m_unplaced.end()) {
        // No remove signals here, as views were not told of these rows.
        dropRows(unplaced->second.get());
        m_unplaced.erase(unplaced);
    }
}

void GroupTreeModel::OnModifyGroup(int64_t iGroupUID)
{
    ZRLogic::GroupInfo_t info;
    if (!m_pDeviceManager || m_pDeviceManager->GetGroupInfo(iGroupUID, &info) != 0)
        return;
    auto placed = m_groupIndex.find(iGroupUID);
    if (placed == m_groupIndex.end() || placed->second->row < 0)
        return;
    Group* group = placed->second;
    const QString name = QString::fromStdString(info.strDeptName);
    group->text = name + QStringLiteral("  (%1/%2)").arg(group->counters[kOnline]).arg(group->counters[kCount]);
    group->tooltip = name;
    if (group->name != name) {
        group->name = name;
        std::vector<int> row{group->row};
        // Taken out first because the new name breaks the sorting that the merge relies on. The
        // model row stays; the position in the name order moves.
        m_rootOrder.erase(std::remove(m_rootOrder.begin(), m_rootOrder.end(), group->row), m_rootOrder.end());
        InsertRootOrdered(row);
    }
    const QModelIndex at = IndexOf(group);
    emit dataChanged(at, at, {Qt::DisplayRole, Qt::ToolTipRole, RoleName});
}

void GroupTreeModel::OnRemoveChannel(int64_t) {}
void GroupTreeModel::OnMoveChannel(int64_t) {}
void GroupTreeModel::OnModifyDeviceName(int64_t) {}
void GroupTreeModel::OnModifyChannel(int64_t) {}

// Replaces the bits under mask by those of values in each row of the channel: online with a new
// alarm is 5, and mask 4 with values 0 leaves 1. Staged and unplaced rows are changed too but send
// no signal. A null pTime leaves the alarm time. pFound tells that a row exists, changed or not.
void GroupTreeModel::UpdateChannelRows(int64_t iChnlUID, quint16 mask, quint16 values, const qint64* pTime,
                                       const QVector<int>& roles, bool* pFound)
{
    *pFound = false;
    auto range = m_channelIndex.equal_range(iChnlUID);
    for (auto it = range.first; it != range.second; ++it) {
        *pFound = true;
        Channel& channel = ChannelAt(it->second);
        const quint16 flags = static_cast<quint16>((channel.flags & ~mask) | (values & mask));
        bool changed = flags != channel.flags;
        channel.flags = flags;
        if (pTime && channel.lastAlarmTime != *pTime) {
            channel.lastAlarmTime = *pTime;
            changed = true;
        }
        if (changed && IsAnnounced(it->second)) {
            const QModelIndex at = IndexOf(it->second);
            emit dataChanged(at, at, roles);
        }
    }
}

void GroupTreeModel::OnChannelOnline(int64_t iChnlUID, bool bOnline)
{
    bool found = false;
    UpdateChannelRows(iChnlUID, kOnlineFlags, bOnline ? kOnlineFlags : 0, nullptr,
                      {RoleOnline, RoleOnlineReal, RoleOnlineRecordReplay, RoleOnlineAlarm}, &found);
    if (found)
        m_bStatisticsDirty = true;
}

void GroupTreeModel::OnChannelPlay(int64_t iChnlUID, bool bPlay)
{
    bool found = false;
    // No recount follows, as playing is in no counter.
    UpdateChannelRows(iChnlUID, kFlagPlaying, bPlay ? kFlagPlaying : 0, nullptr, {RolePlaying}, &found);
}

void GroupTreeModel::OnAlarmRead(int64_t iChnlUID, bool bAlarmNew, int64_t iTime)
{
    // Noted even when the channel has no row yet, so that ExchangeReadState, on staging it later,
    // doesn't send an older stored answer over this one.
    m_alarmTouched.insert(iChnlUID);
    bool found = false;
    const qint64 time = iTime;
    UpdateChannelRows(iChnlUID, kFlagNewAlarm, bAlarmNew ? kFlagNewAlarm : 0, iTime > 0 ? &time : nullptr,
                      {RoleNewAlarm, RoleLastAlarmTime}, &found);
    if (found)
        m_bStatisticsDirty = true;
}

void GroupTreeModel::OnClear()
{
    VTL_LOG("GroupTreeModel::OnClear", 2, "%s", "");
    // Waiting inserts belong to the old tree and could put its departments back.
    m_tasks.clear();
    m_pContinueTimer->stop();
    beginResetModel();
    ResetRecords();
    // Appended without insert signals, which mustn't be sent inside a reset.
    AppendPlaceholder(0);
    AppendPlaceholder(1);
    endResetModel();
    // The next load reads the stored states anew, and channels may take stored answers again.
    m_bReadStatesLoaded = false;
    m_readStates.clear();
    m_alarmTouched.clear();
}

void GroupTreeModel::InsertPlaceholder(int64_t id)
{
    const int row = static_cast<int>(m_root.size());
    beginInsertRows(QModelIndex(), row, row);
    AppendPlaceholder(id);
    endInsertRows();
}

void GroupTreeModel::AppendPlaceholder(int64_t id)
{
    auto placeholder = std::make_unique<Group>();
    placeholder->nodeType = NodePlaceholder;
    placeholder->id = id;
    placeholder->row = static_cast<int>(m_root.size());
    m_root.push_back(std::move(placeholder));
}

void GroupTreeModel::ResetRecords()
{
    // An organisation's records are a few hundred thousand small blocks: they are freed on the
    // disposal thread, not between two frames of the GUI thread (nothing else points into them
    // once the model is reset; their strings are shared through atomic counts).
    BackgroundDisposal::Dispose(std::make_tuple(std::move(m_channelIndex), std::move(m_groupIndex),
                                                std::move(m_editNames), std::move(m_stagedGroups),
                                                std::move(m_unplaced), std::move(m_root), std::move(m_rootOrder),
                                                std::move(m_serialIds), std::move(m_serials),
                                                std::move(m_lowerSerials)));
    // A moved-from container may hold unspecified contents, so each is cleared to be surely empty.
    // m_groupsWithStaged has plain pointers into the records and must be emptied with them.
    m_channelIndex.clear();
    m_groupIndex.clear();
    m_editNames.clear();
    m_groupsWithStaged.clear();
    m_stagedGroups.clear();
    m_unplaced.clear();
    m_root.clear();
    m_rootOrder.clear();
    m_serialIds.clear();
    m_serials.clear();
    m_lowerSerials.clear();
}

quint32 GroupTreeModel::SerialId(const std::string& serial)
{
    // Channels of one device share one serial text. The id is the position in both m_serials and
    // m_lowerSerials, so the two must grow together: a first serial gets 0, the next new one 1,
    // and the first again 0.
    auto it = m_serialIds.find(serial);
    if (it != m_serialIds.end())
        return it->second;
    const auto id = static_cast<quint32>(m_serials.size());
    m_serials.push_back(QString::fromStdString(serial));
    m_lowerSerials.push_back(Lower(m_serials.back()));
    m_serialIds.emplace(serial, id);
    return id;
}

const QIcon& GroupTreeModel::ChannelIcon() const
{
    if (!m_bIconLoaded) {
        // Set before the attempt, so a missing picture isn't looked for again at each request; the
        // icon then stays null.
        m_bIconLoaded = true;
        const QImage* picture = QCommon::Instance()->GetLocalPic(QString::fromLatin1(kChannelIconPath));
        if (picture && !picture->isNull())
            m_channelIcon = QIcon(QPixmap::fromImage(picture->copy(0, 0, 20, 20)));
    }
    return m_channelIcon;
}

// ---- For the proxies ----

int GroupTreeModel::RootNodeType(int row) const
{
    return row >= 0 && static_cast<size_t>(row) < m_root.size() ? m_root[static_cast<size_t>(row)]->nodeType : 0;
}

qint64 GroupTreeModel::RootId(int row) const
{
    // A row outside the tree gives 0, which is also the first placeholder's id, so the id alone
    // doesn't tell them apart.
    return row >= 0 && static_cast<size_t>(row) < m_root.size() ? m_root[static_cast<size_t>(row)]->id : 0;
}

int GroupTreeModel::RootRank(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= m_root.size())
        return -1;
    const Group& group = *m_root[static_cast<size_t>(row)];
    return group.nodeType == NodeGroup ? group.rank : -1;
}

const std::vector<int>& GroupTreeModel::ChannelOrder(int groupRow) const
{
    // The list belongs to the department and changes with inserts and renames, so callers
    // shouldn't keep the reference across them.
    if (groupRow < 0 || static_cast<size_t>(groupRow) >= m_root.size())
        return kNoRows;
    return m_root[static_cast<size_t>(groupRow)]->order;
}

int GroupTreeModel::ChannelRank(int groupRow, int row) const
{
    if (!AnnouncedChannel(groupRow, row))
        return -1;
    return m_root[static_cast<size_t>(groupRow)]->rankOfRow[static_cast<size_t>(row)];
}

bool GroupTreeModel::ChannelHasRight(int groupRow, int row, int mode) const
{
    const Channel* channel = AnnouncedChannel(groupRow, row);
    // IsMode comes before the array access, as kRightFlag has one entry per mode.
    return channel && GroupTree::IsMode(mode) && (channel->flags & kRightFlag[mode]);
}

qint64 GroupTreeModel::ChannelLastAlarmTime(int groupRow, int row) const
{
    const Channel* channel = AnnouncedChannel(groupRow, row);
    return channel ? channel->lastAlarmTime : 0;
}

bool GroupTreeModel::ChannelMatches(int groupRow, int row, const QString& lowerText) const
{
    // lowerText must be lower case already: the stored name and serial are, and the argument isn't
    // folded here.
    const Channel* channel = AnnouncedChannel(groupRow, row);
    if (!channel)
        return false;
    static const QString kNone;
    const QString& serial = channel->serial < m_lowerSerials.size() ? m_lowerSerials[channel->serial] : kNone;
    return GroupTreeRules::MatchesText(channel->lowerName, serial, lowerText);
}

int GroupTreeModel::ChannelsWithRight(int groupRow, int mode) const
{
    if (groupRow < 0 || static_cast<size_t>(groupRow) >= m_root.size() || !GroupTree::IsMode(mode))
        return 0;
    // Kept up to date as rows are announced and rights change, so a caller gets the number without
    // walking the channels.
    return m_root[static_cast<size_t>(groupRow)]->rightCount[mode];
}

QModelIndexList GroupTreeModel::ChannelIndexes(int64_t iChnlUID) const
{
    std::vector<ChannelRef> refs;
    auto range = m_channelIndex.equal_range(iChnlUID);
    for (auto it = range.first; it != range.second; ++it) {
        if (IsAnnounced(it->second))
            refs.push_back(it->second);
    }
    // Entries of one id come in no row order, so they are sorted by department. A department holds
    // a channel once, which makes the order definite.
    std::sort(refs.begin(), refs.end(),
              [](const ChannelRef& a, const ChannelRef& b) { return a.group->row < b.group->row; });
    QModelIndexList out;
    for (const ChannelRef& ref : refs)
        out.append(IndexOf(ref));
    return out;
}
