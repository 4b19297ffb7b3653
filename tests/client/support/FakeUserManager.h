/*
 * Answers the user operations without doing any of them: most go straight to Request with their
 * arguments as text. Connect and SetLogReportInfo also keep the whole structure, because the text
 * holds only part of it. Password changes are kept as pairs beside the record. A test reads the
 * calls through Core() and the kept values through the getters here.
 */
#pragma once
// A recording user manager (module 1). Keeps copies of every ConnectParam_t and usage report.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "FakeManager.h"
#include "UserManager/IUserManager.h"

class FakeUserManager : public FakeManager<ZRLogic::IUserManager> {
public:
    // The name is the prefix of the journal entries, so a login is entered as "user:Login".
    explicit FakeUserManager(FakeJournal* journal) : FakeManager(1, "user", journal) {}

    std::vector<ZRLogic::ConnectParam_t> ConnectParams() const;
    std::vector<ZRLogic::LogReportInfo_t> Reports() const;

    int Connect(const ZRLogic::ConnectParam_t* pParam) override;
    int Disconnect() override { return Request("Disconnect", ""); }
    int Login(const char* a, const char* b) override { return Request("Login", fake::Args(a, b)); }
    int Logout() override { return Request("Logout", ""); }
    int ModifyPassword(const char* a, const char* b) override
    {
        // Passwords are not kept in the journal's record; what was sent is kept apart.
        if (a && b)
            m_passwordChanges.emplace_back(a, b);
        // The text only tells which pointers were set: a null second argument gives "true|false".
        // A pair is kept only when both are set.
        return Request("ModifyPassword", fake::Args(a != nullptr, b != nullptr));
    }
    // The (old, new) texts of every ModifyPassword call, as sent. GUI thread.
    const std::vector<std::pair<std::string, std::string>>& PasswordChanges() const { return m_passwordChanges; }
    int ModifyNickname(const char* a) override { return Request("ModifyNickname", fake::Args(a)); }
    int ModifyAvatar(const char* a) override { return Request("ModifyAvatar", fake::Args(a)); }
    int ModifyCountry(const char* a) override { return Request("ModifyCountry", fake::Args(a)); }
    int QueryUpgradeInfo(bool b) override { return Request("QueryUpgradeInfo", fake::Args(b)); }
    int AcceptFriend(int64_t id, bool b) override { return Request("AcceptFriend", fake::Args(id, b)); }
    int DelFriend(int64_t id) override { return Request("DelFriend", fake::Args(id)); }
    int GetAdvertisement() override { return Request("GetAdvertisement", ""); }
    // An id of 12 with t 1 is recorded as "12|1".
    int OperateAdvertisement(int64_t id, int t) override { return Request("OperateAdvertisement", fake::Args(id, t)); }
    int GetImageValidCode(int w, int h) override { return Request("GetImageValidCode", fake::Args(w, h)); }
    int VerifyImageValidCode(const char* a, const char* b) override
    {
        return Request("VerifyImageValidCode", fake::Args(a, b));
    }
    int Suggest(const char* a, const char* b) override { return Request("Suggest", fake::Args(a, b)); }
    int GetEncryptPermission() override { return Request("GetEncryptPermission", ""); }
    int SetEncryptPermission(bool b) override { return Request("SetEncryptPermission", fake::Args(b)); }
    int GetSignDomain() override { return Request("GetSignDomain", ""); }
    int GetPushMessageDetail(int64_t id) override { return Request("GetPushMessageDetail", fake::Args(id)); }
    // Unlike the requests around it, this one answers 0 by default and not a sequence number.
    int SetLogReportInfo(ZRLogic::LogReportInfo_t stuInfo) override;
    int GetH5Pages() override { return Request("GetH5Pages", ""); }
    int TransmitInfo(bool bSaas, const char* a, const char* b, const char* c, const char* d, int t) override
    {
        return Request("TransmitInfo", fake::Args(bSaas, a, b, c, d, t));
    }
    int GetLoginQRCode(const char* a, const char* b) override { return Request("GetLoginQRCode", fake::Args(a, b)); }
    int CheckLoginQRCode(const char* a) override { return Request("CheckLoginQRCode", fake::Args(a)); }
    int LoginAccount(const char* r, const char* account, const char* password) override
    {
        // The third argument is recorded as "true" or "false", never as its text; the first two
        // are recorded as passed.
        return Request("LoginAccount", fake::Args(r, account, password != nullptr));
    }
    int ModifyUserIcon(const char* a) override { return Request("ModifyUserIcon", fake::Args(a)); }
    int GetTempOSSKey() override { return Request("GetTempOSSKey", ""); }
    int GetBannerList() override { return Request("GetBannerList", ""); }
    int GetLatestVersion(bool b) override { return Request("GetLatestVersion", fake::Args(b)); }
    int GetCoreMiniAppList(const char* a) override { return Request("GetCoreMiniAppList", fake::Args(a)); }
    std::string GetCorpSdkParam() override
    {
        // The call is recorded for the test, but its answer is dropped: the caller gets
        // m_sdkParam, so SetAnswer does not change what is returned here.
        m_core.Record("GetCorpSdkParam", "", 0);
        return m_sdkParam;
    }
    int RefreshMiniAppList() override { return Request("RefreshMiniAppList", ""); }

    // Empty until a test fills it. No lock guards it, so set it before another thread can ask for
    // it.
    std::string m_sdkParam;  // what GetCorpSdkParam answers

private:
    // Not guarded by m_mutex, and PasswordChanges returns a reference to it, so calls and reads
    // must stay on one thread.
    std::vector<std::pair<std::string, std::string>> m_passwordChanges;
    // Guards m_connects and m_reports; mutable so that the const getters can lock it while they
    // copy.
    mutable std::mutex m_mutex;
    std::vector<ZRLogic::ConnectParam_t> m_connects;
    std::vector<ZRLogic::LogReportInfo_t> m_reports;
};
