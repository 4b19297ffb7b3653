/*
 * Translates the media SDK's code texts into the statuses that the video player's callbacks
 * deliver. IsNumeric first decides whether a text is a code at all, ToInt converts it, and a table
 * chosen by iType picks the result. Where a table can decide that nobody is to be called, the
 * function returns false and leaves the output untouched. The functions share no state, so they
 * can be called in any order.
 */
#include "VideoPlayer/VideoResultCodes.h"

#include <climits>
#include <cstdlib>

namespace ZRLogic {

// strtoll stops at the limits of long long by itself, and the two tests then narrow the value to
// int. "99999999999" becomes INT_MAX, where a plain cast would give an unrelated number.
int VideoResultCodes::ToInt(const char* szCode) {
    if (!szCode)
        return 0;
    const long long ll = std::strtoll(szCode, nullptr, 10);
    if (ll > INT_MAX)
        return INT_MAX;
    if (ll < INT_MIN)
        return INT_MIN;
    return static_cast<int>(ll);
}

bool VideoResultCodes::IsNumeric(const char* szCode) {
    if (!szCode || !*szCode)
        return false;
    for (const char* p = szCode; *p; ++p) {
        if (*p >= '0' && *p <= '9')
            continue;
        if (*p == '-' && p == szCode)
            continue;
        return false;
    }
    return true;
}

bool VideoResultCodes::PlayerStatus(int iType, const char* szCode, int* piStatus) {
    // The result for a numeric code that a table does not list, such as iType 1 with code 5. Text
    // that is not numeric starts from -3 instead.
    int iStatus = -4;
    // Stays -1 for text that is not numeric, so a table that has -1 as a real code must ask
    // bNumeric first.
    int iCode = -1;
    const bool bNumeric = IsNumeric(szCode);
    if (bNumeric)
        iCode = ToInt(szCode);
    else
        iStatus = -3;
    switch (iType) {
        case 0:  // RTSP
            if (iCode == 4)
                iStatus = 3;
            else if (iCode == 1)
                iStatus = 2;
            else if (iCode == 3)
                iStatus = 9;
            else if (iCode == 7)
                iStatus = 7;
            else if (iCode == 2 || iCode == 6)
                return false;
            else
                iStatus = -3;
            break;
        case 1:  // HLS
            if (iCode == 0 || iCode == 4)
                iStatus = 4;
            else if (iCode == 11)
                iStatus = 7;
            break;
        case 5:  // QVHTTP
            // Must come before the code tests: iCode is -1 for plain text, and -1 is listed below,
            // so "abc" would otherwise be reported as 2 and not -3.
            if (!bNumeric)
                iStatus = -3;
            else if (iCode == 1000)
                iStatus = 3;
            else if (iCode == -1 || iCode == 408000 || iCode == 500000 || iCode == 503000 || iCode == 504000)
                iStatus = 2;
            else if (iCode == 401000)
                iStatus = 9;
            else if (iCode == 503006)
                iStatus = 12;
            else if (iCode == 503007)
                iStatus = 8;
            else if (iCode == 1000005)
                iStatus = 7;
            else
                iStatus = -3;
            break;
        case 99:  // REST
            iStatus = iCode == -1000 ? 2 : -3;
            break;
        default:
            break;
    }
    if (piStatus)
        *piStatus = iStatus;
    return true;
}

// Text that is not numeric counts as 1. With iType 0 only 2 and 4 survive, so "7" becomes 1. With
// iType 99 only -1000 is changed to 1, and with other types the number passes through, so "7"
// stays 7.
int VideoResultCodes::TalkStatus(const char* szCode, int iType) {
    int iStatus = IsNumeric(szCode) ? ToInt(szCode) : 1;
    if (iType == 99) {
        if (iStatus == -1000)
            iStatus = 1;
    } else if (iType == 0) {
        if (iStatus != 2 && iStatus != 4)
            iStatus = 1;
    }
    return iStatus;
}

bool VideoResultCodes::DownloadState(int iType, int iCode, int* piState) {
    int iState = 0;
    // Only iType 1 has a table. Other types report state 0 whatever the code is.
    if (iType == 1) {
        switch (iCode) {
            case 0:
                iState = 0;
                break;
            case 1:
                iState = 1;
                break;
            case 2:
                iState = 2;
                break;
            case 11:
                iState = 3;
                break;
            case 12:  // the disk of the file ran out of space
                iState = 4;
                break;
            default:
                return false;
        }
    }
    if (piState)
        *piState = iState;
    return true;
}

}  // namespace ZRLogic
