/*
 * Queues channel pages and finished departments from the loader and writes them to two caches on
 * its own thread. The Put methods only append under m_mtx and wake the thread; heartbeat then
 * takes one batch, channels before departments, and passes it to WriteChannels or
 * WriteDepartments. A failed channel batch marks its departments in m_setFailedDepts, which
 * WriteDepartments consults to leave them out. Cancel raises the generation, so a batch taken
 * earlier can tell that it is outdated.
 */
#include "DeviceManager/OrganizationCacheWriter.h"

#include <utility>

#include "DeviceManager/DBDevInfoCache.h"
#include "vtl/DPrintLog.h"

namespace ZRLogic {

OrganizationCacheWriter::OrganizationCacheWriter(DBOrgDevCache* pOrgDevCache, DBDevInfoCache* pDevInfoCache)
    : m_pOrgDevCache(pOrgDevCache), m_pDevInfoCache(pDevInfoCache) {
    // The thread starts in the body, after both cache pointers are set, because heartbeat uses
    // them.
    SetThreadName("OrgCacheWriter");
    Start();
}

OrganizationCacheWriter::~OrganizationCacheWriter() {
    // Stopped here, while the queues and mutexes that heartbeat uses still exist.
    Stop();
}

void OrganizationCacheWriter::PutChannels(std::vector<ChannelCacheWrite_t> vecChannels) {
    // The loader also hands over pages without channels; queued, one would cost a batch and hold
    // departments back.
    if (vecChannels.empty()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_queChannels.push_back(std::move(vecChannels));
    }
    Wake();
}

void OrganizationCacheWriter::PutDepartment(const std::string& strCorpId, int64_t iGroupUID,
                                            DeptCacheWrite_t dept) {
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        DeptItem item;
        item.strCorpId = strCorpId;
        item.iGroupUID = iGroupUID;
        item.dept = std::move(dept);
        m_queDepts.push_back(std::move(item));
    }
    Wake();
}

void OrganizationCacheWriter::Cancel() {
    {
        // Released before m_mtxWrite is taken: the writer locks m_mtx while holding m_mtxWrite, so
        // waiting with m_mtx held would deadlock.
        std::lock_guard<std::mutex> lock(m_mtx);
        ++m_uGeneration;
        m_queChannels.clear();
        m_queDepts.clear();
        m_setFailedDepts.clear();
    }
    // A batch being written ends (committed whole or rolled back) before this returns.
    std::lock_guard<std::mutex> write(m_mtxWrite);
}

bool OrganizationCacheWriter::IsIdle() {
    std::lock_guard<std::mutex> lock(m_mtx);
    return !m_bWriting && m_queChannels.empty() && m_queDepts.empty();
}

bool OrganizationCacheWriter::heartbeat() {
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        if (m_queChannels.empty() && m_queDepts.empty()) {
            return false;
        }
    }
    // Runs with neither mutex held, so the queues may change meanwhile and are looked at again
    // below.
    if (m_beforeBatch) {
        m_beforeBatch();
    }
    std::lock_guard<std::mutex> write(m_mtxWrite);
    std::vector<Page> vecChannels;
    size_t iChannels = 0;
    std::vector<DeptItem> vecDepts;
    uint64_t uGeneration = 0;
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        uGeneration = m_uGeneration;
        if (!m_queChannels.empty()) {
            // Channels first: a department waits until every channel handed over before it
            // has been written.
            // Whole pages, up to about kChannelBatch channels.
            while (!m_queChannels.empty() && iChannels < kChannelBatch) {
                // The bound is tested before a page is added, so the last one may exceed it: at
                // 490 channels a page of 20 still goes in, making 510.
                iChannels += m_queChannels.front().size();
                vecChannels.push_back(std::move(m_queChannels.front()));
                m_queChannels.pop_front();
            }
        } else {
            // One organisation per transaction (a hand-over holds only one).
            while (!m_queDepts.empty() && vecDepts.size() < kDeptBatch &&
                   (vecDepts.empty() || m_queDepts.front().strCorpId == vecDepts.front().strCorpId)) {
                vecDepts.push_back(std::move(m_queDepts.front()));
                m_queDepts.pop_front();
            }
        }
        // Set under the same lock that emptied the queues, so IsIdle sees no gap. It stays false
        // when a Cancel cleared them after the first look.
        m_bWriting = !vecChannels.empty() || !vecDepts.empty();
    }
    if (!vecChannels.empty()) {
        WriteChannels(vecChannels, uGeneration);
    } else if (!vecDepts.empty()) {
        WriteDepartments(vecDepts, uGeneration);
    }
    std::lock_guard<std::mutex> lock(m_mtx);
    m_bWriting = false;
    return true;
}

void OrganizationCacheWriter::WriteChannels(const std::vector<Page>& vecBatch, uint64_t uGeneration) {
    std::vector<DBDevInfoCache::ChnlCacheItem> vecItems;
    for (const Page& page : vecBatch) {
        for (const ChannelCacheWrite_t& channel : page) {
            DBDevInfoCache::ChnlCacheItem item;
            item.strDeviceId = channel.info.strDeviceId;
            item.iChannelId = channel.info.iChannelId;
            item.strJson = channel.info.ToJson();
            vecItems.push_back(std::move(item));
        }
    }
    const int iRet = m_pDevInfoCache->SetChnlCaches(vecItems);
    if (iRet == 0) {
        return;
    }
    VTL_LOG("ZRLogic::OrganizationCacheWriter::WriteChannels", 6,
            "%d channel JSONs not written (ret[%d]); their departments stay out of the caches",
            static_cast<int>(vecItems.size()), iRet);
    std::lock_guard<std::mutex> lock(m_mtx);
    if (uGeneration != m_uGeneration) {
        return;  // cancelled meanwhile: those departments are not written anyway
    }
    // The batch failed as a whole, so each department with a channel in it is marked; pages of
    // departments 7 and 9 mark both. Marks last until Cancel.
    for (const Page& page : vecBatch) {
        for (const ChannelCacheWrite_t& channel : page) {
            m_setFailedDepts.insert(channel.iGroupUID);
        }
    }
}

void OrganizationCacheWriter::WriteDepartments(std::vector<DeptItem>& vecBatch, uint64_t uGeneration) {
    std::vector<DeptCacheWrite_t> vecDepts;
    vecDepts.reserve(vecBatch.size());
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        // A Cancel arriving after this check waits on m_mtxWrite, held by heartbeat, until the
        // write has ended.
        if (uGeneration != m_uGeneration) {
            return;
        }
        for (DeptItem& item : vecBatch) {
            if (m_setFailedDepts.count(item.iGroupUID) != 0) {
                VTL_LOG("ZRLogic::OrganizationCacheWriter::WriteDepartments", 6,
                        "department %s not written: a channel JSON of it was not", item.dept.strDeptId.c_str());
                continue;
            }
            // Only dept is moved out; strCorpId stays in the batch for the call below.
            vecDepts.push_back(std::move(item.dept));
        }
    }
    const int iRet = m_pOrgDevCache->SetDeptsDevices(vecBatch.front().strCorpId, vecDepts);
    if (iRet != 0) {
        VTL_LOG("ZRLogic::OrganizationCacheWriter::WriteDepartments", 6,
                "%d departments not written (ret[%d])", static_cast<int>(vecDepts.size()), iRet);
    }
}

}  // namespace ZRLogic
