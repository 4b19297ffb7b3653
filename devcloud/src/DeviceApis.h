#pragma once
// DeviceApis: the organisation and device APIs of devcloud, served from the fixture:
//  - smbDept/CorpDeptListInLine: the departments of a corp, in fixture order; the corp becomes
//    the one the session works in;
//  - smbDevice/DeviceChannelListByDept: the channels of a department in pages; the order is
//    stable (ascending channel entry id) and a page holds the channels strictly after the
//    cursor ("-1" or "" = from the start); a page shorter than asked ends the department.
//    Department ids are unique only within a corp, and the request names none: the department
//    is the one of the corp the session works in (before the session listed departments, the
//    one of the caller's corps that has that id, when only one has it);
//  - smbDevice/DeviceChannelStatusList: the online state of the channels of a list of devices;
//  - smbDevice/DeviceOperating: the device operations "MOVE_PTZ", "VERIFY_DEVICE_PASSWORD",
//    "LOCAL_RECORD_LIST" and "LOCAL_RECORD_BIT_MAP", answered with made-up but stable data.
// A caller sees only the corps of its account.
// Threads: any; built once, then read-only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ApiHandlers.h"
#include "ApiRegistrar.h"
#include "FixtureModel.h"

namespace devcloud {

constexpr int kCodeNoCorpRight = 10420;          // the corp is not one of the caller's account
constexpr int kCodeUnknownDevice = 10421;        // no such device in the corp
constexpr int kCodeDeviceOffline = 10422;        // the device is offline
constexpr int kCodeWrongDevicePassword = 10423;  // VERIFY_DEVICE_PASSWORD: wrong password
constexpr int kCodeUnknownOperation = 10424;     // an operation devcloud does not know

// The device password every fixture device has (a public demo value, like the demo
// account's password); devcloud keeps only its MD5 digest.
constexpr const char* kDemoDevicePassword = "demo-Device-2026";

class DeviceApis {
public:
    using Handler = ApiHandler;
    using Registrar = ApiRegistrar;

    // sessions: where the organisation a session works in is kept.
    DeviceApis(const FixtureModel& fixture, SessionStore& sessions,
               const std::string& devicePassword = kDemoDevicePassword);

    // Hands the four handlers to the API table of devcloud.
    void Register(const Registrar& add);

    ApiResult CorpDeptListInLine(const ApiCall& call) const;
    ApiResult DeviceChannelListByDept(const ApiCall& call) const;
    ApiResult DeviceChannelStatusList(const ApiCall& call) const;
    ApiResult DeviceOperating(const ApiCall& call) const;

private:
    bool CallerHasCorp(const ApiCall& call, const std::string& corpId) const;
    // The fixture's device records per day of the channel (0: the usual count).
    int DeviceRecordsPerDay(const std::string& corpId, const std::string& deviceId,
                            const std::string& channelText) const;
    // The corp whose department deptId the call means, "" when there is none (see above).
    std::string CorpOfDept(const ApiCall& call, const std::string& deptId) const;

    const FixtureModel& m_fixture;
    SessionStore& m_sessions;
    std::string m_passwordDigest;                                     // MD5 text of the device password
    std::map<std::string, std::vector<size_t>> m_deptsByCorp;         // corp -> indexes into depts
    std::map<std::string, std::vector<size_t>> m_channelsByDept;      // corp \n dept -> channels by id
    std::map<std::string, std::vector<size_t>> m_channelsByDevice;    // corp \n device -> channels
    std::map<std::string, size_t> m_deviceIndex;                      // corp \n device -> device
    std::map<std::string, std::string> m_corpOfDevice;                // device -> corp
    std::map<std::string, std::vector<std::string>> m_corpsOfDeptId;  // dept id -> corps having it
};

// Makes the device APIs over the fixture and hands their handlers to `add`; the handlers
// keep the object alive. The fixture and the sessions must outlive them.
void RegisterDeviceApis(const FixtureModel& fixture, SessionStore& sessions,
                        const DeviceApis::Registrar& add);

// The records of a device between two local times "yyyyMMddTHHmmss": one 20-minute record
// at the start of every hour, at most maxCount of them, none after `now` (the one running then
// ends there). Empty when a time does not parse. recordsPerDay (a denser channel, up to 72
// dividing a day; 0 for 24) puts one record at the start of each of that many equal slots, as
// long as the slot but at most 20 minutes.
vtl::Json::Value MakeLocalRecords(const std::string& beginTime, const std::string& endTime, int maxCount,
                                  int recordsPerDay, time_t now);
// One '0'/'1' per day of the month (every seventh day and every day after now's local date have
// no records); "" for a bad month.
std::string MakeRecordBitmap(int year, int month, time_t now);

}  // namespace devcloud
