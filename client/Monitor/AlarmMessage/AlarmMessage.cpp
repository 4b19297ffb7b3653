/*
 * Ties the device tree and the alarm list of the alarm page together. A click in the tree goes to
 * the list's ShowChannel, and the list's wish to show another view is passed on as the page's own
 * signal. Pushed alarms take two paths: each goes to the list, which decides whether it belongs
 * there, and the last one per channel updates the channel's new-alarm mark and unread row.
 */
#include "Monitor/AlarmMessage/AlarmMessage.h"

#include <QHash>
#include <QList>

#include "Common/CentralData/DBUnreadMessage.h"
#include "Common/Notify/MessageInfo.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/IDeviceManager.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/AlarmMessage/AlarmMsgView.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "ui_AlarmMessage.h"

AlarmMessage::AlarmMessage(QWidget* parent) : AlarmPageBase(parent), ui(new Ui::AlarmMessage)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("AlarmMessage"));
    ui->setupUi(this);
    ui->wgtLeftbar->SetTreeMode(2);
    ui->wgtLeftbar->SetTourBtnVisible(false);
    // The list starts and stops the tree's loading layer along with its own, so it needs the bar
    // before the first query.
    ui->wgtMsgView->SetLeftBar(ui->wgtLeftbar);
    connect(ui->wgtLeftbar, &RealLeftBar::SignalClickChannel, this, &AlarmMessage::OnChannelClicked);
    connect(ui->wgtLeftbar, &RealLeftBar::SignalViewCommon, this, &AlarmMessage::OnViewCommon);
    connect(ui->wgtMsgView, &AlarmMsgView::SignalShowView, this, &AlarmPageBase::SignalShowView);
}

AlarmMessage::~AlarmMessage()
{
    // Frees only the struct of pointers; the widgets in it belong to the Qt parent chain and are
    // deleted by the base destructor.
    delete ui;
}

AlarmMsgView* AlarmMessage::View() const
{
    return ui->wgtMsgView;
}

RealLeftBar* AlarmMessage::LeftBar() const
{
    return ui->wgtLeftbar;
}

void AlarmMessage::Reset()
{
    ui->wgtMsgView->Reset();
}

void AlarmMessage::InitTreeState(int iState)
{
    ui->wgtLeftbar->SetTreeDisplay(iState);
}

void AlarmMessage::UpdatePopupPosition()
{
    ui->wgtMsgView->UpdatePopupPosition();
}

void AlarmMessage::OpenAlarmMessage(int64_t iChnlUID, QString strMessageId, QString strToken, int64_t iAlarmTime)
{
    ui->wgtMsgView->PlayAlarmRecord(iChnlUID, strMessageId, strToken, iAlarmTime);
}

void AlarmMessage::SetActive(bool bActive)
{
    ui->wgtMsgView->SetActive(bActive);
}

void AlarmMessage::AddAlarmMessage(const MessageInfo_t& msg)
{
    AddAlarmMessages(QList<MessageInfo_t>{msg});
}

void AlarmMessage::AddAlarmMessages(const QList<MessageInfo_t>& msgs)
{
    // The last alarm of each channel, in the order of the channels' last alarms.
    QList<int> last;
    QHash<int64_t, int> lastOf;
    for (int i = 0; i < msgs.size(); ++i) {
        ui->wgtMsgView->AddAlarmMessage(msgs.at(i));
        // For channels A, B, A the list ends as -1, 1, 2: the second A blanks slot 0 and takes
        // slot 2, so B is marked first, then A, each once.
        const auto found = lastOf.constFind(msgs.at(i).iChannelUID);
        if (found != lastOf.constEnd())
            last[found.value()] = -1;
        // The size before the append is the slot the index is about to get, so the insert has to
        // come first.
        lastOf.insert(msgs.at(i).iChannelUID, last.size());
        last.append(i);
    }
    for (int i : qAsConst(last)) {
        if (i >= 0)
            MarkChannel(msgs.at(i));
    }
}

void AlarmMessage::MarkChannel(const MessageInfo_t& msg)
{
    ZRLogic::IDeviceManager* devices = theClientApp.m_pDeviceManager;
    ZRLogic::ChannelInfo_t channel;
    if (!devices || devices->GetChannelInfo(msg.iChannelUID, &channel) != 0)
        return;
    const bool isNew = msg.iChannelUID != ui->wgtMsgView->GetCurrentChannel();
    devices->ModifyAlarmNew(msg.iChannelUID, isNew, msg.iMsgTime);
    if (DBUnreadMessage* db = theClientApp.m_pUnreadMessageDB) {
        if (db->IsChannelReadStateExist(channel.strDeviceId, channel.iChannelId))
            db->UpdateChannelReadState(channel.strDeviceId, channel.iChannelId, false);
        else
            db->InsertChannelReadState(channel.strDeviceId, channel.iChannelId);
    }
}

void AlarmMessage::OnChannelClicked(int64_t iChnlUID)
{
    ui->wgtMsgView->ShowChannel(iChnlUID, false);
}

void AlarmMessage::OnViewCommon(QString strCmd, QString strParam)
{
    emit SignalViewCommon(strCmd, strParam);
}

void AlarmMessage::OnRecDiskFull()
{
    ui->wgtMsgView->StopRecording();
}
