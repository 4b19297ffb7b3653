/*
 * Declares an adapter without state: the object keeps no pointer to the library, whose instance is
 * looked up per call, so it can be made before the library exists.
 */
#pragma once
// ILogicAccess over the real logic library (libZRLogic.so). Threads as ILogicAccess.
#include "MainFrame/ILogicAccess.h"

class ZRLogicAccess : public ILogicAccess {
public:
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
};
