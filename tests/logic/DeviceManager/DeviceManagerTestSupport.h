/*
 * Lets a test run a real device manager against a prepared cloud and watch what comes out.
 * FixtureFile collects a JSON description that must be complete before Write saves it for the
 * server. Logic then builds the manager, Connect signs a client in and hands it over, and requests
 * go out through Dm(). Responses and notifications come back on another thread into the Recorder,
 * whose mutex and condition variable let the test wait for them. LogLines can be placed around
 * such a run to collect the log.
 */
#pragma once
// Helpers of the device manager tests: a temporary user data folder, a fixture file for
// devcloud with departments of chosen sizes, an observer that records what it receives, and
// a logic implementation object holding only the device manager.
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <ZRSecurity.h>
#include <tamrix/tamrix.h>
#include <vtl/DPrintLog.h>
#include <vtl/Json.h>

// By its path: the organisation load benchmark includes this header too.
#include "../../support/logic/TempDir.h"
#include "DeviceManager/DeviceManager.h"
#include "DeviceManagerEvents.h"
#include "IZRLogicObserver.h"
#include "ZRLogicCommon.h"
#include "ZRLogicImpl.h"
#include "ZRLogicModule.h"

namespace devmgrtest {

using namespace ZRLogic;

using logictest::TempDir;

// One received event, with the fields the tests look at.
struct Seen {
    // Still -1 when nothing was copied in, which is how a caller of Logic::ChangeCorp can tell
    // that no answer came in time.
    int kind = -1;
    int type = 0;
    int seq = 0;
    int result = 0;
    // Group and channel stay -1 for event types that carry no such id.
    int64_t group = -1;
    int64_t chnl = -1;
    // The meaning depends on the type: online, playing or new alarm.
    bool flag = false;
    int deptListSize = 0;
    // Holds the department list of a change of corp, but the strResult text of a
    // DeviceManagerDeviceOperatingEvent.
    std::string deptList;
    int64_t time = 0;  // 1088: the alarm time it carries
};

// Responses and notifications go into one list in order of arrival; Seen::kind tells them apart.
class Recorder : public IZRLogicObserver {
public:
    virtual ~Recorder() = default;
    int OnLogicEvent(ZRLogicEvent* e) override { return Add(e); }
    int OnNotifyEvent(ZRLogicEvent* e) override { return Add(e); }

    // Returns a copy made under the lock, so the test can walk it while further events arrive.
    std::vector<Seen> Events() {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_events;
    }
    // Forgets responses too. Clear before posting a request, or a later WaitResponse for it may
    // wait for an answer that has already been dropped.
    void Clear() {
        std::lock_guard<std::mutex> l(m_mutex);
        m_events.clear();
        m_counts.clear();
    }
    // How many events of this type arrived since the last Clear (no copy of the list).
    size_t CountOf(int type) {
        std::lock_guard<std::mutex> l(m_mutex);
        auto it = m_counts.find(type);
        return it == m_counts.end() ? 0 : it->second;
    }
    // Waits until a response with this sequence number arrived; false after `wait`.
    bool WaitResponse(int seq, Seen* out = nullptr,
                      std::chrono::milliseconds wait = std::chrono::seconds(60)) {
        std::unique_lock<std::mutex> l(m_mutex);
        // The condition is tested before the first sleep, so an answer that arrived before the
        // call is found at once.
        const bool ok = m_cv.wait_for(l, wait, [&] {
            for (const Seen& s : m_events) {
                // The kind is compared along with the number, so a notification never passes for
                // the answer.
                if (s.kind == ZRLogicEvent::KIND_RESPONSE && s.seq == seq) {
                    if (out) {
                        *out = s;
                    }
                    return true;
                }
            }
            return false;
        });
        return ok;
    }

private:
    // Copies what the tests need out of the event during the callback and keeps no pointer to it.
    int Add(ZRLogicEvent* e) {
        Seen s;
        s.kind = e->iKind;
        s.type = e->iType;
        s.seq = e->iSeq;
        s.result = e->iResult;
        // Each event matches at most the first fitting branch. Types not named here are still
        // recorded, with kind, type, number and result only.
        if (auto* c = dynamic_cast<DeviceManagerChangeCorpEvent*>(e)) {
            s.deptListSize = c->iDeptListSize;
            s.deptList = c->strDeptList;
        } else if (auto* g = dynamic_cast<DeviceManagerNotifyGroupAddEvent*>(e)) {
            s.group = g->iGroupUID;
        } else if (auto* a = dynamic_cast<DeviceManagerNotifyChannelAddEvent*>(e)) {
            s.group = a->iGroupUID;
            s.chnl = a->iChnlUID;
        } else if (auto* o = dynamic_cast<DeviceManagerNotifyChannelOnlineEvent*>(e)) {
            s.chnl = o->iChnlUID;
            s.flag = o->bOnline;
        } else if (auto* p = dynamic_cast<DeviceManagerNotifyChannelPlayEvent*>(e)) {
            s.chnl = p->iChnlUID;
            s.flag = p->bPlay;
        } else if (auto* n = dynamic_cast<DeviceManagerNotifyAlarmNewEvent*>(e)) {
            s.chnl = n->iChnlUID;
            s.flag = n->bAlarmNew;
            s.time = n->iLastAlarmTime;
        } else if (auto* d = dynamic_cast<DeviceManagerDeviceOperatingEvent*>(e)) {
            s.deptList = d->strResult;
        }
        {
            // List and count change under one lock so that CountOf agrees with Events. The lock is
            // released before the notify, so a woken waiter does not run straight into it.
            std::lock_guard<std::mutex> l(m_mutex);
            m_events.push_back(s);
            ++m_counts[s.type];
        }
        m_cv.notify_all();
        return 0;
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Seen> m_events;
    std::map<int, size_t> m_counts;
};

// A fixture for devcloud: the demo account with the given corps.
class FixtureFile {
public:
    static constexpr const char* kAccount = "tester";
    static constexpr const char* kPassword = "tester-Pass-2026";  // a test value of this fixture

    // Account 0 must exist from the start, because AddCorp adds to its corpIds. The empty arrays
    // make a fixture without departments or devices still carry those members.
    FixtureFile() {
        m_root["demoAccount"] = kAccount;
        vtl::Json::Value acc(vtl::Json::objectValue);
        acc["account"] = kAccount;
        acc["password"] = kPassword;
        acc["userId"] = "u-1";
        acc["corpIds"] = vtl::Json::Value(vtl::Json::arrayValue);
        m_root["accounts"].append(acc);
        m_root["departments"] = vtl::Json::Value(vtl::Json::arrayValue);
        m_root["devices"] = vtl::Json::Value(vtl::Json::arrayValue);
        m_root["channels"] = vtl::Json::Value(vtl::Json::arrayValue);
    }
    // Enters the corp twice: in the list of corps and in the account's own list, which ties it to
    // the account that Login uses.
    void AddCorp(const std::string& corpId) {
        vtl::Json::Value c(vtl::Json::objectValue);
        c["corpId"] = corpId;
        c["corpName"] = corpId;
        m_root["corps"].append(c);
        m_root["accounts"][0]["corpIds"].append(corpId);
    }
    // A department of n channels, each on its own device "<deptId>-D<i>" (channel number 1);
    // every third device is offline.
    void AddDept(const std::string& corpId, const std::string& deptId, int n,
                 const std::string& alterTime = "1700000000000") {
        vtl::Json::Value d(vtl::Json::objectValue);
        d["corpId"] = corpId;
        d["deptId"] = deptId;
        d["deptName"] = "Name " + deptId;
        d["alterTime"] = alterTime;
        m_root["departments"].append(d);
        for (int i = 0; i < n; ++i) {
            char dev[64];
            // The index is padded to three digits: department "d1" with n = 3 gets d1-D000 to
            // d1-D002. The buffer holds 63 characters, so the department id must be short enough
            // to leave room for the suffix.
            std::snprintf(dev, sizeof(dev), "%s-D%03d", deptId.c_str(), i);
            char id[64];
            std::snprintf(id, sizeof(id), "%s-c%03d", deptId.c_str(), i);
            vtl::Json::Value device(vtl::Json::objectValue);
            device["corpId"] = corpId;
            device["deviceId"] = dev;
            device["deviceName"] = std::string("Device ") + dev;
            device["catalog"] = "IPC";
            // Indexes 1, 5, 9 are "custom", while 2, 5, 8 are offline. Index 5 is thus the first
            // device that is both.
            device["encryptMode"] = i % 4 == 1 ? "custom" : "default";
            device["status"] = i % 3 == 2 ? "offline" : "online";
            m_root["devices"].append(device);
            vtl::Json::Value ch(vtl::Json::objectValue);
            ch["id"] = id;
            ch["deviceId"] = dev;
            ch["channelId"] = 1;
            ch["channelName"] = std::string("Channel ") + id;
            ch["channelAbility"] = "Real";
            // Uses the same condition as the device above, so a channel and its device agree on
            // being online.
            ch["status"] = i % 3 == 2 ? "offline" : "online";
            ch["deptId"] = deptId;
            ch["rights"] = "Real,Alarm";
            m_root["channels"].append(ch);
        }
    }
    // Replaces an existing file. The stream is closed on return, so the returned path can be
    // passed straight on to a reader.
    std::string Write(const std::string& path) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << m_root.toStyledString();
        return path;
    }

private:
    vtl::Json::Value m_root{vtl::Json::objectValue};
};

// Signs a REST client in as the fixture's account and switches it to the session.
inline bool Login(tamrix_client_handle client, const std::string& account = FixtureFile::kAccount,
                  const std::string& password = FixtureFile::kPassword) {
    // The sign-in itself runs under the "account" name with the MD5 digest of the password as key.
    // After success the client is switched to the "uuid" name and the token from the response.
    const std::string key = ZRSecurity::Md5Digest(password.data(), static_cast<int>(password.size()));
    tamrix_client_set_auth(client, ("account\\" + account).c_str(), key.c_str());
    auto* request = tamrix_api_init_smbAccount_LoginAccountRequest();
    auto* response = tamrix_api_init_smbAccount_LoginAccountResponse();
    const int result = ZRLogic::SendRequest(client, request, response, 10, true, false);
    if (result == 0) {
        tamrix_client_set_sessionid(client, response->sessionId ? response->sessionId : "");
        tamrix_client_set_auth(client,
                               (std::string("uuid\\") + (response->uuid ? response->uuid : "")).c_str(),
                               response->token ? response->token : "");
    }
    // Released only after the session values have been handed to the client, since those strings
    // belong to the response. Both objects are released on failure as well.
    tamrix_object_release(request);
    tamrix_object_release(response);
    return result == 0;
}

// A logic implementation object with only the device manager, its bus started.
class Logic {
public:
    explicit Logic(const std::string& userDataDir, bool testVersion = false)
        : m_impl(new ZRLogicImpl([](ZRLogicImpl* pImpl, int iModuleId) {
              if (iModuleId != MODULE_DEVICE) {
                  return ZRLogicImpl::ManagerRef();
              }
              return ZRLogicImpl::MakeManagerRef(new DeviceManager(pImpl, iModuleId));
          })) {
        LogicParam_t param;
        param.bTestVersion = testVersion;
        param.iLogLevel = 1;
        m_impl->Init(param);
        m_impl->SetCurUserDataDir(userDataDir);
        // The static cast down to DeviceManager holds because the factory above creates exactly
        // that class for MODULE_DEVICE.
        m_dm = static_cast<DeviceManager*>(static_cast<IDeviceManager*>(m_impl->GetLogicMdl(MODULE_DEVICE)));
        m_dm->AddObserver(&m_recorder);
    }
    // The recorder is declared after m_impl and so destroyed before it, which is why it has to be
    // detached here. The client goes last, once UnInit has shut down the manager that was using
    // it.
    ~Logic() {
        m_dm->RemoveObserver(&m_recorder);
        m_impl->UnInit();
        if (m_client) {
            tamrix_client_destroy(m_client);
        }
    }
    bool Connect(const std::string& host, int port, const std::string& account = FixtureFile::kAccount,
                 const std::string& password = FixtureFile::kPassword) {
        m_client = tamrix_client_create(host.c_str(), port, false);
        // The client reaches the manager only after a successful login. After a failed one it
        // stays in m_client and is destroyed with this object.
        if (!m_client || !Login(m_client, account, password)) {
            return false;
        }
        m_impl->SetRestClient(m_client, 1);
        return true;
    }
    // Takes the handle over: the destructor destroys it, so the caller must not.
    void SetClient(tamrix_client_handle client) {
        m_client = client;
        m_impl->SetRestClient(client, 1);
    }
    ZRLogicImpl* Impl() { return m_impl.get(); }
    DeviceManager* Dm() { return m_dm; }
    Recorder& Events() { return m_recorder; }

    // Changes the corp and waits for the answer.
    Seen ChangeCorp(const std::string& corpId, bool clear) {
        Seen answer;
        const int seq = m_dm->ChangeCorp(corpId.c_str(), clear);
        // Waits for up to the default 60 seconds; if that runs out, the answer is returned with
        // its default values.
        m_recorder.WaitResponse(seq, &answer);
        return answer;
    }
    // Waits until the loader has nothing left to do and every notification it queued has
    // reached the observers (a request answered after them). False after 120 s.
    bool WaitIdle(int seconds = 120) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!m_dm->IsLoaderIdle()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // An idle loader may still have notifications in the queue. This request lines up behind
        // them, so its answer shows they were delivered; waiting for it can add up to 60 seconds
        // to the limit above.
        return m_recorder.WaitResponse(m_dm->SetPriority(-1));
    }

private:
    std::unique_ptr<ZRLogicImpl> m_impl;
    DeviceManager* m_dm = nullptr;
    Recorder m_recorder;
    tamrix_client_handle m_client = 0;
};

// Collects log lines of the given level and above while it lives.
class LogLines {
public:
    // The previous level is saved before it is changed. Level and sink belong to the one shared
    // log object, so instances should not overlap in time.
    explicit LogLines(int level = 2) : m_oldLevel(vtl::DPrintLog::instance()->GetLevel()) {
        vtl::DPrintLog::instance()->SetLevel(level);
        vtl::DPrintLog::instance()->SetCaptureSink([this](int, const std::string& line) {
            std::lock_guard<std::mutex> l(m_mutex);
            m_lines.push_back(line);
        });
    }
    // The sink refers to this object and is removed first, before the lines and the mutex it uses
    // are gone.
    ~LogLines() {
        vtl::DPrintLog::instance()->SetCaptureSink(nullptr);
        vtl::DPrintLog::instance()->SetLevel(m_oldLevel);
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_lines;
    }

private:
    int m_oldLevel;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

}  // namespace devmgrtest
