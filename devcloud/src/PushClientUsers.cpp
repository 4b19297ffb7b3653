#include "PushClientUsers.h"

#include <push/PushIdentity.h>
#include <tamrix/Signature.h>

#include <fstream>

#include "PushBrokerUsers.h"
#include "PushSubscriptions.h"

namespace devcloud {

using Tarvolin::SDK::PushIdentity;

bool PushClientUsers::ReadAppFile(const std::string& path, PushApp* app, std::string* error) {
    std::ifstream in(path);
    PushApp read;
    if (!in || !std::getline(in, read.id) || !std::getline(in, read.secret)) {
        *error = "cannot read the app id and secret from " + path;
        return false;
    }
    if (read.id.empty() || read.secret.empty() || !PushIdentity::IsValidAppId(read.id)) {
        *error = path + " must hold the app id (printable ASCII) and the secret on two lines";
        return false;
    }
    *app = std::move(read);
    return true;
}

std::string PushClientUsers::ClientKindOf(const std::string& uaHeader) {
    std::string kind;
    if (!tamrix::PercentDecode(uaHeader.substr(0, uaHeader.find(',')), &kind) ||
        !PushIdentity::IsValidClientType(kind)) {
        return std::string();
    }
    return kind;
}

bool PushClientUsers::SignedIn(const std::string& sessionId, const std::string& clientKind,
                               const std::string& clientId, std::string* error) {
    if (!PushIdentity::IsValidClientType(clientKind) || !PushIdentity::IsValidClientId(clientId)) {
        *error = "the client sent no usable kind and client id";
        return false;
    }
    const std::string pushId = PushIdentity::MakePushId(clientKind, clientId, m_app.id);
    if (!PushSubscriptions::IsValidPushId(pushId)) {
        *error = "the client's push id is not a valid broker user name";
        return false;
    }
    std::lock_guard<std::mutex> l(m_lock);
    if (m_pushIdOfSession.count(sessionId) > 0) {
        return true;
    }
    if (m_sessionsOfPushId[pushId] == 0 &&
        !m_run(PushBrokerUsers::AddCommands(pushId, PushIdentity::MakePassword(pushId, m_app.secret)), error)) {
        m_sessionsOfPushId.erase(pushId);
        return false;
    }
    ++m_sessionsOfPushId[pushId];
    m_pushIdOfSession[sessionId] = pushId;
    return true;
}

bool PushClientUsers::SignedOut(const std::string& sessionId, std::string* error) {
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_pushIdOfSession.find(sessionId);
    if (it == m_pushIdOfSession.end()) {
        return true;
    }
    const std::string pushId = it->second;
    m_pushIdOfSession.erase(it);
    if (--m_sessionsOfPushId[pushId] > 0) {
        return true;
    }
    m_sessionsOfPushId.erase(pushId);
    return m_run(PushBrokerUsers::RemoveCommands(pushId), error);
}

std::set<std::string> PushClientUsers::Users() const {
    std::lock_guard<std::mutex> l(m_lock);
    std::set<std::string> users;
    for (const auto& entry : m_sessionsOfPushId) {
        users.insert(entry.first);
    }
    return users;
}

}  // namespace devcloud
