#pragma once
// Per-device and per-channel settings and the last known channel JSON of every channel,
// in "DevInfoCache.db" in the user data folder: stream mode (RealCfg), playback sound
// (PlaybackCfg), login mode (DevCommon) and the channel JSON, Base64-encoded (ChnCommon).
// Rows are keyed by device serial (SN) and, for channel settings, channel number (CNO).
//
// Threads: any. The cache lock is held through each public operation (callers of the device
// manager's settings operations and the organisation loader).
// Every value reaches SQL as a bound parameter. A null serial is a no-op (getters return
// their starting values).
#include <memory>
#include <string>
#include <vector>

#include "DeviceManager/SqliteCacheFile.h"

namespace vtl {
class DMutex;
}

namespace ZRLogic {

class ZRLogicImpl;

class DBDevInfoCache {
public:
    explicit DBDevInfoCache(ZRLogicImpl* pImpl);
    ~DBDevInfoCache();
    DBDevInfoCache(const DBDevInfoCache&) = delete;
    DBDevInfoCache& operator=(const DBDevInfoCache&) = delete;

    void SetStreamMode(const char* szDeviceId, int iChannelId, int iMode);
    int GetStreamMode(const char* szDeviceId, int iChannelId);  // -1 when nothing can be read
    void SetPlaybackSound(const char* szDeviceId, int iChannelId, bool bOn);
    bool GetPlaybackSound(const char* szDeviceId, int iChannelId);
    // Any word other than "compatible" stores the safe mode.
    void SetLoginMode(const char* szDeviceId, const char* szMode, bool bVisible);
    // "safe" or "compatible"; outputs untouched when nothing can be read.
    void GetLoginMode(const char* szDeviceId, std::string* pMode, bool* pVisible);
    void SetChnlCache(const char* szDeviceId, int iChannelId, const std::string& strJson);
    // One channel JSON of a batch write.
    struct ChnlCacheItem {
        std::string strDeviceId;
        int iChannelId = -1;
        std::string strJson;
    };
    // Writes several channel JSONs in one transaction: all of them or none. 0 on success,
    // else the SQLite result code (-1: no file or no row).
    int SetChnlCaches(const std::vector<ChnlCacheItem>& vecItems);
    // The stored channel JSON; "" for a row whose JSON was never written; untouched when
    // nothing can be read.
    void GetChnlCache(const char* szDeviceId, int iChannelId, std::string* pJson);
    // GetChnlCache for each item (serial and number in, strJson out) in one transaction; false
    // when they cannot be read (the file locked, damaged or not there).
    bool GetChnlCaches(std::vector<ChnlCacheItem>& vecItems);

private:
    void ReadChnlCache(const std::string& strDeviceId, int iChannelId, std::string* pJson);
    int GetChnKeyID(const char* szTable, const std::string& strDeviceId, int iChannelId);
    // The row id of (serial, number) in the table, -1 when it has no row (none is made).
    int FindChnKeyID(const char* szTable, const std::string& strDeviceId, int iChannelId);
    int GetDevKeyID(const char* szTable, const std::string& strDeviceId);
    void CreateTables();
    void CreateTable(const char* szTable, bool bWithChannel);
    void AddColumnIfNotExist_Int(const std::string& strTable, const std::string& strColumn, int iDefault);
    void AddColumnIfNotExist_Str(const std::string& strTable, const std::string& strColumn,
                                 const std::string& strType);
    // Names of the table's columns; false when they cannot be read.
    bool GetColumnNames(const std::string& strTable, std::vector<std::string>* pNames);
    // Reads one int column of the row; false when no row was read.
    bool ReadIntById(const std::string& strSql, int iRowId, int* pValue);

    ZRLogicImpl* m_pImpl;
    std::unique_ptr<vtl::DMutex> m_pMutex;
    SqliteCacheFile m_db;
};

}  // namespace ZRLogic
