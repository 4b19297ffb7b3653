#pragma once
// Per organisation, which channels each department held and with which rights
// ("OrgDevCache.db" in the user data folder): one row per (department id, device serial,
// channel number) with the channel's rights text in that department. One table per
// organisation, named by CorpTableName.
//
// Threads: takes no lock. Used by the bus thread during an organisation change (while the
// loader and its cache writer are idle), by the loader thread when it rebuilds departments
// from the caches (a hand-over cancels the writer first, and nothing is written before every
// rebuild of it is done) and by the cache writer; never by two threads at once.
// Every value reaches SQL as a bound parameter.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DeviceManager/SqliteCacheFile.h"

namespace ZRLogic {

class ZRLogicImpl;

// One row of a department write.
struct DeptChannelAuth_t {
    std::string strDeviceId;  // device serial
    int iChannelId = -1;      // channel number
    std::string strAuth;      // rights text of the channel in the department
};

// One department of a batch write: its rows and its cache time.
struct DeptCacheWrite_t {
    std::string strDeptId;
    std::vector<DeptChannelAuth_t> vecRows;
    std::string strCacheTime;
};

class DBOrgDevCache {
public:
    explicit DBOrgDevCache(ZRLogicImpl* pImpl);
    ~DBOrgDevCache();
    DBOrgDevCache(const DBOrgDevCache&) = delete;
    DBOrgDevCache& operator=(const DBOrgDevCache&) = delete;

    // device serial -> (channel number -> rights text) of the department's rows; false when
    // they cannot be read (the file locked, damaged or not there, or the organisation's table
    // missing: made again, its rows are lost): the map may hold part.
    bool GetDeptDevices(std::string strCorpId, std::string strDeptId,
                        std::map<std::string, std::map<int, std::string>>* pMapDevices);
    // Removes the department's rows (a department write starts from none, so that channels
    // that left the department do not come back from the cache).
    void ClearDeptAuth(std::string strCorpId, std::string strDeptId);
    // Inserts the row or replaces its rights text.
    void SetDevAuth(std::string strCorpId, std::string strDeptId, std::string strDeviceId, int iChannelId,
                    std::string strAuth);
    // Replaces the department's rows by vecRows and stores its cache time in
    // "OrgInfoCache.db", both in one transaction over prepared statements: either all of it
    // is written or nothing changes. A (serial, channel number) listed twice keeps the later
    // rights text. 0 on success, else an SQLite result code (-1: no file).
    int SetDeptDevices(std::string strCorpId, std::string strDeptId,
                       const std::vector<DeptChannelAuth_t>& vecRows, std::string strCacheTime);
    // SetDeptDevices for several departments of one organisation in one transaction (a
    // large organisation writes thousands of departments; each commit across the two files
    // costs syncs). All departments are written or none.
    int SetDeptsDevices(const std::string& strCorpId, const std::vector<DeptCacheWrite_t>& vecDepts);
    void DropCorpTable(std::string strCorpId);

private:
    void CreateTable(const std::string& strCorpId);
    int WriteDept(const std::string& strCorpId, const std::string& strInfoTable,
                  const DeptCacheWrite_t& dept);
    bool AttachInfoFile();
    // Whether the organisation's table is in the file.
    bool HasTable(const std::string& strCorpId);
    // After the file was made again: every cache time of OrgInfoCache.db goes, so that no
    // department is taken for cached while its rows are lost.
    void ForgetCacheTimes();

    SqliteCacheFile m_db;
    bool m_bInfoAttached = false;
    // Organisation tables known to exist in this file (only this object drops them).
    std::set<std::string> m_setCreated;
};

}  // namespace ZRLogic
