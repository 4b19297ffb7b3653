/*
 * Fills the alarm page's place with a PendingPageView and meets the AlarmPageBase interface
 * through it. Tree states go down to the view, the view's commands come back up as the page's own
 * signal, and alarms end in the log. The remaining overrides are empty, because the page keeps no
 * alarms or popups to act on.
 */
#include "Monitor/Placeholders/AlarmPlaceholder.h"

#include <QVBoxLayout>

#include "Common/Notify/MessageInfo.h"
#include "Monitor/Placeholders/PendingPageView.h"
#include "vtl/DPrintLog.h"

AlarmPlaceholder::AlarmPlaceholder(QWidget* parent) : AlarmPageBase(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pView = new PendingPageView(2, tr("Alarm messages are not available in this version yet."), this);
    layout->addWidget(m_pView);
    // Signal to signal, so listeners need to know only AlarmPageBase.
    connect(m_pView, &PendingPageView::SignalViewCommon, this, &AlarmPageBase::SignalViewCommon);
}

void AlarmPlaceholder::AddAlarmMessage(const MessageInfo_t& msg)
{
    // The casts make the arguments match %lld where int64_t is a plain long.
    VTL_LOG("AlarmPlaceholder::AddAlarmMessage", 4, "alarm %lld of channel %lld not shown",
            static_cast<long long>(msg.iMsgId), static_cast<long long>(msg.iChannelUID));
}

void AlarmPlaceholder::InitTreeState(int iState)
{
    m_pView->SetTreeState(iState);
}

void AlarmPlaceholder::OpenAlarmMessage(int64_t iChnlUID, QString strMessageId, QString /*strToken*/,
                                        int64_t /*iAlarmTime*/)
{
    VTL_LOG("AlarmPlaceholder::OpenAlarmMessage", 4, "alarm %s of channel %lld not shown",
            strMessageId.toUtf8().constData(), static_cast<long long>(iChnlUID));
}

void AlarmPlaceholder::Reset() {}

void AlarmPlaceholder::SetActive(bool /*bActive*/) {}

void AlarmPlaceholder::UpdatePopupPosition() {}

void AlarmPlaceholder::OnRecDiskFull() {}
