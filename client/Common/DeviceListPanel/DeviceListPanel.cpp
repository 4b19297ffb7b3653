/*
 * Wires a search bar, a refresh button, a placeholder and two trees into one panel, and turns what
 * they and the device manager report into the panel's own signals. Init must run first: it gives
 * both trees the shared model and registers the panel as an observer. Manager events arrive on the
 * bus thread, leave it as signals carrying at most plain integers, and are handled in slots on the
 * GUI thread. Tree clicks are reduced to an id and a node type before they leave. Typing swaps the
 * main tree for the search tree, and clearing swaps it back.
 */
#include "Common/DeviceListPanel/DeviceListPanel.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>

#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeLook.h"
#include "Common/DeviceListPanel/NoneDeviceDlg.h"
#include "DeviceManager/IDeviceManager.h"
#include "DeviceManagerEvents.h"
#include "KTGui/KTSearchBar.h"
#include "MainFrame/QGRTClientApp.h"
#include "ZRLogicEvent.h"
#include "ui_DeviceListPanel.h"
#include "vtl/DPrintLog.h"

DeviceListPanel::DeviceListPanel(QWidget* parent) : QWidget(parent), ui(new Ui::DeviceListPanel)
{
    ui->setupUi(this);
    ui->btnRefresh->setText(QString(QChar(GroupTreeLook::kGlyphRefresh)));
    // Created after setupUi, so it stacks above the widgets made there and can cover the trees.
    m_pNoneDeviceDlg = new NoneDeviceDlg(this);
    m_pNoneDeviceDlg->hide();
}

DeviceListPanel::~DeviceListPanel()
{
    // Unregister while the object is still whole, because observer calls use its signals and
    // m_channelAdded. The pointer is null if Init never ran or found no manager.
    if (m_pDeviceManager)
        m_pDeviceManager->RemoveObserver(this);
    // Frees only the struct of pointers; the widgets themselves are children of the panel and go
    // with the QWidget base.
    delete ui;
}

GroupTreeCtrl* DeviceListPanel::MainTree() const
{
    return ui->wgtGroupTreeCtrl;
}

QModelIndexList DeviceListPanel::GetSelectedIndexes() const
{
    return ui->wgtGroupTreeCtrl->GetSelectedIndexes();
}

GroupTreeCtrl* DeviceListPanel::SearchTree() const
{
    return ui->wgtSearchTreeCtrl;
}

KTGUI::KTSearchBar* DeviceListPanel::SearchBar() const
{
    return ui->wgtSearch;
}

QPushButton* DeviceListPanel::RefreshButton() const
{
    return ui->btnRefresh;
}

NoneDeviceDlg* DeviceListPanel::Placeholder() const
{
    return m_pNoneDeviceDlg;
}

// Init has to come before SetModel, which returns without doing anything while the tree has no
// proxy, and Init makes the proxy. Playback and monitor clicks connect signal to signal, as they
// already carry a channel id.
void DeviceListPanel::InitTree(GroupTreeCtrl* pTree, int iKind)
{
    pTree->Init(m_iMode, iKind);
    pTree->SetDeviceManager(theClientApp.m_pDeviceManager);
    pTree->SetModel(theClientApp.m_pGroupTreeModel);
    connect(pTree, &GroupTreeCtrl::SignalClicked, this, &DeviceListPanel::OnGroupTreeClicked);
    connect(pTree, &GroupTreeCtrl::SignalDblClicked, this, &DeviceListPanel::OnGroupTreeDblClicked);
    connect(pTree, &GroupTreeCtrl::SignalPlaybackClicked, this, &DeviceListPanel::SignalChannelPlaybackClicked);
    connect(pTree, &GroupTreeCtrl::SignalMonitorClicked, this, &DeviceListPanel::SignalChannelMonitorClicked);
}

void DeviceListPanel::Init(int iMode)
{
    // Set before InitTree, which passes it to both trees.
    m_iMode = iMode;
    InitTree(ui->wgtGroupTreeCtrl, GroupTree::kKindMain);
    InitTree(ui->wgtSearchTreeCtrl, GroupTree::kKindSearch);
    // A hidden search tree lists nothing until search text shows it.
    ui->wgtSearchTreeCtrl->SetActive(false);
    ui->wgtSearchTreeCtrl->hide();

    connect(ui->wgtSearch, &KTGUI::KTSearchBar::SignalTextChanged, this, &DeviceListPanel::OnSearchTextChanged);
    connect(ui->wgtSearch, &KTGUI::KTSearchBar::SignalSearch, this, &DeviceListPanel::OnSearch);
    connect(ui->wgtSearch, &KTGUI::KTSearchBar::SignalClear, this, &DeviceListPanel::OnSearchClear);
    connect(m_pNoneDeviceDlg, &NoneDeviceDlg::SignalViewCommon, this, &DeviceListPanel::OnViewCommon);

    // The panel connects its own signals to its own slots to change threads: an automatic
    // connection compares threads at each emit, so one from the bus thread is queued. These
    // connections precede AddObserver so that no early event is emitted without a receiver.
    connect(this, &DeviceListPanel::SignalChangeCorpResult, this, &DeviceListPanel::OnChangeCorpResult);
    connect(this, &DeviceListPanel::SignalAddGroupResult, this, &DeviceListPanel::OnAddGroupResult);
    connect(this, &DeviceListPanel::SignalDelGroupResult, this, &DeviceListPanel::OnDelGroupResult);
    connect(this, &DeviceListPanel::SignalEditGroupResult, this, &DeviceListPanel::OnEditGroupResult);
    connect(this, &DeviceListPanel::SignalChannelClear, this, &DeviceListPanel::OnReload);
    connect(this, &DeviceListPanel::SignalChannelLoadFinish, this, &DeviceListPanel::OnLoadFinish);
    connect(this, &DeviceListPanel::SignalChannelAdd, this, &DeviceListPanel::OnChannelAdd);
    connect(this, &DeviceListPanel::SignalChannelDel, this, &DeviceListPanel::OnChannelDel);

    m_pDeviceManager = theClientApp.m_pDeviceManager;
    if (m_pDeviceManager)
        m_pDeviceManager->AddObserver(this);
    // Queued, so the refresh command goes out from the event loop after the button has finished
    // handling its click.
    connect(ui->btnRefresh, &QPushButton::clicked, this, &DeviceListPanel::OnRefresh, Qt::QueuedConnection);
}

void DeviceListPanel::SetTreeState(int iState)
{
    if (m_pNoneDeviceDlg)
        m_pNoneDeviceDlg->InitTreeStateDlg(iState);
}

// Both trees are told, whichever is visible, so the located row is right after a swap. A tree that
// does not list the channel ends up with no located row. The result is 0 in either case.
int DeviceListPanel::LocateChannel(int64_t iChnlUID)
{
    ui->wgtGroupTreeCtrl->LocateChannel(iChnlUID);
    ui->wgtSearchTreeCtrl->LocateChannel(iChnlUID);
    return 0;
}

void DeviceListPanel::SelectChannels(const std::vector<int64_t>& channels)
{
    ui->wgtGroupTreeCtrl->SelectChannels(channels);
}

// ---- Observer (bus thread) ----

int DeviceListPanel::OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (!pEvent)
        return 0;
    // iType decides the concrete event class, so the cast below is valid only under its own case
    // label.
    switch (pEvent->iType) {
    case ZRLogic::DeviceManagerChangeCorpEvent::kTypeId:
        emit SignalChangeCorpResult(pEvent->iResult,
                                    static_cast<ZRLogic::DeviceManagerChangeCorpEvent*>(pEvent)->iDeptListSize);
        break;
    case ZRLogic::DeviceManagerAddGroupEvent::kTypeId:
        emit SignalAddGroupResult(pEvent->iResult);
        break;
    case ZRLogic::DeviceManagerDelGroupEvent::kTypeId:
        emit SignalDelGroupResult(pEvent->iResult);
        break;
    case ZRLogic::DeviceManagerModifyGroupEvent::kTypeId:
        emit SignalEditGroupResult(pEvent->iResult);
        break;
    case ZRLogic::DeviceManagerDelChannelEvent::kTypeId:
        // Only a successful deletion is announced, whereas the group results pass their code on,
        // failures included.
        if (pEvent->iResult == 0)
            emit SignalChannelDel();
        break;
    default:
        break;
    }
    return 0;
}

int DeviceListPanel::OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (!pEvent)
        return 0;
    switch (pEvent->iType) {
    case ZRLogic::DeviceManagerNotifyClearEvent::kTypeId:
        emit SignalChannelClear();
        break;
    case ZRLogic::DeviceManagerNotifyLoadFinishEvent::kTypeId:
        emit SignalChannelLoadFinish();
        break;
    case ZRLogic::DeviceManagerNotifyChannelAddEvent::kTypeId:
        // A burst costs one queued call: with 500 additions before the GUI thread gets to
        // OnChannelAdd, the first emits and the rest find the notice already raised.
        if (m_channelAdded.Raise())
            emit SignalChannelAdd();
        break;
    case ZRLogic::DeviceManagerNotifyChannelDelEvent::kTypeId:
        emit SignalChannelDel();
        break;
    default:
        break;
    }
    return 0;
}

// ---- GUI thread ----

void DeviceListPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Leaves the top 60 pixels uncovered: a panel of 300 by 800 gives a placeholder of 300 by 740
    // at y 60.
    if (m_pNoneDeviceDlg)
        m_pNoneDeviceDlg->setGeometry(0, kPlaceholderTop, width(), height() - kPlaceholderTop);
}

void DeviceListPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A search tree whose holder is hidden when its quiet wait ends does not prepare and sets no
    // new wait, so showing the panel must ask again. While a search is active this only stops the
    // timer.
    ui->wgtSearchTreeCtrl->PrepareWhenSettled();
}

void DeviceListPanel::OnViewCommon(QString strViewCmd, QString strParam)
{
    emit SignalViewCommon(strViewCmd, strParam);
}

void DeviceListPanel::OnSearchTextChanged(QString strText)
{
    // The text first: a search tree that becomes active then lists what matches in one pass,
    // instead of listing every channel and filtering them again. Shown while it still lists
    // nothing, it lays its rows out once, after they are listed.
    ui->wgtSearchTreeCtrl->SetFilterText(strText);
    ui->wgtGroupTreeCtrl->hide();
    ui->wgtSearchTreeCtrl->show();
    ui->wgtSearchTreeCtrl->SetActive(true);
}

// Nothing is left to do here, since each text change has already filtered the search tree.
void DeviceListPanel::OnSearch(QString /*strText*/) {}

void DeviceListPanel::OnSearchClear()
{
    ui->wgtGroupTreeCtrl->show();
    ui->wgtSearchTreeCtrl->hide();
    // Deactivated after hiding, so its rows are not seen to vanish; this also restarts the wait
    // for its next preparation.
    ui->wgtSearchTreeCtrl->SetActive(false);
    ui->wgtGroupTreeCtrl->SetFilterText(QString());
}

// Left clicks on departments and clicks on the two trailing placeholder rows emit nothing. A right
// click on channel 42 emits SignalChannelRClicked(42).
void DeviceListPanel::OnGroupTreeClicked(QModelIndex index, int button)
{
    if (!index.isValid())
        return;
    const int64_t id = index.data(RoleId).toLongLong();
    const int type = index.data(RoleNodeType).toInt();
    if (type == NodeGroup && button == Qt::RightButton) {
        emit SignalGroupRClicked(id);
    } else if (type == NodeChannel) {
        if (button == Qt::LeftButton)
            emit SignalChannelLClicked(id);
        else if (button == Qt::RightButton)
            emit SignalChannelRClicked(id);
    }
}

void DeviceListPanel::OnGroupTreeDblClicked(QModelIndex index)
{
    if (index.isValid() && index.data(RoleNodeType).toInt() == NodeChannel)
        emit SignalChannelDblClicked(index.data(RoleId).toLongLong());
}

// The result is tested before the count, so a failed request with 0 departments shows state 2
// (failed), not 1 (no department). Result 0 with 3 departments hides the placeholder.
void DeviceListPanel::OnChangeCorpResult(int iResult, int iDepartmentCount)
{
    if (!m_pNoneDeviceDlg) {
        VTL_LOG("DeviceListPanel::OnChangeCorpResult", 6, "%s", "");
        return;
    }
    if (iResult != 0) {
        m_pNoneDeviceDlg->InitTreeStateDlg(2);
        m_pNoneDeviceDlg->show();
    } else if (iDepartmentCount <= 0) {
        m_pNoneDeviceDlg->InitTreeStateDlg(1);
        m_pNoneDeviceDlg->show();
    } else {
        m_pNoneDeviceDlg->InitTreeStateDlg(-1);
        m_pNoneDeviceDlg->hide();
    }
}

void DeviceListPanel::OnRefresh()
{
    // Leaves through the same signal as the placeholder's commands, so a listener tells them apart
    // by the command string.
    emit SignalViewCommon(QStringLiteral("ViewCmd-RefreshTreeBtn"), QString());
}

// Department and channel editing has no effect in this panel; the slots exist for the left
// bar's connections.
void DeviceListPanel::OnAddGroupResult(int /*iResult*/) {}
void DeviceListPanel::OnDelGroupResult(int /*iResult*/) {}
void DeviceListPanel::OnEditGroupResult(int /*iResult*/) {}
// The trees follow the shared model's row changes themselves, so the clear, load and delete
// notices need no work here.
void DeviceListPanel::OnReload() {}
void DeviceListPanel::OnLoadFinish() {}
void DeviceListPanel::OnChannelAdd()
{
    // Lowers the notice so that the next addition can emit again; without this, later additions
    // would stay silent.
    m_channelAdded.Take();
}
void DeviceListPanel::OnChannelDel() {}
void DeviceListPanel::OnAddGroup() {}
void DeviceListPanel::OnDelGroup() {}
void DeviceListPanel::OnEditGroup() {}
void DeviceListPanel::OnMovetoGroup(int64_t /*iGroupUID*/) {}
