#pragma once
// Events of the talk (ZROpenSDK_AudioTalk), called on the talk thread.
// Codes: iType 0: "4" talk open (the device acknowledged), "1" failed; iType 1: "6" finished.
class ZROpenSDK_TalkerListener {
public:
    virtual ~ZROpenSDK_TalkerListener() = default;
    virtual void onTalkResult(const char* error, int iType) = 0;
};
