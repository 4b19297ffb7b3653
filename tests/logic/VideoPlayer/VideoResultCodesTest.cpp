// The code tables of the video player: player statuses, talk statuses and download states.
#include <gtest/gtest.h>

#include "VideoPlayer/VideoResultCodes.h"

namespace {

using ZRLogic::VideoResultCodes;

TEST(VideoResultCodesTest, NumericTexts) {
    struct Case {
        const char* szText;
        bool bNumeric;
    };
    // A minus counts only as the first character, and a lone minus still passes as numeric.
    // Blanks, dots, empty text and null do not.
    const Case cases[] = {{"0", true},    {"-1000", true},  {"-", true},   {"123", true},
                          {"", false},    {nullptr, false}, {"1-", false}, {"--1", false},
                          {"abc", false}, {" 1", false},    {"1.5", false}};
    for (const Case& c : cases)
        EXPECT_EQ(VideoResultCodes::IsNumeric(c.szText), c.bNumeric) << (c.szText ? c.szText : "(null)");
}

TEST(VideoResultCodesTest, PlayerStatusTable) {
    struct Case {
        int iType;
        const char* szCode;
        bool bCall;
        int iStatus;
    };
    // The same code means different things per type: 4 gives 3 under type 0, 4 under type 1 and -4
    // under type 3. Text that is not a number gives -3 in each type tried here. The last row is
    // too large for a 32-bit int and also ends as -3. Where bCall is false, the status is a filler
    // that is not compared.
    const Case cases[] = {
        {0, "4", true, 3},       {0, "1", true, 2},      {0, "3", true, 9},
        {0, "7", true, 7},       {0, "2", false, 0},     {0, "6", false, 0},
        {0, "5", true, -3},      {0, "abc", true, -3},   {0, "-", true, -3},
        {1, "0", true, 4},       {1, "4", true, 4},      {1, "11", true, 7},
        {1, "5", true, -4},      {1, "abc", true, -3},   {5, "1000", true, 3},
        {5, "-1", true, 2},      {5, "408000", true, 2}, {5, "500000", true, 2},
        {5, "503000", true, 2},  {5, "504000", true, 2}, {5, "401000", true, 9},
        {5, "503006", true, 12}, {5, "503007", true, 8}, {5, "1000005", true, 7},
        {5, "200", true, -3},    {5, "abc", true, -3},   {99, "-1000", true, 2},
        {99, "0", true, -3},     {99, "x", true, -3},    {3, "4", true, -4},
        {3, "abc", true, -3},    {42, "1", true, -4},    {0, "99999999999999", true, -3},
    };
    for (const Case& c : cases) {
        // No row expects 12345, so a status that was never written shows up as a mismatch.
        int iStatus = 12345;
        const bool bCall = VideoResultCodes::PlayerStatus(c.iType, c.szCode, &iStatus);
        EXPECT_EQ(bCall, c.bCall) << c.iType << " " << c.szCode;
        if (c.bCall) {
            EXPECT_EQ(iStatus, c.iStatus) << c.iType << " " << c.szCode;
        }
    }
}

TEST(VideoResultCodesTest, TalkStatusTable) {
    struct Case {
        const char* szCode;
        int iType;
        int iStatus;
    };
    // Codes such as 7 pass through unchanged, while unreadable text becomes 1. The type matters
    // for -1000: it becomes 1 under type 99 but stays -1000 under type 3.
    const Case cases[] = {{"2", 0, 2},      {"4", 0, 4},  {"5", 0, 1},        {"x", 0, 1},
                          {"-1000", 99, 1}, {"7", 99, 7}, {"x", 99, 1},       {"7", 3, 7},
                          {"x", 3, 1},      {"6", 1, 6},  {"-1000", 3, -1000}};
    for (const Case& c : cases)
        EXPECT_EQ(VideoResultCodes::TalkStatus(c.szCode, c.iType), c.iStatus) << c.szCode << " " << c.iType;
}

TEST(VideoResultCodesTest, DownloadStateTable) {
    struct Case {
        int iType;
        int iCode;
        bool bCall;
        int iState;
    };
    // Only type 1 tells the codes apart: 0, 1, 2, 11 and 12 become states 0 to 4, and 5 gives no
    // call. Under the other types listed the state is 0, so code 11 gives 3 for type 1 but 0 for
    // type 7.
    const Case cases[] = {{99, 5, true, 0}, {99, 0, true, 0}, {1, 0, true, 0},
                          {1, 1, true, 1},  {1, 2, true, 2},  {1, 11, true, 3},
                          {1, 12, true, 4}, {1, 5, false, 0}, {7, 11, true, 0},
                          {7, 12, true, 0}, {0, 1, true, 0}};
    for (const Case& c : cases) {
        // Again a value no row expects, to catch a state left unwritten.
        int iState = 12345;
        EXPECT_EQ(VideoResultCodes::DownloadState(c.iType, c.iCode, &iState), c.bCall)
            << c.iType << " " << c.iCode;
        if (c.bCall) {
            EXPECT_EQ(iState, c.iState) << c.iType << " " << c.iCode;
        }
    }
    // Unreadable text and null both yield 0 instead of an error.
    EXPECT_EQ(VideoResultCodes::ToInt("11"), 11);
    EXPECT_EQ(VideoResultCodes::ToInt("abc"), 0);
    EXPECT_EQ(VideoResultCodes::ToInt(nullptr), 0);
}

}  // namespace
