/*
 * Wraps the device tree panel for its host pages: clicks in the panel come in through queued
 * connections and leave again as this bar's own signals, while the group signals run the other
 * way, into the panel's slots. Selections travel down directly, through SelectChannel and
 * SelectChannels. OnMenuAction turns a numeric menu code into one of those signals or into a call
 * on the main window, reading the highlighted channels from whichever tree is showing. The loading
 * overlay is in no layout, so resizeEvent keeps its size in step with the bar.
 */
#include "Monitor/RealMonitor/RealLeftBar.h"

#include <QIcon>
#include <QList>
#include <QPushButton>
#include <QResizeEvent>

#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/LoadingLayer.h"
#include "DeviceManager/IDeviceManager.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/OpenVideoTipDlg.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/RealMonitor/LeftBarRules.h"
#include "System/QSystem.h"
#include "ui_RealLeftBar.h"

RealLeftBar::RealLeftBar(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::RealLeftBar)
{
    ui->setupUi(this);

    DeviceListPanel* panel = ui->frame;
    connect(panel, &DeviceListPanel::SignalViewCommon, this, &RealLeftBar::SignalViewCommon, Qt::QueuedConnection);
    connect(panel, &DeviceListPanel::SignalGroupRClicked, this, &RealLeftBar::OnGroupRightClicked, Qt::QueuedConnection);
    connect(panel, &DeviceListPanel::SignalChannelRClicked, this, &RealLeftBar::OnChannelRightClicked,
            Qt::QueuedConnection);
    connect(panel, &DeviceListPanel::SignalChannelLClicked, this, &RealLeftBar::SignalClickChannel, Qt::QueuedConnection);
    connect(panel, &DeviceListPanel::SignalChannelDblClicked, this, &RealLeftBar::SignalDoubleChannel,
            Qt::QueuedConnection);
    connect(panel, &DeviceListPanel::SignalChannelSettingClicked, this, &RealLeftBar::SignalInfo, Qt::QueuedConnection);
    connect(panel, &DeviceListPanel::SignalChannelPlaybackClicked, this, &RealLeftBar::SignalPlayback,
            Qt::QueuedConnection);
    connect(panel, &DeviceListPanel::SignalChannelMonitorClicked, this, &RealLeftBar::SignalPlay, Qt::QueuedConnection);
    // A click on playback or monitor has two receivers. Queued calls to one object run in the
    // order of their connections, so the host's signal goes out first and the tree moves its
    // selection to the channel afterwards.
    connect(panel, &DeviceListPanel::SignalChannelPlaybackClicked, this, &RealLeftBar::OnSelectChannel,
            Qt::QueuedConnection);
    connect(panel, &DeviceListPanel::SignalChannelMonitorClicked, this, &RealLeftBar::OnSelectChannel,
            Qt::QueuedConnection);
    // These run from the bar to the panel: emitting one of them, as OnMenuAction does, reaches the
    // panel on a later pass of the event loop.
    connect(this, &RealLeftBar::SignalAddGroup, panel, &DeviceListPanel::OnAddGroup, Qt::QueuedConnection);
    connect(this, &RealLeftBar::SignalDelGroup, panel, &DeviceListPanel::OnDelGroup, Qt::QueuedConnection);
    connect(this, &RealLeftBar::SignalEditGroup, panel, &DeviceListPanel::OnEditGroup, Qt::QueuedConnection);
    connect(this, &RealLeftBar::SignalMovetoGroup, panel, &DeviceListPanel::OnMovetoGroup, Qt::QueuedConnection);
    connect(ui->btnTour, &QPushButton::clicked, this, &RealLeftBar::SignalBtnTourClicked, Qt::QueuedConnection);

    ui->btnTour->setIconSize(QSize(20, 20));
    ui->btnTour->setIcon(QIcon(QString::fromLatin1(kTourIcon)));
    ui->btnTour->setText(tr("Tour"));

    // Made as a tool window, then adopted: it becomes a plain child that covers the bar.
    m_pLoadingLayer = new LoadingLayer(nullptr, false, true);
    m_pLoadingLayer->setParent(this);
    m_pLoadingLayer->hide();
}

RealLeftBar::~RealLeftBar()
{
    // Only the holder of the widget pointers is freed here; the widgets themselves are children of
    // the bar and go with the base class.
    delete ui;
}

void RealLeftBar::SetTreeMode(int iMode)
{
    m_iTreeMode = iMode;
    ui->frame->Init(iMode);
}

void RealLeftBar::SetTreeDisplay(int iState)
{
    ui->frame->SetTreeState(iState);
}

void RealLeftBar::SetTourBtnVisible(bool bVisible)
{
    ui->btnTour->setVisible(bVisible);
}

void RealLeftBar::SelectChannel(int64_t iChnlUID)
{
    ui->frame->LocateChannel(iChnlUID);
}

void RealLeftBar::SelectChannels(const std::vector<int64_t>& channels)
{
    ui->frame->SelectChannels(channels);
}

DeviceListPanel* RealLeftBar::Panel() const
{
    return ui->frame;
}

QPushButton* RealLeftBar::TourButton() const
{
    return ui->btnTour;
}

// Returns the ids of the highlighted channels, in the order in which the tree lists its selected
// indexes. Department rows are skipped, and the result is empty when there is no tree or no
// channel is selected.
std::vector<int64_t> RealLeftBar::SelectedChannels() const
{
    // The search results stand in for the main tree while they are shown.
    GroupTreeCtrl* tree = ui->frame->SearchTree();
    if (!tree || tree->isHidden())
        tree = ui->frame->MainTree();
    std::vector<int64_t> channels;
    if (!tree)
        return channels;
    for (const QModelIndex& index : tree->GetSelectedIndexes()) {
        if (index.data(RoleNodeType).toInt() == NodeChannel)
            channels.push_back(index.data(RoleId).toLongLong());
    }
    return channels;
}

void RealLeftBar::OnMenuAction(int iAction, int iId)
{
    // Taken before the switch because case 8 can run a dialog: the channels opened are those
    // selected when the menu entry was chosen, whatever happens to the selection meanwhile.
    const std::vector<int64_t> channels = SelectedChannels();
    IMainWindow* mainWindow = theClientApp.m_pMainFrame;
    // Without a main window the mode counts as 0, and case 8 then opens nothing.
    const int playMode = mainWindow ? mainWindow->GetPlayMode() : 0;
    const int64_t id = static_cast<int64_t>(iId);

    switch (iAction) {
    case 1:
        // Set before the signal, so a directly connected host that asks IsTouring in its slot
        // already sees the new state.
        m_bTouring = false;
        emit SignalTour(id, false);
        break;
    case 2:
        emit SignalPlayAll(id);
        break;
    case 3:
        m_bTouring = true;
        emit SignalTour(id, true);
        break;
    case 4:
        emit SignalTourSetting();
        break;
    case 5:
        emit SignalEditGroup();
        break;
    case 6:
        emit SignalDelGroup();
        break;
    case 7:
        emit SignalAddGroup();
        break;
    case 8:
        // Only the result 1 clears the flag and saves it; after any other result the tip can come
        // again. The answer does not decide about the channels, which are opened either way.
        if (LeftBarRules::NeedsVideoTip(playMode, QSystem::Instance()->FirstSwitchToVideo4)) {
            OpenVideoTipDlg tip(mainWindow ? mainWindow->Widget() : nullptr);
            if (tip.ExecOnScreen(-1) == 1) {
                QSystem::Instance()->FirstSwitchToVideo4 = false;
                QSystem::Instance()->SaveSettings(false);
            }
        }
        if (mainWindow)
            mainWindow->PlayChannels(QList<int64_t>(channels.begin(), channels.end()), -1, 1, 0);
        break;
    case 9:
        emit SignalPlayback(id);
        break;
    case 10:
        emit SignalInfo(id);
        break;
    case 11:
        emit SignalMovetoGroup(0);
        break;
    default:
        break;
    }
    // Codes above the base carry the department id as their distance from it: with a base of
    // 10000, 10025 moves to department 25. The base itself emits nothing.
    if (iAction > LeftBarRules::kMoveToGroupBase)
        emit SignalMovetoGroup(static_cast<int64_t>(iAction - LeftBarRules::kMoveToGroupBase));
}

bool RealLeftBar::CompareGroups(int64_t iFirst, int64_t iSecond)
{
    ZRLogic::IDeviceManager* manager = theClientApp.m_pDeviceManager;
    if (!manager)
        return true;
    ZRLogic::GroupInfo_t first;
    ZRLogic::GroupInfo_t second;
    // A result other than 0 means the department could not be read, so its name must not be
    // compared.
    if (manager->GetGroupInfo(iFirst, &first) != 0 || manager->GetGroupInfo(iSecond, &second) != 0)
        return true;
    return LeftBarRules::GroupOrder(QString::fromStdString(first.strDeptName), iFirst,
                                    QString::fromStdString(second.strDeptName), iSecond);
}

void RealLeftBar::OnGroupRightClicked(int64_t iGroupUID)
{
    (void)iGroupUID;
}

void RealLeftBar::OnChannelRightClicked(int64_t iChnlUID)
{
    (void)iChnlUID;
}

void RealLeftBar::OnSelectChannel(int64_t iChnlUID)
{
    SelectChannel(iChnlUID);
}

void RealLeftBar::OnShowDeviceAdd()
{
    emit SignalAddDevice(true);
}

void RealLeftBar::OnRefresh()
{
}

void RealLeftBar::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
}

void RealLeftBar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // rect() is in the bar's own coordinates, as a child needs. The pointer is set by then: Qt
    // holds back resize events for a hidden widget until it is shown, after the constructor has
    // finished.
    m_pLoadingLayer->setGeometry(rect());
}
