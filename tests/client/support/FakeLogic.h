#pragma once
// A fake logic library with seven recording managers, installed as the program's logic while
// it exists (ILogicAccess::Install), uninstalled by its destructor.
//
// It records the LogicParam_t of Init, the order in which modules are asked for, the data
// folder and the organisation handed over, and keeps one journal for the order of everything
// ("logic:Init", "logic:GetLogicMdl:2", "user:Connect", "device:AddObserver", "logic:UnInit",
// "release:monitor", "logic:PrepareMedia", ...). UnInit releases the managers in the library's order (monitor, video
// player, push, record, device, user): a call after that is journalled with "after-release".
// UnInstance makes HasInstance false and GetLogicMdl null.
//
// GUI thread for the access operations; the managers may be called from any thread.
#include <string>
#include <vector>

#include "FakeAlarmManager.h"
#include "FakeDeviceManager.h"
#include "FakeJournal.h"
#include "FakeMonitorManager.h"
#include "FakePushManager.h"
#include "FakeRecordManager.h"
#include "FakeUserManager.h"
#include "FakeVideoPlayer.h"
#include "MainFrame/ILogicAccess.h"

class FakeLogic : public ILogicAccess {
public:
    FakeLogic();
    ~FakeLogic() override;
    FakeLogic(const FakeLogic&) = delete;
    FakeLogic& operator=(const FakeLogic&) = delete;

    bool HasInstance() const override;
    int Init(ZRLogic::LogicParam_t param) override;
    int UnInit() override;
    int UnInstance() override;
    ZRLogic::IZRLogic* GetLogicMdl(int iModuleId) override;
    void SetCurUserDataDir(const std::string& strDir) override;
    void SetCurCorpId(const std::string& strCorpId, const std::string& strSdkParam,
                      const std::string& strPushParam) override;
    void SetCurAppId(const std::string& strAppId) override;
    void PrepareMedia() override;

    FakeUserManager& User() { return m_user; }
    FakeDeviceManager& Device() { return m_device; }
    FakeRecordManager& Record() { return m_record; }
    FakeAlarmManager& Alarm() { return m_alarm; }
    FakePushManager& Push() { return m_push; }
    FakeVideoPlayer& Video() { return m_video; }
    FakeMonitorManager& Monitor() { return m_monitor; }
    // The core of module 1-7 (null for another id).
    FakeManagerCore* Core(int iModuleId);

    FakeJournal& Journal() { return m_journal; }
    int InitCount() const { return m_initCount; }
    const ZRLogic::LogicParam_t& InitParam() const { return m_initParam; }
    const std::vector<int>& RequestedModules() const { return m_requested; }
    const std::string& UserDataDir() const { return m_userDataDir; }
    const std::string& CorpId() const { return m_corpId; }
    const std::string& AppId() const { return m_appId; }

    // Waits until every manager has delivered what was handed to it.
    void WaitDelivered();

private:
    FakeJournal m_journal;
    FakeUserManager m_user{&m_journal};
    FakeDeviceManager m_device{&m_journal};
    FakeRecordManager m_record{&m_journal};
    FakeAlarmManager m_alarm{&m_journal};
    FakePushManager m_push{&m_journal};
    FakeVideoPlayer m_video{&m_journal};
    FakeMonitorManager m_monitor{&m_journal};

    ILogicAccess* m_previous = nullptr;
    bool m_instance = true;
    int m_initCount = 0;
    ZRLogic::LogicParam_t m_initParam;
    std::vector<int> m_requested;
    std::string m_userDataDir;
    std::string m_corpId;
    std::string m_appId;
};
