#pragma once
// VideoResultCodes: the tables that turn the media SDK's code texts into the small numbers the
// video player hands to its callers (pure functions). Threads: any.
namespace ZRLogic {

class VideoResultCodes {
public:
    // Not empty, only decimal digits, a minus sign allowed as the first character only.
    static bool IsNumeric(const char* szCode);
    // Decimal conversion of a code text (leading part; 0 when there is none or the text is null),
    // held inside the int range.
    static int ToInt(const char* szCode);
    // Player status of a player result (iType 0 RTSP, 1 HLS, 5 QVHTTP, 99 REST, others
    // unchanged). False when no function is to be called (RTSP codes 2 and 6).
    static bool PlayerStatus(int iType, const char* szCode, int* piStatus);
    // Talk status of a talk result.
    static int TalkStatus(const char* szCode, int iType);
    // Download state of a download state event (0 failed, 1 started, 2 finished, 3 key refused,
    // 4 out of space on the file's disk). False when no function is to be called.
    static bool DownloadState(int iType, int iCode, int* piState);
};

}  // namespace ZRLogic
