/*
 * Builds a table from "group/operation" to an access level and a handler, and answers calls
 * through it. The constructor fills the table, partly with this class's own methods and partly
 * through the Register functions of other API groups, which get references to the stores kept
 * here. Handle finds the entry, checks the kind of caller, moves the call's time to the demo clock
 * if one is set, and runs the handler. Sign-in is the handler with most state: it goes through the
 * lockout, the session store, the push users and the push subscriptions, in that order.
 */
#include "ApiHandlers.h"

#include <iostream>

#include "AlarmApis.h"
#include "DevCloudCodes.h"
#include "DeviceApis.h"
#include "PushApis.h"
#include "PushClientUsers.h"
#include "Random.h"
#include "RecordApis.h"
#include "UpdateOffering.h"

namespace devcloud {

namespace {
// In milliseconds, so a code lives five minutes.
constexpr int64_t kQrLifetimeMs = 300 * 1000;
constexpr size_t kQrCapacity = 10000;
// The scene of an image code checked for a sign-in.
constexpr const char* kSignInScene = "Login";
}  // namespace

ApiResult ApiFailure(int code, const std::string& message) {
    ApiResult r;
    r.code = code;
    r.message = message;
    return r;
}

// The handlers capture this, and the API groups receive addresses of members, so the object has to
// stay where it was built for as long as calls come in.
ApiHandlers::ApiHandlers(const FixtureModel& fixture, SessionStore& sessions, ServiceAddress self,
                         int imageCodeAfter)
    : m_fixture(fixture), m_sessions(sessions), m_self(std::move(self)), m_lockout(imageCodeAfter) {
    Add("smbAccount", "LoginAccount", ApiAccess::AccountLogin,
        [this](const ApiCall& c) { return LoginAccount(c); });
    Add("smbAccount", "Logout", ApiAccess::Session, [this](const ApiCall& c) { return Logout(c); });
    Add("smbClient", "GetServerConfig", ApiAccess::Session,
        [this](const ApiCall& c) { return GetServerConfig(c); });
    Add("smbAccount", "GetImageCode", ApiAccess::Anyone,
        [this](const ApiCall& c) { return GetImageCode(c); });
    Add("smbAccount", "CheckImageCode", ApiAccess::Anyone,
        [this](const ApiCall& c) { return CheckImageCode(c); });
    Add("smbAccount", "GetLoginQRCode", ApiAccess::Anyone,
        [this](const ApiCall& c) { return GetLoginQRCode(c); });
    Add("smbAccount", "CheckLoginQRCode", ApiAccess::Anyone,
        [this](const ApiCall& c) { return CheckLoginQRCode(c); });
    Add("smbClient", "LatestVersion", ApiAccess::Anyone,
        [this](const ApiCall& c) { return LatestVersion(c); });
    const ApiRegistrar add = [this](const std::string& g, const std::string& o, ApiAccess a, Handler h) {
        Add(g, o, a, std::move(h));
    };
    RegisterDeviceApis(m_fixture, m_sessions, add);
    m_userData.Register(add);
    RegisterRecordApis(m_fixture, m_self, &m_alarmPushes, &m_deletedRecords, add);
    RegisterAlarmApis(m_fixture, m_self, &m_alarmPushes, add);
    // The lambda reads m_pushUsers at call time, because SetPushUsers can only run after this
    // constructor has finished.
    RegisterPushApis(m_pushSubscriptions, [this] { return m_pushUsers != nullptr; }, add);
}

// Registering the same group and operation again replaces the earlier handler without notice.
void ApiHandlers::Add(const std::string& group, const std::string& operation, ApiAccess access,
                      Handler handler) {
    m_handlers[group + "/" + operation] = {access, std::move(handler)};
}

bool ApiHandlers::Has(const std::string& group, const std::string& operation) const {
    return m_handlers.count(group + "/" + operation) > 0;
}

// The size test comes first so that address[1] exists. "/" alone and "//host/x.png", which names
// another host, come back unchanged.
std::string OwnAddressOf(const ServiceAddress& self, const std::string& address) {
    if (address.size() < 2 || address[0] != '/' || address[1] == '/') {
        return address;
    }
    return "http://" + self.host + ":" + std::to_string(self.httpPort) + address;
}

ApiResult ApiHandlers::Handle(const ApiCall& call) {
    auto it = m_handlers.find(call.group + "/" + call.operation);
    if (it == m_handlers.end()) {
        return ApiFailure(kCodeUnknownApi, "not served by devcloud");
    }
    const ApiAccess access = it->second.first;
    const CallerKind kind = call.caller.kind;
    // LoginAccount dereferences call.caller.account without a test of its own; this check keeps
    // the other kinds of caller away from it.
    if (access == ApiAccess::AccountLogin && kind != CallerKind::Account) {
        return ApiFailure(kCodeWrongPassword, "sign in with an account identity");
    }
    if (access == ApiAccess::Session && kind != CallerKind::Session) {
        return ApiFailure(kCodeLoginException, "a signed-in session is required");
    }
    // The call is const, so it is copied, body included, to change its time; without an offset the
    // copy is saved.
    if (m_demoClock != nullptr && m_demoClock->OffsetMs() != 0) {
        ApiCall moved = call;
        moved.nowMs = m_demoClock->At(call.nowMs);
        return it->second.second(moved);
    }
    return it->second.second(call);
}

// Called by the router when a sign-in fails its signature check, as such a call never reaches
// Handle. Each call counts one more wrong password.
int ApiHandlers::WrongPassword(const std::string& account, const std::string& clientId) {
    return m_lockout.WrongPassword(account, clientId) ? kCodeImageCodeNeeded : kCodeWrongPassword;
}

ApiResult ApiHandlers::LoginAccount(const ApiCall& call) {
    const FixtureAccount& account = *call.caller.account;
    // The password has already proved right here, but a locked account and client pair must still
    // pass an image code first.
    if (m_lockout.Locked(account.account, call.clientId)) {
        return ApiFailure(kCodeImageCodeNeeded, "check an image code first");
    }
    const std::string pushId = m_pushUsers ? m_pushUsers->PushIdOf(call.clientKind, call.clientId) : std::string();
    if (!pushId.empty() && m_pushUsers->BrokerRefuses(pushId)) {
        // The broker would never give this client its user (its kind is the publisher's name).
        return ApiFailure(kCodeBadParameter, "this client kind can't sign in");
    }
    // The session has to exist before the push id is claimed, since SignedIn takes its id. When
    // the claim is refused the session is removed again, and its key was never sent to the client.
    const Session s = m_sessions.Create(account.account, account.uuid, pushId);
    if (!pushId.empty()) {
        if (m_pushUsers->SignedIn(s.sessionId, account.account, pushId) == PushClientUsers::Claim::Refused) {
            m_sessions.Remove(s.sessionId);
            return ApiFailure(kCodePushIdTaken, "this client is signed in with another account");
        }
        // What other accounts left registered for this push id must not reach its new owner.
        m_pushSubscriptions.KeepOnlyAccount(pushId, account.account);
    } else if (m_pushUsers) {
        // The sign-in stands; the client's push channel will be refused.
        std::cerr << "devcloud: a signed-in client sent no usable kind and client id for a push user" << std::endl;
    }
    // Comes after every refusal above, so a sign-in turned down for its push id is not reported to
    // the lockout as a success.
    m_lockout.SignedIn(account.account, call.clientId);
    ApiResult r;
    r.data["token"] = s.key;
    r.data["refreshToken"] = RandomAlnum(32);
    // Seconds as text, seven days (604800 s) ahead: a call at 1000000 ms gives "605800".
    r.data["expireTime"] = std::to_string(call.nowMs / 1000 + 7 * 24 * 3600);
    r.data["userId"] = account.userId;
    r.data["account"] = account.account;
    r.data["nickname"] = account.nickname;
    r.data["email"] = "";
    r.data["sessionId"] = s.sessionId;
    // The picture the account uploaded last, else the fixture's.
    const std::string uploaded = m_userData.AvatarOf(account.account);
    r.data["avatarUrl"] = uploaded.empty() ? OwnAddressOf(m_self, account.avatarUrl) : uploaded;
    r.data["uuid"] = s.uuid;
    return r;
}

ApiResult ApiHandlers::Logout(const ApiCall& call) {
    // The store's end listener takes the push user away (DevCloudServer).
    m_sessions.Remove(call.caller.session.sessionId);
    return ApiResult();
}

ApiResult ApiHandlers::GetServerConfig(const ApiCall& /*call*/) {
    ApiResult r;
    vtl::Json::Value servers(vtl::Json::arrayValue);
    for (const FixtureServerEntry& e : m_fixture.serverConfig) {
        vtl::Json::Value v(vtl::Json::objectValue);
        v["service"] = e.key;
        // Host and port fall back separately: an entry with a host but port 0 keeps its host and
        // gets devcloud's HTTP port.
        v["host"] = e.host.empty() ? m_self.host : e.host;
        v["port"] = e.port == 0 ? m_self.httpPort : e.port;
        servers.append(v);
    }
    r.data["servers"] = servers;
    return r;
}

ApiResult ApiHandlers::GetImageCode(const ApiCall& call) {
    const ImageCode ic =
        m_imageCodes.Issue(call.body["width"].asInt(), call.body["height"].asInt(), call.nowMs);
    ApiResult r;
    r.data["imageId"] = ic.imageId;
    r.data["imageData"] = ic.imageData;
    r.data["expireSeconds"] = ic.expireSeconds;
    return r;
}

ApiResult ApiHandlers::CheckImageCode(const ApiCall& call) {
    switch (m_imageCodes.Check(call.body["imageId"].asString(), call.body["code"].asString(), call.nowMs)) {
        case ImageCodeVerdict::Wrong:
            return ApiFailure(kCodeImageCodeWrong, "wrong image code");
        case ImageCodeVerdict::Expired:
            return ApiFailure(kCodeImageCodeExpired, "the image code has expired");
        case ImageCodeVerdict::Passed:
            break;
    }
    // A code passed for another scene leaves the lockout as it is. Only the client id is known
    // here, as this API can be called before sign-in.
    if (call.body["scene"].asString() == kSignInScene) {
        m_lockout.ImageCodePassed(call.clientId);
    }
    return ApiResult();
}

ApiResult ApiHandlers::GetLoginQRCode(const ApiCall& call) {
    const std::string id = RandomHex(16);
    {
        std::lock_guard<std::mutex> l(m_qrLock);
        // Expired codes are swept only here, when a new one is asked for. An expiry equal to now
        // still counts as live, as in CheckLoginQRCode: a code issued at 1000 ms is good through
        // 301000 ms.
        for (auto it = m_qrCodes.begin(); it != m_qrCodes.end();) {
            it = it->second < call.nowMs ? m_qrCodes.erase(it) : std::next(it);
        }
        // Making room before the insert keeps the map at kQrCapacity entries or fewer. It is
        // sorted by random id, so the entry that goes is the one with the smallest id, not the
        // oldest.
        if (m_qrCodes.size() >= kQrCapacity) {
            m_qrCodes.erase(m_qrCodes.begin());
        }
        m_qrCodes[id] = call.nowMs + kQrLifetimeMs;
    }
    ApiResult r;
    r.data["qrId"] = id;
    r.data["qrContent"] = "devcloud-login:" + id;
    return r;
}

ApiResult ApiHandlers::CheckLoginQRCode(const ApiCall& call) {
    // No phone confirms codes here: a known code stays "waiting" until it expires.
    bool known = false;
    {
        std::lock_guard<std::mutex> l(m_qrLock);
        auto it = m_qrCodes.find(call.body["qrId"].asString());
        // The expiry is tested again because no sweep may have run since it passed. An id never
        // issued gets the same answer as an expired one.
        known = it != m_qrCodes.end() && it->second >= call.nowMs;
    }
    ApiResult r;
    r.data["qrStatus"] = known ? "waiting" : "expired";
    return r;
}

ApiResult ApiHandlers::LatestVersion(const ApiCall& /*call*/) {
    ApiResult r;
    // An offered update replaces the whole answer; none of the fixture's version fields are mixed
    // into it.
    if (m_updates != nullptr) {
        r.data = m_updates->Answer();
        return r;
    }
    r.data["detail"] = m_fixture.latestVersion.detail;
    r.data["url"] = m_fixture.latestVersion.url;
    r.data["force"] = m_fixture.latestVersion.force ? 1 : 0;
    r.data["version"] = m_fixture.latestVersion.version;
    r.data["sha256"] = "";
    r.data["signature"] = "";
    return r;
}

}  // namespace devcloud
