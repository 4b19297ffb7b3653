#pragma once
// FixtureModel: the demo data devcloud serves (accounts, organisations, departments, devices,
// channels, server settings), read from a JSON fixture and optionally grown by the generator.
// Built once at start, then only read: any thread may read it without a lock.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <vtl/Json.h>

#include "UserDataApis.h"

namespace devcloud {

struct FixtureAccount {
    std::string account;     // sign-in name
    std::string signingKey;  // the key the client derives from the password; never the password
    std::string userId;
    std::string nickname;
    std::string uuid;
    std::string avatarUrl;
    std::vector<std::string> corpIds;
};

struct FixtureMiniApp {
    std::string appId, appName, appDesc, appIcon, appText5, appText6, appStatus;
};

struct FixtureCorp {
    std::string corpId, corpName, corpIcon, sdkParam, pushParam;
    std::vector<FixtureMiniApp> miniApps;
};

struct FixtureDept {
    std::string corpId, deptId, parentId, deptName, deptPath, alterTime;
};

struct FixtureDevice {
    std::string corpId, deviceId, deviceName, catalog, deviceAbility;
    std::string encryptMode;  // "default" or "custom"
    std::string status;       // "online" or "offline"
};

struct FixtureChannel {
    std::string id;  // the channel entry's id (also the paging cursor)
    std::string deviceId;
    int channelId = 0;
    std::string channelName, channelAbility, status, lastOffLineTime;
    std::string deptId;
    std::string rights;  // comma-separated right names
    // Denser channels: cloud records per day (0: the usual 48; else up to 72, dividing a day)
    // and device records per day (0: the usual 24; else up to 72, dividing a day).
    int cloudRecordsPerDay = 0;
    int deviceRecordsPerDay = 0;
    // A dense alarm channel: this many alarms on every day (0: about two of three records
    // have one; else 1 to 86400, evenly spread from midnight).
    int alarmsPerDay = 0;
};

// Whether a channel's media asks for its device's password: a device or channel ability
// holding "TCM".
bool NeedsDevicePassword(const FixtureDevice& device, const FixtureChannel& channel);

// Whether a channel's media is protected by a secret made from the device password (its
// password itself, or the stream key of an encrypt mode "custom" device): its cloud records
// and their pictures are encrypted.
bool MediaIsProtected(const FixtureDevice& device, const FixtureChannel& channel);

struct FixtureServerEntry {
    std::string key, host;  // host "" means devcloud's own host
    int port = 0;           // 0 means devcloud's own HTTP port
};

struct FixtureVersion {
    std::string version, detail, url;
    bool force = false;
};

class FixtureModel {
public:
    // Reads the fixture object; on failure returns false with a message in *error.
    // Passwords are turned into signing keys at once and not kept.
    bool LoadJson(const vtl::Json::Value& root, std::string* error);
    bool LoadFile(const std::string& path, std::string* error);

    // Adds generated departments, devices and channels (see OrgGenerator).
    void Append(const FixtureModel& other);

    const FixtureAccount* FindAccount(const std::string& account) const;
    const FixtureCorp* FindCorp(const std::string& corpId) const;
    // Makes the server configuration entry `key` (e.g. "open", "pns") name host:port, adding
    // it when the fixture has none; an empty host or port 0 names devcloud's own.
    void PointServerEntry(const std::string& key, const std::string& host, int port);
    // True when the account exists and corpId is one of its corps.
    bool AccountHasCorp(const std::string& account, const std::string& corpId) const;

    std::vector<FixtureAccount> accounts;
    std::vector<FixtureCorp> corps;
    std::vector<FixtureDept> depts;
    std::vector<FixtureDevice> devices;
    std::vector<FixtureChannel> channels;
    std::vector<FixtureServerEntry> serverConfig;
    FixtureVersion latestVersion;
    UserDataFixture userData;  // banners and pass-through answers
    std::string demoAccount;   // account named as the demo account
};

// The signing key of an account: lower-case hexadecimal MD5 digest of the password bytes.
std::string PasswordSigningKey(const std::string& password);

}  // namespace devcloud
