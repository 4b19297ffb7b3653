#pragma once
// The program's one way into the logic library: the exported members of the singleton
// ZRLogic::ZRLogic (Instance, UnInstance, Init, UnInit, GetLogicMdl, SetCurUserDataDir,
// SetCurCorpId, SetCurAppId, PrepareMedia); the observer constructor is used by every class that
// derives from ZRLogic::IZRLogicObserver.
//
// The application object reaches the library only through Current(), so that tests install a
// fake library (seven recording managers) in its place. Until something is installed,
// Current() is the real library.
//
// GUI thread, except GetLogicMdl (any thread, like the library's own).
#include <string>

#include "ZRLogicTypes.h"

namespace ZRLogic {
class IZRLogic;
}

class ILogicAccess {
public:
    virtual ~ILogicAccess() = default;

    // Whether the library object exists (ZRLogic::ZRLogic::Instance is not null).
    virtual bool HasInstance() const = 0;
    // ZRLogic::ZRLogic::Init with a copy of the record; the library's result (0).
    virtual int Init(ZRLogic::LogicParam_t param) = 0;
    // ZRLogic::ZRLogic::UnInit: stops the bus and releases the managers; 0.
    virtual int UnInit() = 0;
    // ZRLogic::ZRLogic::UnInstance: deletes the library object; 0.
    virtual int UnInstance() = 0;
    // The manager of module 1 user, 2 device, 3 record, 4 alarm, 5 push, 6 video player,
    // 7 monitor; null for any other id or when the library object is gone.
    virtual ZRLogic::IZRLogic* GetLogicMdl(int iModuleId) = 0;
    virtual void SetCurUserDataDir(const std::string& strDir) = 0;
    virtual void SetCurCorpId(const std::string& strCorpId, const std::string& strSdkParam,
                              const std::string& strPushParam) = 0;
    virtual void SetCurAppId(const std::string& strAppId) = 0;
    // ZRLogic::ZRLogic::PrepareMedia: the media module starts loading in a thread of the
    // library's own; returns at once.
    virtual void PrepareMedia() = 0;

    // The installed access, or the real library when none is installed.
    static ILogicAccess& Current();
    // Installs `access` (not owned; null restores the real library); returns the one replaced.
    static ILogicAccess* Install(ILogicAccess* access);
};
