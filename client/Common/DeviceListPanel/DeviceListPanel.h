#pragma once
// DeviceListPanel: the device tree at the left of the live-view, playback and alarm pages. A
// search bar and a refresh button above two trees over the one shared GroupTreeModel: the main
// tree, and the search-result tree that replaces it while search text is entered. The empty-tree
// placeholder (NoneDeviceDlg) covers the tree area while there is nothing to show. Clicks become
// signals with a department or channel id; the device manager's organisation answer sets the
// placeholder; refresh requests leave as the view command "ViewCmd-RefreshTreeBtn".
//
// Threads: OnLogicEvent and OnNotifyEvent run on the logic library's bus thread and only emit
// signals, which reach the panel's own slots queued on the GUI thread; everything else runs on
// the GUI thread.
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "Common/CoalescedNotice.h"
#include "IZRLogicObserver.h"

namespace Ui {
class DeviceListPanel;
}
namespace ZRLogic {
class IDeviceManager;
}
class GroupTreeCtrl;
class NoneDeviceDlg;
class QPushButton;
namespace KTGUI {
class KTSearchBar;
}

class DeviceListPanel : public QWidget, public ZRLogic::IZRLogicObserver {
    Q_OBJECT
public:
    static constexpr int kPlaceholderTop = 60;

    explicit DeviceListPanel(QWidget* parent = nullptr);
    ~DeviceListPanel() override;

    // Mode 0 live view, 1 playback, 2 alarm messages; called once after construction.
    void Init(int iMode);
    // Placeholder state: 0 loading, 1 no department, 2 failed, any other value hides it.
    void SetTreeState(int iState);
    int LocateChannel(int64_t iChnlUID);
    void SelectChannels(const std::vector<int64_t>& channels);
    // The main tree's selected rows (id and node-type roles on each).
    QModelIndexList GetSelectedIndexes() const;

    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override;

    int Mode() const { return m_iMode; }
    GroupTreeCtrl* MainTree() const;
    GroupTreeCtrl* SearchTree() const;
    KTGUI::KTSearchBar* SearchBar() const;
    QPushButton* RefreshButton() const;
    NoneDeviceDlg* Placeholder() const;

signals:
    void SignalViewCommon(QString strViewCmd, QString strParam);
    void SignalGroupRClicked(int64_t iGroupUID);
    void SignalChannelLClicked(int64_t iChnlUID);
    void SignalChannelRClicked(int64_t iChnlUID);
    void SignalChannelDblClicked(int64_t iChnlUID);
    void SignalChannelSettingClicked(int64_t iChnlUID);
    void SignalChannelPlaybackClicked(int64_t iChnlUID);
    void SignalChannelMonitorClicked(int64_t iChnlUID);
    void SignalChangeCorpResult(int iResult, int iDepartmentCount);
    void SignalAddGroupResult(int iResult);
    void SignalDelGroupResult(int iResult);
    void SignalEditGroupResult(int iResult);
    void SignalChannelClear();
    void SignalChannelLoadFinish();
    void SignalChannelAdd();
    void SignalChannelDel();

public slots:
    void OnViewCommon(QString strViewCmd, QString strParam);
    void OnSearchTextChanged(QString strText);
    void OnSearch(QString strText);
    void OnSearchClear();
    void OnGroupTreeClicked(QModelIndex index, int button);
    void OnGroupTreeDblClicked(QModelIndex index);
    void OnChangeCorpResult(int iResult, int iDepartmentCount);
    void OnRefresh();
    void OnAddGroupResult(int iResult);
    void OnDelGroupResult(int iResult);
    void OnEditGroupResult(int iResult);
    void OnReload();
    void OnLoadFinish();
    void OnChannelAdd();
    void OnChannelDel();
    void OnAddGroup();
    void OnDelGroup();
    void OnEditGroup();
    void OnMovetoGroup(int64_t iGroupUID);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Shown, the hidden search tree prepares once the organisation is quiet.
    void showEvent(QShowEvent* event) override;

private:
    void InitTree(GroupTreeCtrl* pTree, int iKind);

    Ui::DeviceListPanel* ui;
    int m_iMode = -1;
    QPointer<NoneDeviceDlg> m_pNoneDeviceDlg;
    ZRLogic::IDeviceManager* m_pDeviceManager = nullptr;
    // One SignalChannelAdd for a burst of channel notifications not yet taken.
    CoalescedNotice m_channelAdded;
};
