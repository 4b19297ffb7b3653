#pragma once
// The device manager's loader thread "OrgLoader": fills the organisation tree with the
// channels of every department, one bounded step per heartbeat:
//  1. up to four departments whose cached copies are current are rebuilt from the caches
//     (their rows and JSONs read on the loader thread, the JSONs parsed by the page workers
//     beside it, the channels added in queue and row order); when a department's rows or
//     JSONs cannot be read (a cache locked by another process, damaged, or made again), it
//     and every department still waiting for the caches join the cloud queue instead;
//  2-4. one page (20 channels) of each of up to four departments is fetched from the cloud
//     at once (the calls overlap on the loader thread and the page workers, a small pool of
//     long-lived threads; the pages are taken in queue order), from the priority and normal
//     queues, or from the retry queue when both are empty;
//  5. the online state of up to 100 channels rebuilt from the caches is refreshed.
// What a page brings goes to the cache writer (OrganizationCacheWriter) as it is taken: its
// channels' JSONs, and a department whose last page came with its rows and cache time; the
// writer writes them on its own thread while the paging goes on.
// It posts 1081 (channel added) and the internal event 1131 (channel status) to the device
// manager's bus handler.
//
// Threads: the loader thread runs heartbeat and everything below it. SetDbTask,
// SetRestTask, SetPriority and ClearTasks come from the device manager (bus thread, or the
// thread that un-initialises the manager). The loader lock guards the queues; it is never
// held across a cloud call: a step takes what it needs under the lock, calls the cloud
// without it and, back under the lock, writes only when the task generation is unchanged
// (no organisation change, no new hand-over meanwhile). Every hand-over and clear also
// cancels the cache writer's work, waiting for a batch it is writing. The loader lock is
// always taken before the tree's, the cache writer's and the device settings cache's locks.
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <tamrix/tamrix.h>

#include "DeviceManager/DBOrgDevCache.h"
#include "PageBounds.h"
#include "vtl/DMsgBus.h"
#include "vtl/DMutex.h"
#include "vtl/DThread.h"
#include "vtl/DWorkerPool.h"

namespace ZRLogic {

class ZRLogicImpl;
class OrganizationManager;
class DBOrgInfoCache;
class DBDevInfoCache;
class OrganizationCacheWriter;

struct ChnlStatusTask_t {
    std::string strDeviceId;  // device serial
    int iChannelId = -1;      // channel number
    int64_t iChnlUID = -1;    // channel unique id in the tree
};

class OrganizationLoader : public vtl::DThread {
public:
    static constexpr int kPageSize = 20;
    static constexpr size_t kPagesInFlight = 4;  // departments whose pages one step fetches at once
    static constexpr size_t kCachedDepartmentsPerStep = 4;  // departments one step rebuilds from the caches
    static constexpr size_t kStatusBatch = 100;
    static constexpr int kMaxRetries = 3;

    // Starts the thread at once. Every pointer is borrowed and must outlive the loader.
    OrganizationLoader(ZRLogicImpl* pImpl, OrganizationManager* pOrgManager, DBOrgDevCache* pOrgDevCache,
                       DBOrgInfoCache* pOrgInfoCache, DBDevInfoCache* pDevInfoCache);
    ~OrganizationLoader() override;  // stops and joins the thread, the page workers and the cache writer

    // Bus thread: hands over the departments of an organisation change, those rebuilt from the
    // caches first. SetDbTask starts the hand-over: every queue of the previous one is
    // emptied and a call of it in flight is dropped when it returns. SetRestTask completes it
    // (for another corp id than SetDbTask's it starts a new hand-over too).
    void SetDbTask(const std::string& strCorpId, const std::list<int64_t>& lstGroupUID);
    void SetRestTask(const std::string& strCorpId, const std::list<int64_t>& lstGroupUID);
    // Bus thread: moves a department waiting in the normal queue to the priority queue. 0.
    int SetPriority(int64_t iGroupUID);
    // Empties every queue and set, the corp id and the retry counters.
    void ClearTasks();

    // Any thread: true when no queue or set holds work and the cache writer is idle (for
    // tests and benchmarks).
    bool IsIdle();
    // Before the first task (tests): pages of one department after which its paging ends
    // even when every page brings a new cursor (PageBounds::kMaxPagesPerDepartment).
    void SetMaxPagesPerDepartment(int iPages) { m_iMaxPagesPerDepartment = iPages; }

protected:
    // One step; true when there was work (the thread goes on at once), false when idle.
    bool heartbeat() override;

private:
    void DoTaskFromDb(std::list<int64_t>& lstTask);  // under the loader lock
    // Under the loader lock: a department the caches cannot give goes to the cloud queue, and
    // with it the departments still waiting for the caches (moved out of lstTask).
    void AskCloudInstead(int64_t iGroupUID, std::list<int64_t>& lstTask);
    struct PageCall;
    // One page of each of the step's departments (StepDepartments), fetched at once. Takes the
    // loader lock, releases it for the cloud calls and takes it again.
    void DoTask();
    // Under the loader lock: the departments of one cloud step, in queue order, each once.
    std::vector<int64_t> StepDepartments();
    // Under the loader lock: one page's answer into the tree, the queues and the cache writer.
    void ApplyPage(PageCall& call, const std::string& strCorpId);
    // Under the loader lock: the department's paging is over (ended, dropped or gone).
    void EndDepartment(int64_t iGroupUID);
    std::list<int64_t>* FirstRestQueue();  // under the loader lock; null when all are empty
    void ClearTasksLocked();               // ClearTasks under the loader lock
    void DoStatusTask();                   // takes and releases the loader lock
    // Removes the first occurrence of a department from the cloud queues.
    void EraseRestTask(int64_t iGroupUID);
    // Appends one device serial to the device list of a channel-status request; false when
    // the text could not be added.
    static bool AddDeviceIdToStatusListRequest(tamrix_smbDevice_DeviceChannelStatusListRequest* pRequest,
                                               const std::string& strDeviceId);
    // Both post to the device manager's handler (nothing without a bus or that handler).
    void PostChannelAdd(int64_t iGroupUID, int64_t iChnlUID);
    void PostChannelStatus(const char* szDeviceId, int iChannelId, bool bOnline);

    ZRLogicImpl* m_pImpl;
    vtl::DMsgBus* m_pMsgBus;  // the library's bus (not owned); null without an implementation object
    OrganizationManager* m_pOrgManager;
    DBOrgDevCache* m_pOrgDevCache;
    DBOrgInfoCache* m_pOrgInfoCache;
    DBDevInfoCache* m_pDevInfoCache;

    std::atomic<int> m_iMaxPagesPerDepartment{PageBounds::kMaxPagesPerDepartment};
    vtl::DMutex m_mtxTask;         // the loader lock; guards every field below
    uint64_t m_uGeneration = 0;    // changes with every hand-over and clear
    bool m_bCallInFlight = false;  // a step is waiting for the cloud
    std::string m_strCorpId;
    std::list<int64_t> m_lstDbTask;
    std::list<int64_t> m_lstPriorityTask;
    std::list<int64_t> m_lstNormalTask;
    std::list<int64_t> m_lstRetryTask;
    std::map<int64_t, int> m_mapRestRetryCount;                // department -> consecutive failed page calls
    std::map<int64_t, std::set<std::string>> m_mapSeenCursor;  // department -> cursors received
    std::map<int64_t, std::vector<DeptChannelAuth_t>> m_mapDeptRows;  // department -> rows of its pages so far
    std::list<ChnlStatusTask_t> m_lstStatusTask;
    int m_iStatusRetryCount = 0;

    std::unique_ptr<OrganizationCacheWriter> m_pCacheWriter;
    // The step's other page calls, and the parsing of the cached JSONs beside the loader thread.
    vtl::DWorkerPool m_pagePool{kPagesInFlight - 1, "OrgPage"};
};

}  // namespace ZRLogic
