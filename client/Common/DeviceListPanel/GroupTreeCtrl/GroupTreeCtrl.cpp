#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"

#include <QHeaderView>
#include <QTimer>
#include <algorithm>
#include <deque>

#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeItemDelegate.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeModel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeProxyModel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "ui_GroupTreeCtrl.h"

GroupTreeCtrl::GroupTreeCtrl(QWidget* parent) : QWidget(parent), ui(new Ui::GroupTreeCtrl)
{
    ui->setupUi(this);
}

namespace {

// The search trees that prepare take turns, one step per turn, so that one pass of the event
// loop runs one step whatever the number of trees: the front tree's timer runs the step.
std::deque<GroupTreeCtrl*>& PrepareTurns()
{
    static std::deque<GroupTreeCtrl*> turns;
    return turns;
}

}  // namespace

GroupTreeCtrl::~GroupTreeCtrl()
{
    LeaveTurns();
    delete ui;
}

GroupTreeView* GroupTreeCtrl::View() const
{
    return ui->tvTree;
}

void GroupTreeCtrl::Init(int iTreeMode, int iTreeKind)
{
    m_iTreeMode = iTreeMode;
    m_pProxy = new GroupTreeProxyModel(this, iTreeMode);
    GroupTreeView* view = ui->tvTree;
    view->SetTreeMode(iTreeMode, iTreeKind);
    view->setModel(m_pProxy);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setDragDropMode(QAbstractItemView::DropOnly);
    view->setIconSize(QSize(20, 20));
    view->header()->setSectionResizeMode(QHeaderView::Stretch);
    view->header()->setStretchLastSection(false);

    connect(view, &KTGUI::KTBaseView::SignalClicked, this, &GroupTreeCtrl::SignalClicked);
    connect(view, &QAbstractItemView::doubleClicked, this, &GroupTreeCtrl::SignalDblClicked);
    connect(view, &GroupTreeView::SignalPlaybackClicked, this, &GroupTreeCtrl::SignalPlaybackClicked);
    connect(view, &GroupTreeView::SignalMonitorClicked, this, &GroupTreeCtrl::SignalMonitorClicked);

    if (iTreeKind == GroupTree::kKindSearch) {
        m_pSettleTimer = new QTimer(this);
        m_pSettleTimer->setSingleShot(true);
        m_pSettleTimer->setInterval(kPrepareAfterMs);
        m_pPrepareTimer = new QTimer(this);
        m_pPrepareTimer->setInterval(0);
        connect(m_pSettleTimer, &QTimer::timeout, this, [this] {
            // Never while a load still has work pending (its tasks, or the department counters
            // that end it): the wait starts again.
            const auto* pTreeModel = qobject_cast<const GroupTreeModel*>(m_pSource.data());
            if (pTreeModel && (pTreeModel->PendingTaskCount() > 0 || pTreeModel->IsStatisticsDirty())) {
                m_pSettleTimer->start();
                return;
            }
            // Only a tree whose holder is shown prepares; showing it asks again.
            const QWidget* holder = parentWidget();
            if ((!holder || holder->isVisible()) && m_pProxy && !m_pProxy->IsActive())
                JoinTurns();
        });
        connect(m_pPrepareTimer, &QTimer::timeout, this, &GroupTreeCtrl::PrepareStep);
        // Whatever the hidden tree's listing does, its view has yet to lay it out.
        const auto behind = [this] {
            if (!m_pProxy->IsActive())
                m_bViewBehind = true;
        };
        connect(m_pProxy, &QAbstractItemModel::rowsInserted, this, behind);
        connect(m_pProxy, &QAbstractItemModel::rowsRemoved, this, behind);
        connect(m_pProxy, &QAbstractItemModel::layoutChanged, this, behind);
        connect(m_pProxy, &QAbstractItemModel::modelReset, this, behind);
    }

    m_pDelegate = new GroupTreeItemDelegate(iTreeMode, this);
    view->setItemDelegate(m_pDelegate);
    connect(m_pDelegate, &GroupTreeItemDelegate::SignalEditFinished, this, &GroupTreeCtrl::OnEditFinished);
}

void GroupTreeCtrl::SetFilterText(const QString& strText)
{
    if (m_pProxy)
        m_pProxy->SetFilterText(strText);
}

void GroupTreeCtrl::SetDeviceManager(ZRLogic::IDeviceManager* pDeviceManager)
{
    m_pDeviceManager = pDeviceManager;
}

void GroupTreeCtrl::SetModel(QAbstractItemModel* pSource)
{
    if (!m_pProxy)
        return;
    if (m_delayConnection)
        disconnect(m_delayConnection);
    for (const QMetaObject::Connection& connection : m_sourceConnections)
        disconnect(connection);
    m_sourceConnections.clear();
    m_pProxy->SetTreeModel(pSource);
    m_pSource = pSource;
    if (auto* pTreeModel = qobject_cast<GroupTreeModel*>(pSource)) {
        m_delayConnection = connect(pTreeModel, &GroupTreeModel::SignalDelayUpdate, this, &GroupTreeCtrl::OnDelayUpdate);
        if (m_pSettleTimer) {
            const auto restart = [this] { PrepareWhenSettled(); };
            m_sourceConnections = {
                connect(pTreeModel, &QAbstractItemModel::rowsInserted, this, restart),
                connect(pTreeModel, &QAbstractItemModel::rowsRemoved, this, restart),
                connect(pTreeModel, &QAbstractItemModel::modelReset, this, restart),
                connect(pTreeModel, &QAbstractItemModel::layoutChanged, this, restart),
            };
        }
    }
    PrepareWhenSettled();
}

void GroupTreeCtrl::SetActive(bool bActive)
{
    // A hidden search tree's view follows its preparation department by department.
    if (m_pSettleTimer)
        ui->tvTree->SetPreparing(!bActive);
    if (m_pProxy)
        m_pProxy->SetActive(bActive);
    if (bActive) {
        if (m_pSettleTimer) {
            m_pSettleTimer->stop();
            LeaveTurns();
            // Shown and active, the view lays out whatever its tree lists.
            m_bViewBehind = false;
            m_bLayOutNext = false;
        }
    } else {
        PrepareWhenSettled();
    }
}

void GroupTreeCtrl::SetPrepareAfter(int iMs)
{
    if (!m_pSettleTimer)
        return;
    m_pSettleTimer->setInterval(std::max(iMs, 0));
    m_bNeverPrepare = iMs < 0;
    PrepareWhenSettled();
}

void GroupTreeCtrl::PrepareWhenSettled()
{
    if (!m_pSettleTimer)
        return;
    LeaveTurns();
    m_iPrepareSteps = 0;
    if (m_bNeverPrepare || !m_pProxy || m_pProxy->IsActive() || !m_pSource) {
        m_pSettleTimer->stop();
        return;
    }
    m_pSettleTimer->start();
}

bool GroupTreeCtrl::IsPrepared() const
{
    return m_pProxy && m_pProxy->IsPrepared() && !m_bViewBehind;
}

void GroupTreeCtrl::JoinTurns()
{
    std::deque<GroupTreeCtrl*>& turns = PrepareTurns();
    if (std::find(turns.begin(), turns.end(), this) != turns.end())
        return;
    turns.push_back(this);
    if (turns.front() == this)
        m_pPrepareTimer->start();
}

void GroupTreeCtrl::LeaveTurns()
{
    if (!m_pPrepareTimer)
        return;
    m_pPrepareTimer->stop();
    std::deque<GroupTreeCtrl*>& turns = PrepareTurns();
    const auto at = std::find(turns.begin(), turns.end(), this);
    if (at == turns.end())
        return;
    const bool front = at == turns.begin();
    turns.erase(at);
    if (front && !turns.empty())
        turns.front()->m_pPrepareTimer->start();
}

void GroupTreeCtrl::PrepareStep()
{
    bool done = !m_pProxy || m_pProxy->IsActive();
    if (!done) {
        // The proxy lists more at each step, departments in the order they are shown, and the
        // view opens each as its channels come, laying out only those rows (a hidden view would
        // not lay itself out). What the view could not follow so (the first step's reset of
        // the departments, rows followed from the source later) waits for a whole layout, which
        // the step after each listing step runs; it costs nothing when none is pending.
        const bool complete = m_pProxy->IsPrepared();
        if (m_bLayOutNext || (complete && m_bViewBehind)) {
            m_bLayOutNext = false;
            m_bViewBehind = false;
            ui->tvTree->SetDelayedLayout(false);
            done = complete;
        } else if (complete) {
            done = true;
        } else {
            m_pProxy->Prepare(kPrepareChannels);
            ++m_iPrepareSteps;
            m_bLayOutNext = true;
        }
    }
    // The turn passes on.
    LeaveTurns();
    if (!done)
        JoinTurns();
}

QModelIndex GroupTreeCtrl::FindChannelIndex(const QModelIndex& parent, int64_t iChnlUID) const
{
    if (!m_pProxy)
        return QModelIndex();
    for (int row = 0;; ++row) {
        const QModelIndex at = m_pProxy->index(row, 0, parent);
        if (!at.isValid())
            return QModelIndex();
        const int type = at.data(RoleNodeType).toInt();
        if (type == NodeGroup) {
            const QModelIndex found = FindChannelIndex(at, iChnlUID);
            if (found.isValid())
                return found;
        } else if (type == NodeChannel && at.data(RoleId).toLongLong() == iChnlUID) {
            return at;
        }
    }
}

void GroupTreeCtrl::LocateChannel(int64_t iChnlUID)
{
    ui->tvTree->LocateItem(FindChannelIndex(QModelIndex(), iChnlUID));
}

void GroupTreeCtrl::SelectChannels(const std::vector<int64_t>& ids)
{
    ui->tvTree->SelectChannels(ids);
}

QModelIndexList GroupTreeCtrl::GetSelectedIndexes() const
{
    return ui->tvTree->selectionModel() ? ui->tvTree->selectionModel()->selectedIndexes() : QModelIndexList();
}

void GroupTreeCtrl::OnEditFinished(QModelIndex iIndex, QString strNewText, QString strOldText)
{
    emit SignalEditFinished(iIndex, strNewText, strOldText);
}

void GroupTreeCtrl::OnDelayUpdate(bool bEnable)
{
    // A hidden search tree is laid out by its preparation or when it is shown, never at the end
    // of every batch of the model (that would lay its whole prepared listing out again each time).
    if (m_pSettleTimer && m_pProxy && !m_pProxy->IsActive())
        return;
    ui->tvTree->SetDelayedLayout(bEnable);
}
