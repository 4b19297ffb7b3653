/*
 * Turns a JSON fixture into the model's lists, checking it on the way, and answers lookups by
 * walking those lists. LoadFile parses the text and hands the root to LoadJson, which reads one
 * section after another through small typed readers; a reader writes the plain message and
 * LoadJson puts the section's name in front. The first bad entry ends the load, and what was read
 * before it stays in the model, so the model is to be used only after a load that returned true.
 * Append and PointServerEntry change the lists later and belong before any concurrent reading.
 */
#include "FixtureModel.h"

#include <ZRSecurity.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "AlarmGenerator.h"
#include "RecordGenerator.h"
#include "vtl/JsonText.h"

namespace devcloud {

namespace {

// Reads an optional string member; a present member of another type is an error.
bool Text(const vtl::Json::Value& obj, const char* key, std::string* out, std::string* error,
          bool required = false) {
    // A missing member and an explicit null look the same here: both leave *out untouched, or fail
    // when required. Required asks for presence only, so an empty string passes.
    const vtl::Json::Value& v = obj[key];
    if (v.isNull()) {
        if (required) {
            *error = std::string("missing \"") + key + "\"";
            return false;
        }
        return true;
    }
    if (!v.isString()) {
        *error = std::string("\"") + key + "\" must be a string";
        return false;
    }
    *out = v.asString();
    return true;
}

// Follows Text's rule for absent members, so a channel without "channelId" keeps the 0 it was
// constructed with.
bool Int(const vtl::Json::Value& obj, const char* key, int* out, std::string* error) {
    const vtl::Json::Value& v = obj[key];
    if (v.isNull()) {
        return true;
    }
    if (!v.isInt()) {
        *error = std::string("\"") + key + "\" must be an integer";
        return false;
    }
    *out = v.asInt();
    return true;
}

// Has to come before Text and Int for an entry, since those look members up by name and that needs
// an object.
bool IsObject(const vtl::Json::Value& v, std::string* error) {
    if (!v.isObject()) {
        *error = "each entry must be an object";
        return false;
    }
    return true;
}

// An absent list is accepted; the loop over it in LoadJson then runs zero times.
bool Array(const vtl::Json::Value& root, const char* key, std::string* error) {
    const vtl::Json::Value& v = root[key];
    if (!v.isNull() && !v.isArray()) {
        *error = std::string("\"") + key + "\" must be an array";
        return false;
    }
    return true;
}

// Department paths are the names from the root down, joined by "/".
void BuildDeptPaths(std::vector<FixtureDept>* depts) {
    // The key joins corpId and deptId with a newline, so the same deptId in two corps stays apart.
    // If a pair is repeated, the later department is the one children find as their parent.
    std::map<std::string, size_t> byId;
    for (size_t i = 0; i < depts->size(); ++i) {
        byId[(*depts)[i].corpId + "\n" + (*depts)[i].deptId] = i;
    }
    for (FixtureDept& d : *depts) {
        // A path given in the fixture is kept as it stands. It is not used for the children
        // either: their paths are built from department names alone.
        if (!d.deptPath.empty()) {
            continue;
        }
        std::string path = d.deptName;
        std::string parent = d.parentId;
        size_t guard = 0;
        // Climbs towards the root, putting each parent's name in front: "Team" under "Sales" under
        // "HQ" grows to "Sales/Team", then "HQ/Sales/Team", and is stored as "/HQ/Sales/Team". The
        // guard allows at most as many steps as there are departments, so parents that form a ring
        // cannot loop forever. An unknown parent ends the climb, and the path starts at the last
        // department found.
        while (!parent.empty() && guard++ < depts->size()) {
            auto it = byId.find(d.corpId + "\n" + parent);
            if (it == byId.end()) {
                break;
            }
            const FixtureDept& p = (*depts)[it->second];
            path = p.deptName + "/" + path;
            parent = p.parentId;
        }
        d.deptPath = "/" + path;
    }
}

}  // namespace

std::string PasswordSigningKey(const std::string& password) {
    return ZRSecurity::Md5Digest(password.data(), static_cast<int>(password.size()));
}

bool FixtureModel::LoadFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open fixture " + path;
        return false;
    }
    // Comments are allowed in a fixture.
    vtl::Json::Value root;
    std::string errs;
    if (!vtl::JsonText::Read(in, &root, vtl::JsonReadOptions::Lenient(), &errs)) {
        *error = "fixture " + path + " is not valid JSON: " + errs;
        return false;
    }
    // The path goes in front of LoadJson's own message, giving for example: fixture demo.json:
    // corp: missing "corpId".
    if (!LoadJson(root, error)) {
        *error = "fixture " + path + ": " + *error;
        return false;
    }
    return true;
}

// This is a substring search, so "TCM" counts wherever it stands in the ability text. On the
// device it covers all of its channels; on a channel, that channel alone.
bool NeedsDevicePassword(const FixtureDevice& device, const FixtureChannel& channel) {
    return device.deviceAbility.find("TCM") != std::string::npos ||
           channel.channelAbility.find("TCM") != std::string::npos;
}

// Must stay in step with MediaAuthOf, which gives kNone exactly when this is false.
bool MediaIsProtected(const FixtureDevice& device, const FixtureChannel& channel) {
    return NeedsDevicePassword(device, channel) || device.encryptMode == "custom";
}

// Adds to the lists without emptying them first, so loading twice into one model joins both
// fixtures. The check for repeated account names covers a single call only.
bool FixtureModel::LoadJson(const vtl::Json::Value& root, std::string* error) {
    if (!root.isObject()) {
        *error = "the fixture must be a JSON object";
        return false;
    }
    for (const char* key : {"accounts", "corps", "departments", "devices", "channels", "serverConfig"}) {
        if (!Array(root, key, error)) {
            return false;
        }
    }
    std::set<std::string> names;
    for (const auto& a : root["accounts"]) {
        FixtureAccount acc;
        std::string password;
        // The chain stops at the first reader that fails, so *error holds that one message when
        // the section name is added. IsObject stands first to protect the readers after it.
        if (!IsObject(a, error) || !Text(a, "account", &acc.account, error, true) ||
            !Text(a, "password", &password, error, true) || !Text(a, "userId", &acc.userId, error) ||
            !Text(a, "nickname", &acc.nickname, error) || !Text(a, "uuid", &acc.uuid, error) ||
            !Text(a, "avatarUrl", &acc.avatarUrl, error)) {
            *error = "account: " + *error;
            return false;
        }
        // FindAccount stops at the first match, so a second account of the same name could never
        // be reached; it is refused instead.
        if (!names.insert(acc.account).second) {
            *error = "account \"" + acc.account + "\" appears twice";
            return false;
        }
        // Must come before the next line, which overwrites the password's characters with zeros;
        // the digest would otherwise be taken from those.
        acc.signingKey = PasswordSigningKey(password);
        password.assign(password.size(), '\0');
        for (const auto& c : a["corpIds"]) {
            // Unlike members read through Text, an entry of another type is passed over without an
            // error.
            if (c.isString()) {
                acc.corpIds.push_back(c.asString());
            }
        }
        // The uuid falls back to userId, then to the sign-in name: account "demo" with neither
        // gets uuid "demo".
        if (acc.uuid.empty()) {
            acc.uuid = acc.userId.empty() ? acc.account : acc.userId;
        }
        accounts.push_back(acc);
    }
    if (!Text(root, "demoAccount", &demoAccount, error)) {
        return false;
    }
    // Needs the accounts read already. A name given in the fixture is taken as it is, without
    // looking it up.
    if (demoAccount.empty() && !accounts.empty()) {
        demoAccount = accounts.front().account;
    }
    for (const auto& c : root["corps"]) {
        FixtureCorp corp;
        if (!IsObject(c, error) || !Text(c, "corpId", &corp.corpId, error, true) ||
            !Text(c, "corpName", &corp.corpName, error) || !Text(c, "corpIcon", &corp.corpIcon, error) ||
            !Text(c, "sdkParam", &corp.sdkParam, error) || !Text(c, "pushParam", &corp.pushParam, error)) {
            *error = "corp: " + *error;
            return false;
        }
        for (const auto& m : c["miniApps"]) {
            FixtureMiniApp app;
            if (!IsObject(m, error) || !Text(m, "appId", &app.appId, error) ||
                !Text(m, "appName", &app.appName, error) || !Text(m, "appDesc", &app.appDesc, error) ||
                !Text(m, "appIcon", &app.appIcon, error) || !Text(m, "appText5", &app.appText5, error) ||
                !Text(m, "appText6", &app.appText6, error) || !Text(m, "appStatus", &app.appStatus, error)) {
                *error = "mini app: " + *error;
                return false;
            }
            corp.miniApps.push_back(app);
        }
        corps.push_back(corp);
    }
    for (const auto& d : root["departments"]) {
        FixtureDept dept;
        if (!IsObject(d, error) || !Text(d, "corpId", &dept.corpId, error, true) ||
            !Text(d, "deptId", &dept.deptId, error, true) || !Text(d, "parentId", &dept.parentId, error) ||
            !Text(d, "deptName", &dept.deptName, error) || !Text(d, "deptPath", &dept.deptPath, error) ||
            !Text(d, "alterTime", &dept.alterTime, error)) {
            *error = "department: " + *error;
            return false;
        }
        depts.push_back(dept);
    }
    // Waits until all departments are read, because a child may be listed before its parent.
    // Append does not repeat this step, so appended departments keep the paths they came with.
    BuildDeptPaths(&depts);
    for (const auto& d : root["devices"]) {
        FixtureDevice dev;
        if (!IsObject(d, error) || !Text(d, "corpId", &dev.corpId, error, true) ||
            !Text(d, "deviceId", &dev.deviceId, error, true) ||
            !Text(d, "deviceName", &dev.deviceName, error) || !Text(d, "catalog", &dev.catalog, error) ||
            !Text(d, "deviceAbility", &dev.deviceAbility, error) ||
            !Text(d, "encryptMode", &dev.encryptMode, error) || !Text(d, "status", &dev.status, error)) {
            *error = "device: " + *error;
            return false;
        }
        // The texts of encryptMode and status are stored unchecked. Other code compares them
        // exactly: only "custom" selects the stream key and only "offline" means offline, so a
        // device without a status counts as online.
        devices.push_back(dev);
    }
    for (const auto& c : root["channels"]) {
        FixtureChannel ch;
        if (!IsObject(c, error) || !Text(c, "id", &ch.id, error, true) ||
            !Text(c, "deviceId", &ch.deviceId, error, true) || !Int(c, "channelId", &ch.channelId, error) ||
            !Text(c, "channelName", &ch.channelName, error) ||
            !Text(c, "channelAbility", &ch.channelAbility, error) || !Text(c, "status", &ch.status, error) ||
            !Text(c, "lastOffLineTime", &ch.lastOffLineTime, error) ||
            !Text(c, "deptId", &ch.deptId, error) || !Text(c, "rights", &ch.rights, error) ||
            !Int(c, "cloudRecordsPerDay", &ch.cloudRecordsPerDay, error) ||
            !Int(c, "deviceRecordsPerDay", &ch.deviceRecordsPerDay, error) ||
            !Int(c, "alarmsPerDay", &ch.alarmsPerDay, error)) {
            *error = "channel: " + *error;
            return false;
        }
        // Int has settled only the type; the range is checked here, before the channel is stored.
        // A channel without these members passes with its default 0.
        if (!RecordGenerator::ValidRecordsPerDay(ch.cloudRecordsPerDay) ||
            !RecordGenerator::ValidRecordsPerDay(ch.deviceRecordsPerDay)) {
            *error = "channel: records per day must be 0, or 1 to 72 dividing a day";
            return false;
        }
        if (!AlarmGenerator::ValidAlarmsPerDay(ch.alarmsPerDay)) {
            *error = "channel: alarms per day must be 0 to 86400";
            return false;
        }
        channels.push_back(ch);
    }
    // Only the key is required. An absent host or port stays empty or 0, which names devcloud's
    // own.
    for (const auto& e : root["serverConfig"]) {
        FixtureServerEntry entry;
        if (!IsObject(e, error) || !Text(e, "key", &entry.key, error, true) ||
            !Text(e, "host", &entry.host, error) || !Int(e, "port", &entry.port, error)) {
            *error = "serverConfig: " + *error;
            return false;
        }
        serverConfig.push_back(entry);
    }
    const vtl::Json::Value& v = root["latestVersion"];
    // The version is optional: anything but an object is skipped without an error and leaves the
    // texts as they were.
    if (v.isObject()) {
        if (!Text(v, "version", &latestVersion.version, error) ||
            !Text(v, "detail", &latestVersion.detail, error) || !Text(v, "url", &latestVersion.url, error)) {
            *error = "latestVersion: " + *error;
            return false;
        }
        // Only a JSON true sets this; the text "true" or the number 1 counts as false.
        latestVersion.force = v["force"].isBool() && v["force"].asBool();
    }
    if (!LoadUserDataFixture(root, &userData, error)) {
        return false;
    }
    return true;
}

// Copies just these five lists; server settings, version, user data and demo account stay this
// model's own. Growing a vector can move its elements, so pointers from FindAccount or FindCorp,
// and a FixtureMediaSource built on this model, must not be carried across this call.
void FixtureModel::Append(const FixtureModel& other) {
    accounts.insert(accounts.end(), other.accounts.begin(), other.accounts.end());
    corps.insert(corps.end(), other.corps.begin(), other.corps.end());
    depts.insert(depts.end(), other.depts.begin(), other.depts.end());
    devices.insert(devices.end(), other.devices.begin(), other.devices.end());
    channels.insert(channels.end(), other.channels.begin(), other.channels.end());
}

// The match is exact, case included. The result points into accounts, so the model keeps
// ownership; null means there is no such account.
const FixtureAccount* FixtureModel::FindAccount(const std::string& account) const {
    for (const FixtureAccount& a : accounts) {
        if (a.account == account) {
            return &a;
        }
    }
    return nullptr;
}

// Checks the account's own list only, so an id listed there passes even when FindCorp would return
// null for it.
bool FixtureModel::AccountHasCorp(const std::string& account, const std::string& corpId) const {
    const FixtureAccount* a = FindAccount(account);
    return a != nullptr && std::find(a->corpIds.begin(), a->corpIds.end(), corpId) != a->corpIds.end();
}

// LoadJson allows repeated keys, so the loop does not stop at the first match: all entries with
// this key get the new address, whichever one a reader picks.
void FixtureModel::PointServerEntry(const std::string& key, const std::string& host, int port) {
    bool found = false;
    for (FixtureServerEntry& e : serverConfig) {
        if (e.key == key) {
            e.host = host;
            e.port = port;
            found = true;
        }
    }
    if (!found) {
        FixtureServerEntry e;
        e.key = key;
        e.host = host;
        e.port = port;
        serverConfig.push_back(e);
    }
}

const FixtureCorp* FixtureModel::FindCorp(const std::string& corpId) const {
    for (const FixtureCorp& c : corps) {
        if (c.corpId == corpId) {
            return &c;
        }
    }
    return nullptr;
}

}  // namespace devcloud
