/*
 * Routes calls to the logic library through one replaceable access object. Callers take
 * ILogicAccess::Current(), which is whatever Install last stored, or the built-in ZRLogicAccess
 * when that is null. ZRLogicAccess looks up the library's instance anew for the calls that need
 * one and turns a missing instance into -1, a null pointer or no action.
 */
#include "MainFrame/ZRLogicAccess.h"

#include <atomic>

#include "IZRLogic.h"
#include "ZRLogic.h"

namespace {

std::atomic<ILogicAccess*> g_installed{nullptr};

ZRLogicAccess& RealLibrary()
{
    // Constructed once, on first use, even if several threads get here together.
    static ZRLogicAccess real;
    return real;
}

}  // namespace

ILogicAccess& ILogicAccess::Current()
{
    ILogicAccess* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : RealLibrary();
}

ILogicAccess* ILogicAccess::Install(ILogicAccess* access)
{
    // Hands back the former object, or null, so the caller can put it back later; neither object
    // is deleted here. Install(nullptr) returns to the built-in one.
    return g_installed.exchange(access, std::memory_order_acq_rel);
}

bool ZRLogicAccess::HasInstance() const
{
    return ZRLogic::ZRLogic::Instance() != nullptr;
}

int ZRLogicAccess::Init(ZRLogic::LogicParam_t param)
{
    const ZRLogic::ZRLogic* logic = ZRLogic::ZRLogic::Instance();
    return logic ? logic->Init(param) : -1;
}

int ZRLogicAccess::UnInit()
{
    const ZRLogic::ZRLogic* logic = ZRLogic::ZRLogic::Instance();
    return logic ? logic->UnInit() : -1;
}

int ZRLogicAccess::UnInstance()
{
    // Static in the library, so no instance has to be fetched first.
    return ZRLogic::ZRLogic::UnInstance();
}

ZRLogic::IZRLogic* ZRLogicAccess::GetLogicMdl(int iModuleId)
{
    const ZRLogic::ZRLogic* logic = ZRLogic::ZRLogic::Instance();
    // The library hands its managers out as const; the managers themselves are meant to be
    // called through their interfaces.
    return logic ? const_cast<ZRLogic::IZRLogic*>(logic->GetLogicMdl(iModuleId)) : nullptr;
}

void ZRLogicAccess::SetCurUserDataDir(const std::string& strDir)
{
    if (const ZRLogic::ZRLogic* logic = ZRLogic::ZRLogic::Instance())
        logic->SetCurUserDataDir(strDir);
}

void ZRLogicAccess::SetCurCorpId(const std::string& strCorpId, const std::string& strSdkParam,
                                 const std::string& strPushParam)
{
    if (const ZRLogic::ZRLogic* logic = ZRLogic::ZRLogic::Instance())
        logic->SetCurCorpId(strCorpId, strSdkParam, strPushParam);
}

void ZRLogicAccess::SetCurAppId(const std::string& strAppId)
{
    if (const ZRLogic::ZRLogic* logic = ZRLogic::ZRLogic::Instance())
        logic->SetCurAppId(strAppId);
}

void ZRLogicAccess::PrepareMedia()
{
    if (const ZRLogic::ZRLogic* logic = ZRLogic::ZRLogic::Instance())
        logic->PrepareMedia();
}
