#include "Common/Notify/PushMessageCenter.h"

#include <QDateTime>

#include "Common/AppClock.h"
#include "DeviceManager/IDeviceManager.h"
#include "DeviceManagerEvents.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "PushManager/IPushManager.h"
#include "PushManagerEvents.h"
#include "System/QSystem.h"
#include "ZRLogicEvent.h"

namespace {

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

IMainWindow* MainWindow()
{
    return theClientApp.m_pMainFrame;
}

}  // namespace

PushMessageCenter::PushMessageCenter(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<ZRLogic::PushMessage_t>("ZRLogic::PushMessage_t");
    qRegisterMetaType<int64_t>("int64_t");
    connect(this, &PushMessageCenter::SignalNotification, this, &PushMessageCenter::OnNotification);
    connect(this, &PushMessageCenter::SignalChannelOnline, this, &PushMessageCenter::OnChannelOnline);
    connect(this, &PushMessageCenter::SignalUpgradeStatus, this, &PushMessageCenter::OnUpgradeStatus);
    connect(this, &PushMessageCenter::SignalNotifySdState, this, &PushMessageCenter::OnNotifySdState);
    // Connected before observing: the first event may come at once.
    if (theClientApp.m_pPushManager)
        theClientApp.m_pPushManager->AddObserver(this);
    if (theClientApp.m_pDeviceManager)
        theClientApp.m_pDeviceManager->AddObserver(this);
}

PushMessageCenter::~PushMessageCenter()
{
    if (theClientApp.m_pPushManager)
        theClientApp.m_pPushManager->RemoveObserver(this);
    if (theClientApp.m_pDeviceManager)
        theClientApp.m_pDeviceManager->RemoveObserver(this);
}

int PushMessageCenter::OnLogicEvent(ZRLogic::ZRLogicEvent* /*pEvent*/)
{
    return 0;
}

int PushMessageCenter::OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (!pEvent)
        return 0;
    if (pEvent->iResult != 0)
        return -1;
    switch (pEvent->iType) {
    case ZRLogic::DeviceManagerNotifyChannelOnlineEvent::kTypeId: {
        auto* event = static_cast<ZRLogic::DeviceManagerNotifyChannelOnlineEvent*>(pEvent);
        emit SignalChannelOnline(event->iChnlUID, event->bOnline);
        break;
    }
    case ZRLogic::DeviceManagerNotifyUpgradeEvent::kTypeId: {
        auto* event = static_cast<ZRLogic::DeviceManagerNotifyUpgradeEvent*>(pEvent);
        emit SignalUpgradeStatus(event->iChnlUID, event->bSuccess);
        break;
    }
    case ZRLogic::DeviceManagerSdStateEvent::kTypeId: {
        auto* event = static_cast<ZRLogic::DeviceManagerSdStateEvent*>(pEvent);
        emit SignalNotifySdState(FromUtf8(event->strJson));
        break;
    }
    case ZRLogic::PushManagerNotifyMessageEvent::kTypeId: {
        auto* event = static_cast<ZRLogic::PushManagerNotifyMessageEvent*>(pEvent);
        if (event->pPushMessage)
            emit SignalNotification(*event->pPushMessage);
        break;
    }
    default:
        break;
    }
    return 0;
}

PushMessageCenter::Conversion PushMessageCenter::ToMessage(const ZRLogic::PushMessage_t& msg, bool bNative,
                                                           int64_t iNowSec)
{
    Conversion out;
    MessageInfo_t& record = out.record;
    int kind = 9;
    int alarmType = 3;
    QString body;

    if (msg.strCategory == "user")
        kind = 8;
    else if (msg.strCategory == "system")
        kind = 6;

    if (msg.strMsgType == "videoMotion") {
        alarmType = 0;
        kind = 3;
        body = FromUtf8(msg.strMsgBody);
    } else if (msg.strMsgType == "human") {
        alarmType = 1;
        kind = 3;
        body = FromUtf8(msg.strMsgBody);
    } else if (msg.strMsgType == "system") {
        kind = 6;
        if (bNative)
            record.strTitle = FromUtf8(msg.strMsgTitle);
        body = FromUtf8(msg.strMsgBody);
    } else {
        // "online", "offline" and every other type: the main window reads the alert itself.
        out.bToMainWindow = true;
    }

    record.iMsgId = msg.iMsgId;
    record.strMsgType = FromUtf8(msg.strMsgType);
    record.iMsgKind = kind;
    record.iAlarmType = alarmType;
    record.strLocalTime = msg.strLocalTime;
    record.strDetailUrl = FromUtf8(msg.strExtra5);

    if (bNative || kind != 3) {
        record.iMsgTime = msg.iMsgTime;
    } else {
        const QDateTime local = QDateTime::fromString(FromUtf8(msg.strLocalTime), QStringLiteral("yyyyMMddTHHmmss"));
        if (local.isValid())
            record.iMsgTime = local.toSecsSinceEpoch();
    }
    record.iRecvTime = iNowSec;
    if (record.iMsgTime == 0)
        record.iMsgTime = iNowSec;

    record.strText = body;
    record.strDeviceId = FromUtf8(msg.strDeviceId);
    record.iChannelNo = msg.iChannelId;
    record.strPicUrl = FromUtf8(msg.strPicUrl);
    record.bRemotePic = true;
    record.iExtValue = msg.iExtraNumber;
    record.bRelatedPic = msg.bExtraFlag;
    record.strExtText1 = FromUtf8(msg.strExtra4);
    record.strExtText2 = FromUtf8(msg.strExtra1);
    record.strToken = FromUtf8(msg.strToken);
    record.vecRelated = msg.vecRelatedItems;
    record.vecLinkChannels = msg.vecLinkChannels;
    record.strChannelName = FromUtf8(msg.strChannelName);
    return out;
}

void PushMessageCenter::OnNotification(ZRLogic::PushMessage_t msg)
{
    Conversion conversion =
        ToMessage(msg, QSystem::Instance()->Native, AppClock::Instance().NowMs() / 1000);
    if (conversion.bToMainWindow) {
        if (IMainWindow* main = MainWindow())
            main->PushSilenceMessage(FromUtf8(msg.strAlertJson));
    }
    MessageInfo_t& record = conversion.record;
    if (theClientApp.m_pDeviceManager)
        record.iChannelUID = theClientApp.m_pDeviceManager->GetChannelUID(msg.strDeviceId.c_str(), msg.iChannelId);
    theClientApp.AddNotifyMessage(record, -1);
}

void PushMessageCenter::OnChannelOnline(int64_t iChannelId, bool bOnline)
{
    if (IMainWindow* main = MainWindow())
        main->SetChannelOnline(iChannelId, bOnline);
}

void PushMessageCenter::OnUpgradeStatus(int64_t iId, bool bStatus)
{
    if (IMainWindow* main = MainWindow())
        main->SetUpgradeStatus(iId, bStatus);
}

void PushMessageCenter::OnNotifySdState(QString strText)
{
    if (IMainWindow* main = MainWindow())
        main->SetSdState(strText);
}
