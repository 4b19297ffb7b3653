/*
 * Starts the servers and the library in a fixed order, then turns the library's asynchronous
 * answers into results a test can wait for. Requests such as Connect return a sequence number;
 * OnLogicEvent files the result under it and wakes ResultOf, with m_mutex guarding the shared map.
 * Start must have succeeded before ChangeCorp or Push is used, as both go through pointers it
 * sets.
 */
#include "CloudSession.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <push/PushIdentity.h>
#include <push/PushSettings.h>
#include <vtl/Json.h>
#include <vtl/JsonText.h>

#include "DevCloudConnect.h"
#include "DeviceManager/IDeviceManager.h"
#include "MainFrame/ILogicAccess.h"
#include "UserManager/IUserManager.h"
#include "ZRLogicEvent.h"
#include "ZRLogicModule.h"
#include "ZRLogicRecords.h"

namespace {

// Used for the push id as well as the connect parameters, so that both stand for the same client.
constexpr const char* kMac = "02:00:00:00:00:21";

}  // namespace

CloudSession::CloudSession(Options options) : m_options(std::move(options)) {}

// Also runs after a Start that failed halfway, hence the checks. The observers go first, so that
// no event is sent to an object being destroyed. The broker and devcloud are members and outlive
// this body, so the library shuts down while its servers still run.
CloudSession::~CloudSession()
{
    ILogicAccess& logic = ILogicAccess::Current();
    if (m_pDevice)
        m_pDevice->RemoveObserver(this);
    if (m_pUser)
        m_pUser->RemoveObserver(this);
    if (logic.HasInstance()) {
        logic.UnInit();
        logic.UnInstance();
    }
}

bool CloudSession::Start(std::string* error)
{
    if (m_dir.Path().empty()) {
        *error = "no temporary folder";
        return false;
    }
    std::vector<std::string> args = m_options.devcloudArgs;
    if (m_options.broker) {
        m_broker = std::make_unique<MosquittoBroker>();
        if (!m_broker->Start(error))
            return false;
        const std::string publisherFile = m_dir.File("publisher");
        {
            // The block closes the stream, so the password is written out before devcloud is
            // started with the file's path.
            std::ofstream out(publisherFile);
            out << m_broker->PublisherPassword() << "\n";
        }
        chmod(publisherFile.c_str(), 0600);
        args.insert(args.end(), {"--push-broker", m_broker->Host() + ":" + std::to_string(m_broker->Port()),
                                 "--push-user", m_broker->PublisherUser(), "--push-password-file", publisherFile});
        using Tarvolin::SDK::PushIdentity;
        using Tarvolin::SDK::PushSettings;
        // The user has to be known to the broker before the login below starts the push client.
        m_pushId = PushIdentity::MakePushId("pc", kMac, PushSettings::AppId());
        if (!m_broker->AddUser(m_pushId, PushIdentity::MakePassword(m_pushId, PushSettings::AppSecret()))) {
            *error = "the broker did not take the push user";
            return false;
        }
    }
    m_cloud = std::make_unique<devcloudtest::DevCloudFixture>(args);
    if (!m_cloud->Started()) {
        *error = "devcloud: " + m_cloud->StartError();
        return false;
    }

    ILogicAccess& logic = ILogicAccess::Current();
    ZRLogic::LogicParam_t param;
    param.strPublicDir = m_dir.Path();
    param.iLogLevel = 1;
    logic.Init(param);
    // A null module stays null through the cast, so the check further down still catches it.
    m_pUser = static_cast<ZRLogic::IUserManager*>(logic.GetLogicMdl(ZRLogic::MODULE_USER));
    m_pDevice = static_cast<ZRLogic::IDeviceManager*>(logic.GetLogicMdl(ZRLogic::MODULE_DEVICE));
    // The push manager comes into being when first asked for; it must exist before the login
    // starts the push client.
    if (m_broker && !logic.GetLogicMdl(ZRLogic::MODULE_PUSH)) {
        *error = "no push manager";
        return false;
    }
    if (!m_pUser || !m_pDevice) {
        *error = "no managers";
        return false;
    }
    // Must come before Connect: an answer sent with no observer registered would be lost, and
    // ResultOf would wait its full 60 s and give -100.
    m_pUser->AddObserver(this);
    m_pDevice->AddObserver(this);

    ZRLogic::ConnectParam_t connect = devcloudtest::ConnectParam(*m_cloud, kMac);
    if (m_broker) {
        connect.strPnsHost = m_broker->Host();
        connect.iPnsPort = m_broker->Port();
    }
    if (ResultOf(m_pUser->Connect(&connect)) != 0) {
        *error = "connect failed";
        return false;
    }
    logic.SetCurCorpId(m_options.corpId, "", m_options.pushParam);
    const std::string account = m_cloud->DemoAccount();
    const std::string password = m_cloud->DemoPassword();
    if (ResultOf(m_pUser->LoginAccount("", account.c_str(), password.c_str())) != 0) {
        *error = "sign-in failed";
        return false;
    }
    const std::string userDir = m_dir.File("user");
    std::filesystem::create_directories(userDir);
    logic.SetCurUserDataDir(userDir);
    return true;
}

int CloudSession::ChangeCorp(bool bClearCache)
{
    return m_pDevice->ChangeCorp(m_options.corpId.c_str(), bClearCache);
}

// An answer that came before the call is found at once, because the predicate is tested before
// waiting. Results stay in the map, so the same number can be asked for again. Calling this on the
// thread that delivers events would block the awaited answer.
int CloudSession::ResultOf(int seq)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_answered.wait_for(lock, std::chrono::seconds(60), [&] { return m_results.count(seq) > 0; });
    auto it = m_results.find(seq);
    return it == m_results.end() ? -100 : it->second;
}

// Needs a session with a broker, as the push id is set just then. The members are pasted in as raw
// JSON: "a":1 gives [{"content":{"alert":{"a":1}}}], which travels as a string inside the body.
bool CloudSession::Push(const std::string& alertMembers)
{
    vtl::Json::Value body(vtl::Json::objectValue);
    body["pushId"] = m_pushId;
    body["message"] = "[{\"content\":{\"alert\":{" + alertMembers + "}}}]";
    return m_cloud->Control("POST", "/_control/push", vtl::JsonText::WriteCompact(body)) == 200;
}

int CloudSession::OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    {
        // The lock ends before the notification, so a woken waiter doesn't run straight into a
        // held mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_results[pEvent->iSeq] = pEvent->iResult;
    }
    m_answered.notify_all();
    return 0;
}
