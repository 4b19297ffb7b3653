#pragma once
// For tests and benchmarks of the push client that run without a cloud: push clients get their
// broker users on a MosquittoBroker through devcloud's own code, the way devcloud gives them at
// a sign-in (PushClientUsers over the publisher's connection, PushPublisher), all under one
// account. Header only; the user links devcloud_core. One thread uses an object (the test's).
#include <memory>
#include <string>

#include "MosquittoBroker.h"
#include "PushClientUsers.h"
#include "PushPublisher.h"

class CloudPushUsers {
public:
    static constexpr int kWaitMs = 10000;

    // The app whose client ids the users are made for; the broker must be running.
    CloudPushUsers(const MosquittoBroker& broker, const std::string& appId, const std::string& appSecret)
        : m_publisher(devcloud::PushBrokerSettings{broker.Host(), broker.Port(), broker.PublisherUser(),
                                                   broker.PublisherPassword()}),
          m_users(devcloud::PushApp{appId, appSecret}, broker.PublisherUser(),
                  [this](const devcloud::PushUserChange& change, std::string* error) {
                      return m_publisher.RunUserChange(change, kWaitMs, error);
                  }) {
        m_publisher.SetSessionListener([this] { m_users.BrokerSessionBegan(); });
    }
    ~CloudPushUsers() { m_publisher.SetSessionListener(nullptr); }

    // Connects the publisher; false with *error when it could not.
    bool Start(std::string* error) { return m_publisher.Start(kWaitMs, error); }
    // The client of kind "pc" with this client id signs in: its push id gets its user (waits
    // until the broker has it).
    bool SignIn(const std::string& clientId, std::string* error)
    {
        const std::string pushId = m_users.PushIdOf("pc", clientId);
        if (pushId.empty() ||
            m_users.SignedIn("session-" + clientId, kAccount, pushId) != devcloud::PushClientUsers::Claim::Bound) {
            *error = "no push id for client " + clientId;
            return false;
        }
        return Settled(pushId, error);
    }
    // It signs out: the user goes (waits until the broker has removed it).
    bool SignOut(const std::string& clientId, std::string* error)
    {
        m_users.SignedOut("session-" + clientId);
        return Settled(m_users.PushIdOf("pc", clientId), error);
    }

private:
    static constexpr const char* kAccount = "push-tests";

    bool Settled(const std::string& pushId, std::string* error)
    {
        if (m_users.WaitSettled(pushId, kWaitMs)) {
            return true;
        }
        *error = "the broker did not take the change of user " + pushId + " in time";
        return false;
    }

    devcloud::PushPublisher m_publisher;
    devcloud::PushClientUsers m_users;
};
