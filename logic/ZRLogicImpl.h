#pragma once
// The implementation object behind the exported ZRLogic singleton: the message bus, the
// library-wide sequence counter, the managers by module id and the current values
// (folders, corp, app, REST client handles) that the managers read. Not exported.
//
// Threads:
//  - Init, UnInit, the setters: the client's main thread.
//  - GetLogicMdl: any thread (creation is serialised by the creation mutex, which is never
//    held while managers are un-initialised or destroyed).
//  - Every getter, NextSeq, GetHandlerId, Get/SetRestClient, PostToModule: any thread;
//    the stored strings and the handler-id table have their own small lock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "ZRLogicModule.h"
#include "ZRLogicTypes.h"
#include "vtl/DAtomic.h"
#include "vtl/DMsgBus.h"
#include "vtl/DMsgHandler.h"
#include "vtl/DMutex.h"
#include "vtl/DRef.h"

namespace ZRLogic {

class IZRLogic;
struct ChannelInfo_t;
class ZRLogicMsg;

// A client handle of the REST client library (the same type as its own); 0 = no client.
using RestClientHandle = unsigned long long;

class ZRLogicImpl {
public:
    static constexpr int kRestClientSlots = 4;
    static constexpr unsigned kNoHandler = vtl::DMsgHandler::kNoId;

    // One manager as the library holds it: the owning reference to its bus-handler part
    // and its interface (the same object).
    struct ManagerRef {
        vtl::DRef<vtl::DMsgHandler> refHandler;
        IZRLogic* pLogic = nullptr;
    };
    template <class M>
    static ManagerRef MakeManagerRef(M* pManager) {
        ManagerRef ref;
        ref.refHandler = vtl::DRef<vtl::DMsgHandler>(pManager);
        ref.pLogic = pManager;
        return ref;
    }
    // Makes the (not yet registered, not initialised) manager of a module id 1..7.
    using ManagerFactory = std::function<ManagerRef(ZRLogicImpl* pImpl, int iModuleId)>;

    // The default factory makes the seven managers of the library; tests may pass their own.
    explicit ZRLogicImpl(ManagerFactory factory = ManagerFactory());
    // Un-initialises and releases every manager first, then the bus.
    ~ZRLogicImpl();
    ZRLogicImpl(const ZRLogicImpl&) = delete;
    ZRLogicImpl& operator=(const ZRLogicImpl&) = delete;

    // Copies the parameters, starts the bus, sets the media SDK log and the library log level. 0.
    int Init(const LogicParam_t& param);
    // Stops the bus; removes, un-initialises and releases the managers 7 down to 1. 0.
    int UnInit();
    // The manager of a module 1..7, created, registered and initialised on first use;
    // null for any other id (and while UnInit is removing the managers).
    IZRLogic* GetLogicMdl(int iModuleId);
    // Any thread: a copy of a channel record from the device manager (the record, alarm and
    // video managers read channels this way). False when the channel or the manager is absent.
    bool ReadChannelInfo(int64_t iChnlUID, ChannelInfo_t* pInfo);

    void SetCurUserDataDir(const std::string& strDir);
    void SetCurCorpId(const std::string& strCorpId, const std::string& strSdkParam,
                      const std::string& strPushParam);
    void SetCurAppId(const std::string& strAppId);

    vtl::DMsgBus* GetMsgBus() const { return m_pMsgBus; }
    // The next value of the library-wide sequence counter (atomic).
    int NextSeq();
    // The bus handler id registered for a module, or -1 (all bits set) when none.
    unsigned GetHandlerId(int iModuleId) const;
    // Internal-event road: posts an event to the manager of a module. The message is
    // dropped (-1) when that module has no handler; otherwise source id, destination id,
    // kind 2, the next sequence number and result 0 are set and it is posted (that sequence
    // number is returned).
    int PostToModule(int iModuleId, const vtl::DRef<ZRLogicMsg>& refMsg, unsigned uSrcId);

    RestClientHandle GetRestClient(int iSlot) const;  // 0 for a slot outside 0..3
    void SetRestClient(RestClientHandle hClient, int iSlot);

    // Any thread: true from the start of UnInit until it returns, so that work on the bus that
    // may be cut short (the pass-through requests of embedded pages) ends before the bus stops.
    bool IsEnding() const { return m_bEnding.load(std::memory_order_acquire); }

    bool IsNative() const { return m_bNative.load(std::memory_order_acquire); }
    bool IsTestVersion() const { return m_bTestVersion.load(std::memory_order_acquire); }
    int GetTimeZone() const { return m_iTimeZone.load(std::memory_order_acquire); }
    std::string GetPublicDir() const;
    std::string GetCurUserDataDir() const;
    std::string GetCurCorpId() const;
    std::string GetCurCorpSdkParam() const;
    std::string GetCurCorpPushParam() const;
    std::string GetCurAppId() const;

private:
    static ManagerRef CreateDefaultManager(ZRLogicImpl* pImpl, int iModuleId);
    static bool IsModuleId(int iModuleId) { return iModuleId >= MODULE_FIRST && iModuleId <= MODULE_LAST; }

    vtl::DMsgBus* m_pMsgBus = nullptr;  // owned
    vtl::DAtomic* m_pSeq = nullptr;     // owned
    vtl::DMutex* m_pMutex = nullptr;    // owned; guards creation and removal of managers
    ManagerFactory m_factory;

    // Guarded by m_pMutex. Index = module id (0 unused).
    ManagerRef m_refManager[MODULE_LAST + 1];
    bool m_bRemoving = false;  // UnInit is un-initialising the managers it took out
    std::atomic<bool> m_bEnding{false};  // UnInit runs
    // Published only after registration and Init returned (release); read without a lock (acquire).
    std::atomic<IZRLogic*> m_apPublished[MODULE_LAST + 1];

    // Guarded by m_dataMutex: the handler-id table and the stored strings.
    mutable std::mutex m_dataMutex;
    std::map<int, unsigned> m_mapHandlerId;
    std::string m_strPublicDir;
    std::string m_strUserDataDir;
    std::string m_strCorpId;
    std::string m_strCorpSdkParam;
    std::string m_strCorpPushParam;
    std::string m_strAppId;

    std::atomic<bool> m_bNative{false};
    std::atomic<bool> m_bTestVersion{false};
    std::atomic<int> m_iTimeZone{0};
    std::atomic<RestClientHandle> m_hRestClient[kRestClientSlots];
};

}  // namespace ZRLogic
