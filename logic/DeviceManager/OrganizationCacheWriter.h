#pragma once
// The organisation loader's cache writer, thread "OrgCacheWriter": writes what the loader's
// pages brought into the caches while the paging goes on, in batches of one transaction each
// (statements prepared once and reused):
//  - channel JSONs into the device settings cache, whole pages up to about kChannelBatch a
//    transaction;
//  - departments (their rows into the org-device cache, their cache time into the org-info
//    cache), up to kDeptBatch a transaction, each only once every channel handed over before
//    it has been written. A department one of whose channels was in a batch that failed is
//    not written: its old rows and cache time stay, and the next organisation change asks
//    the cloud for it again.
// Nothing is half written: a batch is one transaction, and a department's rows are written
// only with its channels' JSONs already in place.
//
// Threads: PutChannels, PutDepartment and Cancel come from the loader, under the loader
// lock; IsIdle from any thread; the writer thread runs the rest. The writer takes neither the
// loader's lock nor the tree's. Lock order: the loader lock, then this writer's write lock,
// then the caches' locks.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/DBOrgDevCache.h"
#include "vtl/DThread.h"

namespace ZRLogic {

class DBDevInfoCache;

// One channel of a page, for the device settings cache.
struct ChannelCacheWrite_t {
    int64_t iGroupUID = -1;  // the department whose page brought it
    ChannelInfo_t info;      // as loaded
};

class OrganizationCacheWriter : public vtl::DThread {
public:
    static constexpr size_t kChannelBatch = 500;  // channel JSONs per transaction (the cache lock is held meanwhile)
    static constexpr size_t kDeptBatch = 100;      // departments per transaction

    // Starts the thread at once. Both caches are borrowed and must outlive the writer.
    OrganizationCacheWriter(DBOrgDevCache* pOrgDevCache, DBDevInfoCache* pDevInfoCache);
    ~OrganizationCacheWriter() override;  // stops and joins; what is still queued is not written

    // Loader: the channels of one page, in page order.
    void PutChannels(std::vector<ChannelCacheWrite_t> vecChannels);
    // Loader: a department whose last page came, after its channels.
    void PutDepartment(const std::string& strCorpId, int64_t iGroupUID, DeptCacheWrite_t dept);
    // Loader: drops everything queued and waits for a batch being written; once it returns,
    // nothing handed over before is written any more. The record of failed departments starts
    // anew.
    void Cancel();
    // Any thread: true when nothing is queued or being written.
    bool IsIdle();
    // Tests, before the first Put: called on the writer thread whenever it is about to take a
    // batch.
    void SetBeforeBatchHook(std::function<void()> hook) { m_beforeBatch = std::move(hook); }

protected:
    bool heartbeat() override;

private:
    struct DeptItem {
        std::string strCorpId;
        int64_t iGroupUID = -1;
        DeptCacheWrite_t dept;
    };
    using Page = std::vector<ChannelCacheWrite_t>;
    void WriteChannels(const std::vector<Page>& vecBatch, uint64_t uGeneration);
    void WriteDepartments(std::vector<DeptItem>& vecBatch, uint64_t uGeneration);

    DBOrgDevCache* m_pOrgDevCache;
    DBDevInfoCache* m_pDevInfoCache;
    std::function<void()> m_beforeBatch;

    // Held by the writer thread from taking a batch until it is written; Cancel waits for it.
    std::mutex m_mtxWrite;
    std::mutex m_mtx;  // guards every field below
    uint64_t m_uGeneration = 0;  // changes with every Cancel
    std::deque<Page> m_queChannels;  // pages, each whole
    std::deque<DeptItem> m_queDepts;
    bool m_bWriting = false;
    std::set<int64_t> m_setFailedDepts;  // departments with a channel in a failed batch
};

}  // namespace ZRLogic
