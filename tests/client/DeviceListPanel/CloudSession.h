#pragma once
// The real logic library signed in to devcloud as the demo account, for the device tree's tests
// and benchmarks: starts the MQTT broker (optional) and devcloud on free loopback ports, brings
// the library up through the program's own access (ILogicAccess), connects, signs in with an
// organisation current, and gives the device manager. One session per process: the library
// object cannot come back once it is gone.
//
// Threads: the test's thread; responses are waited for on it (the library answers on its bus).
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <DevCloudFixture.h>
#include <MosquittoBroker.h>

#include "IZRLogicObserver.h"
#include "TempDir.h"

namespace ZRLogic {
class IDeviceManager;
class IUserManager;
}  // namespace ZRLogic

class CloudSession : public ZRLogic::IZRLogicObserver {
public:
    struct Options {
        std::vector<std::string> devcloudArgs;  // e.g. {"--generate-channels", "1000"}
        bool broker = false;                    // start the push broker and let devcloud publish to it
        std::string corpId = "corp-demo";
        std::string pushParam = "demo-push-param";
    };

    explicit CloudSession(Options options);
    virtual ~CloudSession();
    CloudSession(const CloudSession&) = delete;
    CloudSession& operator=(const CloudSession&) = delete;

    // Broker, devcloud, library, connection and sign-in; false with the reason.
    bool Start(std::string* error);

    ZRLogic::IDeviceManager* Device() const { return m_pDevice; }
    devcloudtest::DevCloudFixture& Cloud() { return *m_cloud; }
    // Posts ChangeCorp for the session's organisation (the answer comes to every observer).
    int ChangeCorp(bool bClearCache);
    // The result of the response with this sequence number; -100 when none came in 60 s.
    int ResultOf(int seq);
    // Publishes one push delivery to the session's push client (the JSON members of its alert).
    bool Push(const std::string& alertMembers);

    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override { return 0; }

private:
    Options m_options;
    logictest::TempDir m_dir{"vesk-tree"};
    std::unique_ptr<MosquittoBroker> m_broker;
    std::unique_ptr<devcloudtest::DevCloudFixture> m_cloud;
    ZRLogic::IUserManager* m_pUser = nullptr;
    ZRLogic::IDeviceManager* m_pDevice = nullptr;
    std::string m_pushId;
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::map<int, int> m_results;
};
