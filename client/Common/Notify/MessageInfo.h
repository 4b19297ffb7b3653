#pragma once
// The one record in which the program carries a notification: a pushed alarm or message, or a
// notice of the program itself (a snapshot saved, a recording finished, low disk space ...).
// Producers fill one on their stack and hand it to QGRTClientApp::AddNotifyMessage; receivers
// that keep it keep a copy. Travels by value through queued signals (meta type
// "MessageInfo_t", registered by the notification pop-up). Any thread; copies are independent.
#include <QMetaType>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "ZRLogicRecords.h"

struct MessageInfo_t {
    int iSeq = -1;              // the pop-up's running number of the message; producers leave -1
    int64_t iMsgId = -1;        // message id ("msgId" of a pushed message)
    int64_t iChannelUID = -1;   // the channel's unique id in the organisation tree
    QString strMsgType;         // type text of a pushed message ("videoMotion", "remoteLogin", ...)
    int iMsgKind = 0;           // 0 notice, 1 snapshot, 2 recording, 3 alarm, 4 friend request,
                                // 5 new version, 6 system message, 7 fetched user message,
                                // 8 user message, 9 other pushed message
    int iAlarmType = 0;         // 0 motion, 1 human, 3 any other (kind 3)
    std::string strLocalTime;   // "yyyyMMddTHHmmss" of the alarm
    int64_t iMsgTime = -1;      // seconds since 1970 UTC; -1 not given
    int64_t iRecvTime = -1;     // when the client received it, seconds since 1970 UTC
    int iChannelNo = -1;        // channel number on the device
    bool bRemotePic = false;    // strPicUrl is a URL (else a local file path)
    bool bPicLoaded = false;    // the pop-up has loaded the picture
    QString strTitle;
    QString strText;
    QString strDeviceId;        // device serial
    QString strPicUrl;
    QString strPicPath;         // local file of the picture once available
    int64_t iFriendId = -1;
    int iExtValue = -1;
    bool bRelatedPic = false;   // the picture belongs to the first related item's device
    QString strExtText1;
    QString strExtText2;
    QString strChannelName;
    QString strDetailUrl;
    QString strToken;           // "msgToken"
    bool bLongText = false;     // draw the text smaller, wrapped
    std::vector<ZRLogic::PushRelatedItem_t> vecRelated;
    std::vector<ZRLogic::PushLinkChannel_t> vecLinkChannels;
};

Q_DECLARE_METATYPE(MessageInfo_t)
