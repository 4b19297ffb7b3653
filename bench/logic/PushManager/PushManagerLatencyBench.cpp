// Push latency from devcloud's injection (the control call is made) to the observer's
// notification callback on the bus thread, over 1,000 messages sent one after another.
// Prints one figure per line: median and 99th percentile in milliseconds.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <CloudPushUsers.h>
#include <DevCloudFixture.h>
#include <MosquittoBroker.h>
#include <push/PushIdentity.h>
#include <push/PushSettings.h>

#include "IZRLogicObserver.h"
#include "InternalEvents.h"
#include "PushManager/PushManager.h"
#include "PushManagerEvents.h"
#include "ZRLogicImpl.h"
#include "ZRLogicModule.h"
#include "ZRLogicMsg.h"
#include "vtl/DPrintLog.h"

namespace {

using namespace ZRLogic;
using Clock = std::chrono::steady_clock;

// Measured messages carry the ids 0 to 999; the warm-up uses ids from -2 downwards, so a late
// warm-up message cannot be taken for a measured one.
constexpr int kMessages = 1000;

// Hands the arrival of a message from the notifying thread to main. It keeps just the latest id
// and time, so main must wait for one message before it sends the next.
class TimingObserver : public IZRLogicObserver {
public:
    virtual ~TimingObserver() = default;
    int OnLogicEvent(ZRLogicEvent*) override { return 0; }
    int OnNotifyEvent(ZRLogicEvent* pEvent) override {
        auto* p = dynamic_cast<PushManagerNotifyMessageEvent*>(pEvent);
        // Other notifications end here, as the cast gives null for them, and so does an event
        // without a message.
        if (!p || !p->pPushMessage)
            return 0;
        // Taken before the lock, so that waiting for the mutex does not count as latency.
        const auto now = Clock::now();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastId = p->pPushMessage->iMsgId;
        m_lastTime = now;
        m_cond.notify_all();
        return 0;
    }
    // The arrival time of message id, or false after 10 s.
    bool WaitFor(int64_t id, Clock::time_point* at) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Tests for this exact id, so an older message arriving late wakes the wait without ending
        // it. A message that came before the call is found at once.
        if (!m_cond.wait_for(lock, std::chrono::seconds(10), [&] { return m_lastId == id; }))
            return false;
        *at = m_lastTime;
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    // No message sent here has the id -1, so no wait can succeed before the first arrival.
    int64_t m_lastId = -1;
    Clock::time_point m_lastTime;
};

// Nearest-rank percentile, p from 0 to 1, of a list that must not be empty. The vector is a copy,
// so sorting leaves the caller's order alone.
double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    // With 1,000 values, p = 0.5 gives 499.5 + 0.5 = index 500, and p = 0.99 gives 989.01 + 0.5,
    // cut to index 989. The min keeps the rounded index inside the list.
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

int Fail(const std::string& what) {
    std::fprintf(stderr, "push_manager_latency_bench: %s\n", what.c_str());
    return 1;
}

}  // namespace

// Runs broker, devcloud and push module in one process: a message goes in through devcloud's
// control call, passes the broker and comes out at the observer. The broker has to be up first,
// since devcloud, the push user and the module all take their connection data from it.
int main() {
    vtl::DPrintLog::instance()->SetLevel(6);
    MosquittoBroker broker;
    std::string error;
    if (!broker.Start(&error))
        return Fail(error);
    char szDir[] = "/tmp/vesk-push-bench-XXXXXX";
    if (!mkdtemp(szDir))
        return Fail("no temporary folder");
    const std::string dir = szDir;
    // Declared outside the block so that the result outlives it: at the block's end the module and
    // devcloud are destroyed, and only then is the folder removed.
    int rc = 0;
    {
        using Tarvolin::SDK::PushSettings;
        devcloudtest::DevCloudFixture cloud(broker.DevCloudArgs(PushSettings::AppId(), PushSettings::AppSecret()));
        if (!cloud.Started())
            return Fail(cloud.StartError());
        // The process id keeps the client ids of two simultaneous runs apart. The push id, the
        // broker user and the start event must all be made from this same id.
        const std::string clientId = "push-bench-" + std::to_string(getpid());
        const std::string pushId = Tarvolin::SDK::PushIdentity::MakePushId("pc", clientId, PushSettings::AppId());
        // No sign-in here: the client's broker user is given as devcloud gives it at one.
        CloudPushUsers users(broker, PushSettings::AppId(), PushSettings::AppSecret());
        if (!users.Start(&error) || !users.SignIn(clientId, &error))
            return Fail(error);

        // Declared before impl and therefore destroyed after it, so the pointer registered below
        // stays valid for as long as impl exists.
        TimingObserver observer;
        ZRLogicImpl impl([](ZRLogicImpl* pImpl, int iModuleId) {
            // The push module is the only one created; any other id gets an empty reference.
            if (iModuleId == MODULE_PUSH)
                return ZRLogicImpl::MakeManagerRef(new PushManager(pImpl, iModuleId));
            return ZRLogicImpl::ManagerRef();
        });
        LogicParam_t param;
        param.strPublicDir = dir;
        param.iLogLevel = 1;
        impl.Init(param);
        // Set a second time because Init has just been given a log level of its own in param.
        vtl::DPrintLog::instance()->SetLevel(6);
        IZRLogic* push = impl.GetLogicMdl(MODULE_PUSH);
        // Registered before the start event is posted, so that no notification can come before
        // there is an observer.
        push->AddObserver(&observer);
        vtl::DRef<ZRLogicMsg> refStart(new ZRLogicMsg(InternalNotifyStartPushEvent::kTypeId));
        auto* pStart = dynamic_cast<InternalNotifyStartPushEvent*>(refStart->GetEvent());
        pStart->pStartInfo = new PushStartInfo_t();
        pStart->pStartInfo->strHost = broker.Host();
        pStart->pStartInfo->iPort = broker.Port();
        pStart->pStartInfo->strClientId = clientId;
        pStart->pStartInfo->strProject = "Base";
        pStart->pStartInfo->strClientOS = "Linux";
        pStart->pStartInfo->strClientVersion = "1.0.0";
        impl.PostToModule(MODULE_PUSH, refStart, ZRLogicImpl::kNoHandler);

        // Wait until the client is online: a warm-up message gets through.
        const auto body = [&pushId](int64_t id) {
            // The message field is JSON held as a string inside JSON, hence the doubled escaping.
            // For id 7 its text arrives as
            // [{\"content\":{\"alert\":{\"msgType\":\"system\",\"msgId\":7}}}] within the outer
            // quotes.
            return "{\"pushId\":\"" + pushId +
                   "\",\"message\":\"[{\\\"content\\\":{\\\"alert\\\":{\\\"msgType\\\":\\\"system\\\","
                   "\\\"msgId\\\":" +
                   std::to_string(id) + "}}}]\"}";
        };
        Clock::time_point at;
        bool online = false;
        // Each try has a new id, -2, -3 and so on to -201, so a wait can be ended only by its own
        // message. The control call's result is ignored here, as just the arrival shows that the
        // client is online.
        for (int i = 0; i < 200 && !online; ++i) {
            cloud.Control("POST", "/_control/push", body(-2 - i));
            online = observer.WaitFor(-2 - i, &at);
        }
        if (!online) {
            rc = Fail("the push client did not come online");
        } else {
            std::vector<double> latencies;
            for (int i = 0; i < kMessages; ++i) {
                const auto sent = Clock::now();
                // A refused control call skips the wait. The callback may run before Control
                // returns; that does no harm, because WaitFor hands back the stored arrival time
                // and not the time at which main noticed it.
                if (cloud.Control("POST", "/_control/push", body(i)) != 200 || !observer.WaitFor(i, &at)) {
                    rc = Fail("message " + std::to_string(i) + " was lost");
                    break;
                }
                latencies.push_back(std::chrono::duration<double, std::milli>(at - sent).count());
            }
            // After a loss no figures are printed, so percentiles never come from a partial run.
            if (rc == 0) {
                std::printf("push_manager_latency_median_ms %.3f\n", Percentile(latencies, 0.5));
                std::printf("push_manager_latency_p99_ms %.3f\n", Percentile(latencies, 0.99));
                std::printf("push_manager_latency_messages %d\n", kMessages);
            }
        }
        // The observer is taken off first, so the shutdown that follows has no observer of ours to
        // notify.
        push->RemoveObserver(&observer);
        impl.UnInit();
    }
    std::system(("rm -rf '" + dir + "'").c_str());
    return rc;
}
