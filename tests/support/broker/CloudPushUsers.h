#pragma once
// For tests and benchmarks of the push client that run without a cloud: push clients get their
// broker users on a MosquittoBroker through devcloud's own code, the way devcloud gives them at
// a sign-in (PushClientUsers over the publisher's connection, PushPublisher). Header only; the
// user links devcloud_core. One thread uses an object (the test's).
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
          m_users(devcloud::PushApp{appId, appSecret},
                  [this](const vtl::Json::Value& commands, std::string* error) {
                      return m_publisher.RunBrokerCommands(commands, kWaitMs, error);
                  }) {}

    // Connects the publisher; false with *error when it could not.
    bool Start(std::string* error) { return m_publisher.Start(kWaitMs, error); }
    // The client of kind "pc" with this client id signs in: its push id gets its user.
    bool SignIn(const std::string& clientId, std::string* error)
    {
        return m_users.SignedIn("session-" + clientId, "pc", clientId, error);
    }
    // It signs out: the user goes.
    bool SignOut(const std::string& clientId, std::string* error)
    {
        return m_users.SignedOut("session-" + clientId, error);
    }

private:
    devcloud::PushPublisher m_publisher;
    devcloud::PushClientUsers m_users;
};
