#pragma once
// CloudRecordPaging: how the record manager splits a cloud record list request into pages
// and when it stops asking. Pages hold at most 30 records; the first page is asked with the
// caller's cursor, every further one with the record id of the last record received.
// Paging ends after the planned pages, on a failed page, on a page shorter than asked
// (empty included), and when the cursor for the next page would not move on (the cloud
// repeated the page, or the last record has no id). The number of pages is capped so that
// one request can never keep the bus thread for ever.
// Pure functions; any thread.
#include <string>

namespace ZRLogic {

class CloudRecordPaging {
public:
    static constexpr int kPageSize = 30;
    // Upper bound of the pages of one request (30000 records).
    static constexpr int kMaxPages = 1000;

    // Pages needed for iCount records: iCount / 30 rounded up, 0 for a count below 1,
    // at most kMaxPages.
    static int PageCount(int iCount);
    // Records asked for on page iPage (0-based): the rest of iCount, at most 30.
    static int PageSize(int iCount, int iPage);
    // After a successful page that was asked for iAsked records with strCursorSent and brought
    // iGot records: true when another page may follow. strNextCursor is the record id of the
    // last record received so far.
    static bool ContinueAfterPage(int iAsked, int iGot, const std::string& strCursorSent,
                                  const std::string& strNextCursor);
    // True when a page asked with strCursorSent that ends with the record id strPageLastId
    // brought nothing new: a repeat of the page the cursor came from.
    static bool IsRepeatedPage(int iGot, const std::string& strCursorSent, const std::string& strPageLastId);
};

}  // namespace ZRLogic
