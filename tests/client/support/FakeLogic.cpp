/*
 * Stands in for the logic library: calls made through ILogicAccess are journalled and their
 * arguments kept for the test, and modules are handed out by id from the managers this object
 * owns. Init, UnInit and UnInstance change only recorded state, so the managers live until the
 * object itself is destroyed.
 */
#include "FakeLogic.h"

FakeLogic::FakeLogic()
{
    m_previous = ILogicAccess::Install(this);
}

// Puts back the access that was installed before, so nested fakes must be destroyed in reverse
// order of creation.
FakeLogic::~FakeLogic()
{
    ILogicAccess::Install(m_previous);
}

bool FakeLogic::HasInstance() const
{
    return m_instance;
}

int FakeLogic::Init(ZRLogic::LogicParam_t param)
{
    m_journal.Add("logic:Init");
    ++m_initCount;
    m_initParam = param;
    return 0;
}

int FakeLogic::UnInit()
{
    m_journal.Add("logic:UnInit");
    FakeManagerCore* const order[] = {&m_monitor.Core(), &m_video.Core(), &m_push.Core(),
                                      &m_record.Core(),  &m_device.Core(), &m_user.Core()};
    // Pending deliveries are waited for before a core is marked released, so they don't count as
    // coming after the release. The alarm core is not in the list and stays unmarked.
    for (FakeManagerCore* core : order) {
        core->WaitDelivered();
        core->MarkReleased();
        m_journal.Add("release:" + core->Name());
    }
    return 0;
}

int FakeLogic::UnInstance()
{
    m_journal.Add("logic:UnInstance");
    m_instance = false;
    return 0;
}

// Does not look at m_instance, so a test can still inspect a core after UnInstance.
FakeManagerCore* FakeLogic::Core(int iModuleId)
{
    switch (iModuleId) {
    case 1:
        return &m_user.Core();
    case 2:
        return &m_device.Core();
    case 3:
        return &m_record.Core();
    case 4:
        return &m_alarm.Core();
    case 5:
        return &m_push.Core();
    case 6:
        return &m_video.Core();
    case 7:
        return &m_monitor.Core();
    default:
        return nullptr;
    }
}

ZRLogic::IZRLogic* FakeLogic::GetLogicMdl(int iModuleId)
{
    m_journal.Add("logic:GetLogicMdl:" + std::to_string(iModuleId));
    // Noted before the checks, so requests that get null, for an unknown id or after UnInstance,
    // are listed too.
    m_requested.push_back(iModuleId);
    if (!m_instance)
        return nullptr;
    switch (iModuleId) {
    case 1:
        return &m_user;
    case 2:
        return &m_device;
    case 3:
        return &m_record;
    case 4:
        return &m_alarm;
    case 5:
        return &m_push;
    case 6:
        return &m_video;
    case 7:
        return &m_monitor;
    default:
        return nullptr;
    }
}

void FakeLogic::SetCurUserDataDir(const std::string& strDir)
{
    m_journal.Add("logic:SetCurUserDataDir");
    m_userDataDir = strDir;
}

void FakeLogic::SetCurCorpId(const std::string& strCorpId, const std::string& /*strSdkParam*/,
                             const std::string& /*strPushParam*/)
{
    m_journal.Add("logic:SetCurCorpId");
    m_corpId = strCorpId;
}

void FakeLogic::SetCurAppId(const std::string& strAppId)
{
    m_journal.Add("logic:SetCurAppId");
    m_appId = strAppId;
}

void FakeLogic::PrepareMedia()
{
    m_journal.Add("logic:PrepareMedia");
}

void FakeLogic::WaitDelivered()
{
    // Core is non-null for each id from 1 to 7.
    for (int id = 1; id <= 7; ++id)
        Core(id)->WaitDelivered();
}
