#pragma once
// GroupTreeCtrl: one device tree as the device list panel places it (main tree or search-result
// tree). It holds a GroupTreeView, gives it its own GroupTreeProxyModel over the shared
// GroupTreeModel and a GroupTreeItemDelegate, relays the view's click signals and the model's
// batch markers (SignalDelayUpdate) to the view's delayed layout.
//
// A search-result tree prepares itself while hidden: once its source has had no row inserted,
// removed or reordered for kPrepareAfterMs and has no load work pending (no task, and the
// department counters that end a load are up to date), and the tree's holder is shown, its proxy is prepared in idle time, one step of about
// kPrepareChannels channels per event (search trees of several panels take turns), with steps
// between that lay the hidden view out over the rows listed so far, so the first keystroke of a
// search finds the rows mapped and the view's room for them in place. Rows that come or go later
// are followed by the prepared listing; the hidden view lays them out in one step once the source
// is quiet again. A hidden search tree never lays out at the end of the model's batches. GUI
// thread only.
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace Ui {
class GroupTreeCtrl;
}
namespace ZRLogic {
class IDeviceManager;
}
class GroupTreeItemDelegate;
class GroupTreeProxyModel;
class GroupTreeView;
class QAbstractItemModel;
class QTimer;

class GroupTreeCtrl : public QWidget {
    Q_OBJECT
public:
    explicit GroupTreeCtrl(QWidget* parent = nullptr);
    ~GroupTreeCtrl() override;

    // Mode 0 live, 1 playback, 2 alarm; kind 0 main tree, 1 search-result tree. Called once.
    void Init(int iTreeMode, int iTreeKind);
    void SetFilterText(const QString& strText);
    // Kept; the tree itself asks nothing of it.
    void SetDeviceManager(ZRLogic::IDeviceManager* pDeviceManager);
    ZRLogic::IDeviceManager* DeviceManager() const { return m_pDeviceManager; }
    // Shows the source (the shared GroupTreeModel); the batch markers follow the new source.
    void SetModel(QAbstractItemModel* pSource);
    // Makes the channel's row the located one of this tree (none when the tree does not show it).
    void LocateChannel(int64_t iChnlUID);
    void SelectChannels(const std::vector<int64_t>& ids);
    QModelIndexList GetSelectedIndexes() const;
    // The first shown channel row with the id below parent, depth first.
    QModelIndex FindChannelIndex(const QModelIndex& parent, int64_t iChnlUID) const;
    // A hidden search tree lists nothing (until prepared); shown again it lists what its filter
    // lets through.
    void SetActive(bool bActive);
    // How long the source must be quiet before a hidden search tree prepares; negative: never.
    void SetPrepareAfter(int iMs);
    // (Re)starts the wait for a quiet source before preparing (a search-result tree only).
    void PrepareWhenSettled();
    // The proxy is prepared and the view laid out over it.
    bool IsPrepared() const;

    static constexpr int kPrepareAfterMs = 1000;
    static constexpr int kPrepareChannels = 8000;

    int TreeMode() const { return m_iTreeMode; }
    GroupTreeView* View() const;
    GroupTreeProxyModel* Proxy() const { return m_pProxy; }
    GroupTreeItemDelegate* Delegate() const { return m_pDelegate; }

signals:
    void SignalClicked(QModelIndex iIndex, int button);
    void SignalDblClicked(QModelIndex iIndex);
    void SignalPlaybackClicked(int64_t iUniqueID);
    void SignalMonitorClicked(int64_t iUniqueID);
    void SignalEditFinished(QModelIndex iIndex, QString strNewText, QString strOldText);

public slots:
    void OnEditFinished(QModelIndex iIndex, QString strNewText, QString strOldText);
    void OnDelayUpdate(bool bEnable);

private:
    Ui::GroupTreeCtrl* ui;
    int m_iTreeMode = 0;
    ZRLogic::IDeviceManager* m_pDeviceManager = nullptr;
    GroupTreeProxyModel* m_pProxy = nullptr;
    GroupTreeItemDelegate* m_pDelegate = nullptr;
    QPointer<QAbstractItemModel> m_pSource;
    QMetaObject::Connection m_delayConnection;
    std::vector<QMetaObject::Connection> m_sourceConnections;  // what restarts the preparation
    QTimer* m_pSettleTimer = nullptr;  // the quiet wait (search-result tree only)
    QTimer* m_pPrepareTimer = nullptr;  // one preparation step per timeout
    bool m_bNeverPrepare = false;
    bool m_bLayOutNext = false;  // the next step lays the view out
    bool m_bViewBehind = false;  // the hidden view has not laid out the proxy's latest listing
    int m_iPrepareSteps = 0;     // listing steps since the preparation (re)started
    void PrepareStep();
    // Search trees that prepare take turns (one step per turn); joining starts the timer of the
    // first in turn, leaving passes the turn on.
    void JoinTurns();
    void LeaveTurns();
};
