#pragma once
// The exported entry of the logic library: the singleton ZRLogic::ZRLogic. It holds only
// a pointer to the implementation object. Created when the library is loaded, deleted by
// UnInstance. Threads: the client's main thread (GetLogicMdl: any thread).
#include <string>

#include "ZRLogicExport.h"
#include "ZRLogicTypes.h"

namespace ZRLogic {

class IZRLogic;
class ZRLogicImpl;

class ZRLOGIC_API ZRLogic {
public:
    // The singleton, or null after UnInstance.
    static const ZRLogic* Instance();
    // Deletes the singleton if there is one; 0.
    static int UnInstance();

    // Copies the parameters, starts the bus and sets the media SDK and library logs; 0.
    int Init(LogicParam_t param) const;
    // Waits for a media module load in progress; stops the bus; removes, un-initialises and
    // releases the managers; 0.
    int UnInit() const;
    // The manager of module 1 user, 2 device, 3 record, 4 alarm, 5 push, 6 video player or
    // 7 monitor, created on first use; null for any other id. Convert it to the manager's
    // interface.
    const IZRLogic* GetLogicMdl(int iModuleId) const;
    void SetCurUserDataDir(const std::string& strDir) const;
    void SetCurCorpId(const std::string& strCorpId, const std::string& strSdkParam,
                      const std::string& strPushParam) const;
    void SetCurAppId(const std::string& strAppId) const;
    // Starts loading the media module (the media SDK with FFmpeg, PulseAudio and their codecs)
    // in a thread of its own, unless it is loaded or loading, and returns at once. The program
    // calls it when its main window is on the screen, so that the first play finds the module
    // loaded; a media call before the load ends waits for that same load.
    void PrepareMedia() const;

    // Member-wise copy: copies the implementation pointer.
    ZRLogic& operator=(const ZRLogic& other);

protected:
    ZRLogic();
    ~ZRLogic();

private:
    ZRLogicImpl* m_pImpl;
    static ZRLogic* m_pInstans;
};

}  // namespace ZRLogic
