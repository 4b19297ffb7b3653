#pragma once
// PageBounds: how much of a list answer from the cloud the logic keeps. A page answer holds at
// most the count asked for: the rest is dropped with one log line, whatever the cloud sent.
// Lists asked without a count (organisations, their applications, banners, departments, an
// alarm's pictures) keep at most the
// bounds below; paging through one department stops after kMaxPagesPerDepartment pages even
// when every page brings a new cursor (a department of kMaxPagesPerDepartment x 20 channels).
//
// Pure functions (the log line aside): any thread; the bus thread and the organisation loader
// call them.
namespace ZRLogic {

class PageBounds {
public:
    static constexpr int kMaxCorps = 1000;               // organisations of one account
    static constexpr int kMaxMiniApps = 1000;            // applications of one organisation
    static constexpr int kMaxBanners = 100;              // banners of the workbench
    static constexpr int kMaxPagesPerDepartment = 10000;  // channel pages of one department
    static constexpr int kMaxDepartments = 100000;       // departments of one organisation
    static constexpr int kMaxPicturesPerAlarm = 32;      // picture addresses of one alarm

    // How many of the iGot entries to keep when iAsked were asked for (iAsked <= 0: none asked,
    // all kept). Logs "pszWhere: the cloud answered iGot entries, iAsked asked; the rest dropped"
    // at the failure level when entries are dropped.
    static int Kept(int iGot, int iAsked, const char* pszWhere);
    // The same for a page that the REST client read only as far as the count asked: iListed
    // entries read, iOffered the entries of the answer (the response header's page_offered).
    // Never more than iListed.
    static int KeptOfPage(int iListed, int iOffered, int iAsked, const char* pszWhere);
};

}  // namespace ZRLogic
