#include "ZRLogic.h"

#include "IZRLogic.h"
#include "VideoPlayer/MediaModule.h"
#include "ZRLogicImpl.h"
#include "vtl/DBaseLib.h"

namespace ZRLogic {

// The singleton is created when the library is loaded.
ZRLogic* ZRLogic::m_pInstans = new ZRLogic;

ZRLogic::ZRLogic() : m_pImpl(nullptr) {
    vtl::DBaseLib::Init(nullptr);
    m_pImpl = new ZRLogicImpl;
}

ZRLogic::~ZRLogic() {
    delete m_pImpl;  // un-initialises what UnInit left behind
    m_pImpl = nullptr;
    vtl::DBaseLib::Uninit();
}

ZRLogic& ZRLogic::operator=(const ZRLogic& other) = default;

const ZRLogic* ZRLogic::Instance() {
    return m_pInstans;
}

int ZRLogic::UnInstance() {
    if (m_pInstans) {
        delete m_pInstans;
        m_pInstans = nullptr;
    }
    return 0;
}

int ZRLogic::Init(LogicParam_t param) const {
    return m_pImpl->Init(param);
}

int ZRLogic::UnInit() const {
    // A media module loading in its thread ends first: the program ends soon after.
    MediaModule::Process().WaitForLoad();
    return m_pImpl->UnInit();
}

const IZRLogic* ZRLogic::GetLogicMdl(int iModuleId) const {
    return m_pImpl->GetLogicMdl(iModuleId);
}

void ZRLogic::SetCurUserDataDir(const std::string& strDir) const {
    m_pImpl->SetCurUserDataDir(strDir);
}

void ZRLogic::SetCurCorpId(const std::string& strCorpId, const std::string& strSdkParam,
                           const std::string& strPushParam) const {
    m_pImpl->SetCurCorpId(strCorpId, strSdkParam, strPushParam);
}

void ZRLogic::SetCurAppId(const std::string& strAppId) const {
    m_pImpl->SetCurAppId(strAppId);
}

void ZRLogic::PrepareMedia() const {
    MediaModule::Process().LoadInBackground();
}

}  // namespace ZRLogic
