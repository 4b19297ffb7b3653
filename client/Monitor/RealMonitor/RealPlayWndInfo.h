#pragma once
// RealPlayWndInfo_t: the live view's record of one video window (index 0..24): what it plays,
// how far the stream has got, which of its functions are on, what the channel can do, and the
// bookkeeping of automatic re-opening and of the usage report. The play engine owns one per
// window; everyone else works on value copies (RealPlayFunction::GetWndInfo / SetWndInfo).
//
// A plain value type: construction gives the defaults below, Reset() returns to them (the
// render handle included), copies are member-wise. GUI thread (as every holder of a copy).
#include <QString>
#include <cstdint>

struct RealPlayWndInfo_t {
    // The cell's render surface (its VideoSinkSurface, as the video player's window handle).
    void* iWndHandle = nullptr;
    QString strDeviceId;  // serial of the playing channel's device
    int iChannelNo = -1;  // channel number on its device
    int iChannelId = -1;  // low 32 bits of the channel's 64-bit unique id
    // -4 no request, 0 opening, -1 playing, -2 paused, -3 channel deleted, 4 offline; any other
    // value: the last player result the page stored.
    int iPlayState = -4;
    bool bAudioOpen = false;
    int iStreamType = 0;  // 0 HD (main stream), 1 SD (sub stream)
    bool bSupportPTZ = false;
    bool bPTZOpen = false;
    bool bSupportTalk = false;
    bool bTalking = false;  // a talk started from this window runs
    bool bSupportZoomFocus = false;
    bool bZoomSliderShown = false;
    bool bSupportCloseCamera = false;
    bool bSupportSiren = false;
    bool bSupportWhiteLight = false;
    bool bRecording = false;  // local recording runs
    bool bTalkAfterPlay = false;
    // 0 none, 1 user-defined key, 3 device password (TCM), -1 channel unknown.
    int iEncryptMode = 0;
    int iScaleMode = 1;
    int iVideoWidth = 0;
    int iVideoHeight = 0;
    struct Region {
        double x = 0.0;
        double y = 0.0;
        double width = 0.0;
        double height = 0.0;
    } rcDisplayRegion;
    // Carried through copies and resets; the page's retry bookkeeping decides what they mean.
    unsigned int uRetryGate = 0;
    unsigned int uRetryGateLimit = 0;
    QString strKey;       // stream key the stream was opened with (never logged)
    QString strUserName;  // device user name handed to StartRealPlay
    QString strPassword;  // device password handed to StartRealPlay (never logged)
    int iRealRetryTimes = 0;             // automatic re-opens left
    unsigned int iRealRetryLastTime = 0;  // seconds since 1970 UTC of the last failure or retry
    int iLinkMode = -1;                   // 0 P2P, 1 relay, other: not reported
    int64_t llOpenTime = 0;               // ms since 1970: stream requested
    int64_t llBeginTime = 0;              // ms: first picture
    int64_t llEndTime = 0;                // ms: stream stopped (non-zero: usage reported)
    double dFlowMB = 0.0;                 // megabytes received
    QString strProtocol = QStringLiteral("rtsp");

    void Reset() { *this = RealPlayWndInfo_t(); }
};
