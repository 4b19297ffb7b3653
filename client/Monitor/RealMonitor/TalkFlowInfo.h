#pragma once
// TalkFlowInfo_t: the usage record of the two-way talk that runs or ran last, kept by the live
// play engine and reported once when the talk stops. Times in ms since 1970 UTC. A plain value
// type; GUI thread.
#include <QString>
#include <cstdint>

struct TalkFlowInfo_t {
    int iWndIndex = -1;   // window that started the talk
    QString strDeviceId;  // device serial of that window
    int iChannelNo = -1;  // channel number of that window
    int iLinkMode = -1;   // 0 P2P; only P2P talks are reported
    int64_t llOpenTime = 0;
    int64_t llBeginTime = 0;
    int64_t llEndTime = 0;
    double dFlowMB = 0.0;
    QString strProtocol = QStringLiteral("rtsp");
};
