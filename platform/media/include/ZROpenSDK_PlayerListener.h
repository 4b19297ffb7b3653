#pragma once
// Events of one player (ZROpenSDK_VideoPlay), called on the player's own threads.
// iType of onPlayerResult: 0 live RTSP, 1 cloud record (HLS), 5 device record (HTTP).
// Codes: type 0: "4" connected (first picture follows), "1" connection failed or lost,
// "3" device password refused, "7" stream key refused, "5" unknown device or channel,
// "8" device offline. Type 1: "11" key refused, "4" failed. Type 5: "1000" connected,
// "401000" device password refused, "1000005" key refused, "404000" unknown,
// "503000" offline, "-1" connection failed or lost.
// A listener is not called any more once setPlayerListener(another) or uninitVideoPlay
// has returned; both wait for a call in progress.
class ZROpenSDK_PlayerListener {
public:
    virtual ~ZROpenSDK_PlayerListener() = default;
    virtual void onPlayerResult(int iPlayID, const char* code, int iType) = 0;
    virtual void onResolutionChanged(int iPlayID, int iW, int iH) = 0;
    virtual void onPlayBegan(int iPlayID) = 0;
    // Bytes received since the previous call.
    virtual void onReceiveData(int iPlayID, int length) = 0;
    virtual void onStreamCallback(int iPlayID, const unsigned char* pData, int iDataLen) = 0;
    virtual void onPlayFinished(int iPlayID) = 0;
    // Record plays: play position in seconds (from the record's start; for a play by UTC
    // time, seconds since the epoch).
    virtual void onPlayerTime(int iPlayID, int lTime) = 0;
    virtual void onIVSInfo(int iPlayID, const char* buf, int type, int length, int iRealLength) = 0;
};
