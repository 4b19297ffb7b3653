#pragma once
// ApiHandlers: the answers of the cloud APIs devcloud serves, from the fixture and its own
// state. Each handler gets a validated request body and the verified caller and returns a
// business code with the answer's data (shaped to the API table by the router).
// Threads: any (the stores have their own locks; the fixture is read-only).
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include <vtl/Json.h>

#include "AlarmPushHistory.h"
#include "ApiRegistrar.h"
#include "DemoClock.h"
#include "DeletedIds.h"
#include "FixtureModel.h"
#include "ImageCodeStore.h"
#include "LoginLockout.h"
#include "PushSubscriptions.h"
#include "RequestVerifier.h"
#include "SessionStore.h"
#include "UserDataApis.h"

namespace devcloud {

class PushClientUsers;
class UpdateOffering;

// Who may call an API.
enum class ApiAccess {
    AccountLogin,  // signed with an account's key (the login itself)
    Anyone,        // any valid signature (pre-login, account or session)
    Session,       // a live session only
};

struct ApiCall {
    std::string group;
    std::string operation;
    vtl::Json::Value body;  // a validated JSON object
    Caller caller;
    std::string clientId;  // the caller's X-Client-Id, decoded ("" when none)
    std::string clientKind;  // the first text of its X-Client-Ua (PushClientUsers::ClientKindOf)
    int64_t nowMs = 0;
    bool repeatCursor = false;  // injected fault: list APIs do not follow their paging cursor
};

struct ApiResult {
    int code = 10000;
    std::string message = "ok";
    vtl::Json::Value data = vtl::Json::Value(vtl::Json::objectValue);
};

// The answer with a business code other than success, and its message. Any thread.
ApiResult ApiFailure(int code, const std::string& message);

// Where devcloud itself is reached (for server configuration entries that name it).
struct ServiceAddress {
    std::string host;
    int httpPort = 0;
};

// A fixture address as devcloud hands it out: a root-relative one ("/static/x.png") names a
// file of devcloud's web root and becomes "http://{host}:{http port}/static/x.png"; any other
// text (a full address, "") stays as it is. Any thread.
std::string OwnAddressOf(const ServiceAddress& self, const std::string& address);

class ApiHandlers {
public:
    // imageCodeAfter: wrong passwords in a row (per account and client id) after which a
    // sign-in needs an image code (LoginLockout); 0: never.
    ApiHandlers(const FixtureModel& fixture, SessionStore& sessions, ServiceAddress self,
                int imageCodeAfter = 0);

    // False when devcloud has no handler for the API.
    bool Has(const std::string& group, const std::string& operation) const;
    ApiResult Handle(const ApiCall& call);
    // The push subscriptions that SetPushConfig / CleanPushConfig keep.
    PushSubscriptions& PushStore() { return m_pushSubscriptions; }
    // The alarms pushed so far (AlarmPushControl adds, the alarm APIs list them).
    AlarmPushHistory& AlarmPushes() { return m_alarmPushes; }
    // The cloud records deleted through the record APIs (AlarmPushControl reads them).
    const DeletedIds& DeletedRecords() const { return m_deletedRecords; }
    // The image codes handed out (the control API reads the latest).
    const ImageCodeStore& ImageCodes() const { return m_imageCodes; }
    // The uploaded files (served below /files/).
    const UploadStore& Uploads() const { return m_userData.Uploads(); }
    // A sign-in binds the client's push id to the account (refused when another account holds
    // it) and asks for its push broker user; the session's end takes it away (the session
    // store's end listener, DevCloudServer). Not owned; null: no push ids are known and no
    // broker users are made. Set before serving.
    void SetPushUsers(PushClientUsers* users) { m_pushUsers = users; }
    // LatestVersion answers from the offered update when one is set (not owned).
    void SetUpdateOffering(const UpdateOffering* updates) { m_updates = updates; }
    // Every handler reads the call's time on this clock (the demo world's "now"), not the
    // machine's (not owned; null: the machine's). Set before serving.
    void SetDemoClock(const DemoClock* clock) { m_demoClock = clock; }
    // A sign-in of account (the name as the caller gave it) refused for a wrong password: the
    // business code to answer, the wrong password's or, once the lockout counts enough of
    // them, the one that demands an image code.
    int WrongPassword(const std::string& account, const std::string& clientId);

private:
    const UpdateOffering* m_updates = nullptr;
    const DemoClock* m_demoClock = nullptr;
    PushClientUsers* m_pushUsers = nullptr;
    using Handler = ApiHandler;
    void Add(const std::string& group, const std::string& operation, ApiAccess access, Handler handler);

    ApiResult LoginAccount(const ApiCall& call);
    ApiResult Logout(const ApiCall& call);
    ApiResult GetServerConfig(const ApiCall& call);
    ApiResult GetImageCode(const ApiCall& call);
    ApiResult CheckImageCode(const ApiCall& call);
    ApiResult GetLoginQRCode(const ApiCall& call);
    ApiResult CheckLoginQRCode(const ApiCall& call);
    ApiResult LatestVersion(const ApiCall& call);

    const FixtureModel& m_fixture;
    SessionStore& m_sessions;
    ServiceAddress m_self;
    ImageCodeStore m_imageCodes;
    LoginLockout m_lockout;
    std::mutex m_qrLock;
    std::map<std::string, int64_t> m_qrCodes;  // QR id -> expiry (ms)
    std::map<std::string, std::pair<ApiAccess, Handler>> m_handlers;
    UserDataApis m_userData{m_fixture, m_self};
    PushSubscriptions m_pushSubscriptions;
    AlarmPushHistory m_alarmPushes;
    DeletedIds m_deletedRecords;
};

}  // namespace devcloud
