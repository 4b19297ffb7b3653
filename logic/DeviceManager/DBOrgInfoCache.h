#pragma once
// Per organisation, the cache time of every department ("OrgInfoCache.db" in the user data
// folder): one row per department id with the department's alter time at the moment its
// rows were last written to the org-device cache. One table per organisation, named by
// CorpTableName.
//
// Threads: takes no lock. Used by the bus thread during an organisation change (while the
// loader and its cache writer are idle); the cache writer writes cache times through the
// org-device cache's own connection.
// Every value reaches SQL as a bound parameter.
#include <map>
#include <string>

#include "DeviceManager/SqliteCacheFile.h"

namespace ZRLogic {

class ZRLogicImpl;

class DBOrgInfoCache {
public:
    explicit DBOrgInfoCache(ZRLogicImpl* pImpl);
    ~DBOrgInfoCache();
    DBOrgInfoCache(const DBOrgInfoCache&) = delete;
    DBOrgInfoCache& operator=(const DBOrgInfoCache&) = delete;

    void SetCacheTime(std::string strCorpId, std::string strDeptId, std::string strCacheTime);
    // department id -> cache time; left empty when the organisation has no table yet.
    void GetCacheTimes(std::string strCorpId, std::map<std::string, std::string>* pMapTimes);
    void DropCorpTable(std::string strCorpId);

    // Shared with the org-device cache, which writes a department's rows and its cache time
    // in one transaction with this file attached. strTable is a quoted (and possibly
    // schema-qualified) table name.
    static std::string CreateTableSql(const std::string& strTable);
    // Inserts or updates the department's cache-time row. 0 on success, else the SQLite code.
    static int WriteCacheTime(SqliteCacheFile& db, const std::string& strTable, const std::string& strDeptId,
                              const std::string& strCacheTime);

private:
    void CreateTable(const std::string& strTable);

    SqliteCacheFile m_db;
};

}  // namespace ZRLogic
