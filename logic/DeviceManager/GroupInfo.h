#pragma once
// One department of the current organisation. A plain value record: the declared order and
// types of the fields are part of the exported interface. Any thread.
#include <cstdint>
#include <string>

namespace ZRLogic {

struct GroupInfo_t {
    int64_t iUniqueID = -1;            // unique id in the organisation tree; -1 = none
    std::string strCorpId;             // corp id
    std::string strDeptId;             // the cloud's department id ("deptId")
    std::string strDeptName;           // "deptName"
    std::string strDeptPath;           // "deptPath"
    std::string strAlterTime;          // cloud's last change time, decimal text ("alterTime")
    std::string strCacheTime;          // time of the local cache, decimal text; "" = no cache entry
    bool bUseCache = false;            // channels are rebuilt from the caches instead of fetched
    bool bAllLoaded = false;           // every page of the department's channels has been loaded
    std::string strNextCursor = "-1";  // cursor of the next channel page; "-1" before the first
};

}  // namespace ZRLogic
