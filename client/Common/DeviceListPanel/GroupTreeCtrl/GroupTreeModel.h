#pragma once
// GroupTreeModel: the one item model of the current organisation's departments and channels,
// filled from the device manager's notifications and shown by every device tree through its own
// GroupTreeProxyModel.
//
// Shape: one column; the root holds the two placeholders (ids 0 and 1, the first two rows) and
// the departments in arrival order; each department holds its channels in arrival order. A
// channel in several departments has one row in each. Roles and node types: GroupTreeDefine.h.
//
// Storage: compact records (no item object per row). A department keeps its name, path,
// counters and channel rows; a channel row its id, names, serial (shared per device), flags and
// last alarm time; all rows share one channel icon. Indexes: department id -> department,
// channel id -> its rows. Besides arrival order every department keeps its channels, and the
// root its departments, in name order (GroupTreeRules::LessThan of the live mode), so that the
// proxies order rows without comparing names themselves.
//
// Loading: every insert notification becomes a pending task. While tasks are pending a tick runs
// them in arrival order until it has worked kTickBudgetMs (AppClock's monotonic time) or has
// staged kGroupsPerTick departments, and the next tick follows as soon as the event loop has
// served its events; each tick announces its new
// departments with one insertion and the new channels of each department with one insertion,
// bracketed by SignalDelayUpdate(true) and SignalDelayUpdate(false). With nothing to do the
// kTickMs timer emits nothing. Department counters and the alarm red-dot command follow at most
// once per two seconds of AppClock's wall time, and only after a counted value changed. A role is
// written, and dataChanged sent, only when its value changes.
//
// Read states: the unread-message store is asked once per load for every channel's read state
// (SetReadStateSource; the default asks the application object's store), and the device
// manager's ModifyAlarmNew is called only for a channel whose record it changes.
//
// Threads: the model lives on the GUI thread; every operation, slot and the tick run there.
// OnLogicEvent and OnNotifyEvent run on the logic library's bus thread: they read the event and
// post it to the model's inbox (GroupTreeInbox.h); the GUI thread takes what has come in order and
// emits the signal that stands for each, connected directly to the model's own slots. setData takes
// RoleEditName only, on the GUI thread, without a lock.
#include <QAbstractItemModel>
#include <QIcon>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeInbox.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeReadStates.h"
#include "IZRLogicObserver.h"

class QTimer;

namespace ZRLogic {
class IDeviceManager;
class ZRLogicEvent;
}  // namespace ZRLogic

// One pending task of the model.
struct GroupTreeTask {
    int iType = -1;          // 1 insert a department, 2 insert a channel
    int64_t iGroupUID = -1;  // department
    int64_t iChnlUID = -1;   // channel (type 2)
};

class GroupTreeModel : public QAbstractItemModel, public ZRLogic::IZRLogicObserver {
    Q_OBJECT
public:
    // Read states of the unread-message store (GroupTreeReadStates.h).
    using ReadStateMap = GroupTreeReadStates::Map;
    using ReadStateSource = std::function<ReadStateMap()>;

    static constexpr int kTickMs = 100;
    // Short enough that painting and input get a turn while a large organisation is placed.
    static constexpr qint64 kTickBudgetMs = 12;
    // Departments a tick stages at most: announcing one costs every tree an ordered root row, far
    // more than staging it, so a load's thousands of departments are announced over several ticks
    // instead of in one long one.
    static constexpr int kGroupsPerTick = 200;
    // Statistics run when the whole seconds of the wall clock exceed those of the last pass by
    // more than this.
    static constexpr qint64 kStatisticsGapSeconds = 1;
    static constexpr const char* kChannelIconPath = "./Skin/theme1/grouptree/CameraOn.png";

    // Registers with the device manager (not owned; may be null) and starts the tick timer.
    explicit GroupTreeModel(ZRLogic::IDeviceManager* pDeviceManager, QObject* parent = nullptr);
    // Unregisters first, so no event arrives for a model that is going away; frees every record.
    ~GroupTreeModel() override;

    // Empties the model back to its two placeholders at once (what notification 1077 does).
    void Clear();
    // Replaces where read states come from (null: the application object's unread store).
    void SetReadStateSource(ReadStateSource source);

    // ---- Item model ----
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Takes RoleEditName only (what the item editor writes); GUI thread.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The flags of a channel or placeholder row (a department's lack ItemNeverHasChildren).
    static Qt::ItemFlags LeafFlags();

    // ---- Observer (bus thread) ----
    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override;

    // ---- Parts of the tick (GUI thread) ----
    // Runs pending tasks in arrival order until the budget (time, or kGroupsPerTick departments) is
    // spent or none is left, then announces what they made.
    void ProcessPendingTasks();
    // One department or channel insert, announced at once.
    void InsertGroup(int64_t iGroupUID);
    void InsertChannel(int64_t iGroupUID, int64_t iChnlUID);
    // Counts every department's channels and emits the red-dot command.
    void UpdateStatistics();
    // Appends a placeholder row with the id.
    void InsertPlaceholder(int64_t id);
    int PendingTaskCount() const { return static_cast<int>(m_tasks.size()); }
    bool IsStatisticsDirty() const { return m_bStatisticsDirty; }

    // ---- For the tree's proxies (GUI thread; source rows of this model) ----
    // Node type and id of a root row (0 when out of range).
    int RootNodeType(int row) const;
    qint64 RootId(int row) const;
    // Position of a department row in the departments' name order (-1 for a placeholder).
    int RootRank(int row) const;
    // A department's channel rows in name order; empty for other rows.
    const std::vector<int>& ChannelOrder(int groupRow) const;
    // Position of a channel row in its department's name order.
    int ChannelRank(int groupRow, int row) const;
    // Whether the channel row holds the right of the mode (GroupTree::kMode...).
    bool ChannelHasRight(int groupRow, int row, int mode) const;
    qint64 ChannelLastAlarmTime(int groupRow, int row) const;
    // Whether the channel's lower-cased name or serial contains the (lower-cased) text.
    bool ChannelMatches(int groupRow, int row, const QString& lowerText) const;
    // How many channel rows of a department hold the right of the mode.
    int ChannelsWithRight(int groupRow, int mode) const;
    // The rows of a channel, in root order of their departments.
    QModelIndexList ChannelIndexes(int64_t iChnlUID) const;

signals:
    void SignalViewCommon(QString strViewCmd, QString strParam);
    void SignalAlarmRead(int64_t iChnlUID, bool bAlarmNew, int64_t iTime);
    void SignalClear();
    void SignalInsertGroup(int64_t iGroupUID);
    void SignalRemoveGroup(int64_t iGroupUID);
    void SignalModifyGroup(int64_t iGroupUID);
    void SignalInsertChannel(int64_t iGroupUID, int64_t iChnlUID);
    void SignalRemoveChannel(int64_t iChnlUID);
    void SignalMoveChannel(int64_t iChnlUID);
    void SignalModifyDeviceName(int64_t iUniqueID);
    void SignalModifyChannel(int64_t iChnlUID);
    void SignalChannelOnline(int64_t iChnlUID, bool bOnline);
    void SignalChannelPlay(int64_t iChnlUID, bool bPlay);
    // True before and false after every tick that has work.
    void SignalDelayUpdate(bool bDelay);

public slots:
    void OnAlarmRead(int64_t iChnlUID, bool bAlarmNew, int64_t iTime);
    void OnClear();
    void OnInsertGroup(int64_t iGroupUID);
    void OnRemoveGroup(int64_t iGroupUID);
    void OnModifyGroup(int64_t iGroupUID);
    void OnInsertChannel(int64_t iGroupUID, int64_t iChnlUID);
    // Channel removal, move and changes, and device renaming, leave the rows as they are.
    void OnRemoveChannel(int64_t iChnlUID);
    void OnMoveChannel(int64_t iChnlUID);
    void OnModifyDeviceName(int64_t iUniqueID);
    void OnModifyChannel(int64_t iChnlUID);
    void OnChannelOnline(int64_t iChnlUID, bool bOnline);
    void OnChannelPlay(int64_t iChnlUID, bool bPlay);
    void OnRefreshTimeout();

private:
    struct Channel;
    struct Group;
    struct ChannelRef {
        Group* group = nullptr;
        int row = 0;  // announced rows first, then the ones staged in this tick
    };
    enum Counter { kOnline, kOnlineReal, kOnlineRecordReplay, kOnlineAlarm, kCount, kCountReal,
                   kCountRecordReplay, kCountAlarm, kNewAlarm, kCounterCount };

    Group* GroupOfIndex(const QModelIndex& index) const;
    Channel* ChannelOfIndex(const QModelIndex& index) const;
    Channel& ChannelAt(const ChannelRef& ref) const;
    const Channel* AnnouncedChannel(int groupRow, int row) const;
    QModelIndex IndexOf(const Group* group) const;
    QModelIndex IndexOf(const ChannelRef& ref) const;
    bool IsAnnounced(const ChannelRef& ref) const;

    // Bus thread: hands a notification to the GUI thread (GroupTreeInbox.h).
    void Post(const GroupTreeNotification& notification);
    // GUI thread: emits every notification that has come, in order.
    void TakeNotifications();
    void RunTask(const GroupTreeTask& task);
    void StageGroup(int64_t iGroupUID);
    void StageChannel(int64_t iGroupUID, int64_t iChnlUID);
    void AnnounceStaged();
    void ExchangeReadState(int64_t iChnlUID, const std::string& strSerial, int iChannelNo, bool bAlarmNew,
                           int64_t iLastAlarmTime);
    // Applies new flags to every row of a channel and tells the views about announced rows.
    void UpdateChannelRows(int64_t iChnlUID, quint16 mask, quint16 values, const qint64* pTime,
                           const QVector<int>& roles, bool* pFound);
    bool StatisticsDue(qint64 nowSeconds) const;
    quint32 SerialId(const std::string& serial);
    void ResetRecords();
    // Appends a placeholder record with the id, unannounced.
    void AppendPlaceholder(int64_t id);
    void InsertRootOrdered(const std::vector<int>& newRows);
    void RebuildRootRanks();
    void PlaceInNameOrder(Group* group, std::vector<int> incoming);
    void RemoveFromNameOrder(Group* group, int row);
    static bool ChannelNameLess(const Channel& a, const Channel& b);
    const QIcon& ChannelIcon() const;

    ZRLogic::IDeviceManager* m_pDeviceManager;
    QTimer* m_pRefreshTimer = nullptr;
    QTimer* m_pContinueTimer = nullptr;
    GroupTreeInbox m_inbox;
    std::deque<GroupTreeTask> m_tasks;
    int m_iTasksThisTick = 0;
    bool m_bStatisticsDirty = false;
    qint64 m_iLastStatisticsTime = 0;  // whole seconds since 1970

    std::vector<std::unique_ptr<Group>> m_root;          // root rows
    std::vector<int> m_rootOrder;                        // department rows by name
    std::vector<std::unique_ptr<Group>> m_stagedGroups;  // departments of this tick, not yet announced
    std::vector<Group*> m_groupsWithStaged;              // departments with staged channels
    std::unordered_map<int64_t, Group*> m_groupIndex;    // placed (and staged) departments
    // Channels whose department has no row: kept, counted nowhere, freed at Clear.
    std::unordered_map<int64_t, std::unique_ptr<Group>> m_unplaced;
    std::unordered_multimap<int64_t, ChannelRef> m_channelIndex;
    std::map<std::pair<const Group*, int>, QString> m_editNames;  // (department, row or -1)
    std::unordered_map<std::string, quint32> m_serialIds;
    std::vector<QString> m_serials;
    std::vector<QString> m_lowerSerials;

    ReadStateSource m_readStateSource;
    bool m_bReadStatesLoaded = false;
    ReadStateMap m_readStates;
    std::unordered_set<int64_t> m_alarmTouched;  // channels whose alarm state came back since the load began

    mutable QIcon m_channelIcon;
    mutable bool m_bIconLoaded = false;
};
