#pragma once
// devcloud publishing to its own MQTT broker, both on free loopback ports, for tests of the
// whole program: the broker takes the program's push client under the identity the program
// makes on this machine (its push id from QCommon's MAC text), and devcloud names the broker
// as the push server. Header only; the test links vesk_broker_fixture, vesk_devcloud_fixture
// and cpm. The test's thread.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include <push/PushIdentity.h>
#include <push/PushSettings.h>

#include "Common/QCommon.h"
#include "DevCloudFixture.h"
#include "MosquittoBroker.h"
#include "vtl/JsonText.h"

class CloudWithBroker {
public:
    // extraArgs go to devcloud besides the broker's (e.g. DevCloudFixture::SignInArgs()); media:
    // whether devcloud runs its media server too.
    explicit CloudWithBroker(std::vector<std::string> extraArgs,
                             devcloudtest::DevCloudFixture::Media media = devcloudtest::DevCloudFixture::Media::kOff)
    {
        std::string error;
        if (!m_broker.Start(&error) || !m_files.isValid()) {
            m_error = "broker: " + error;
            return;
        }
        const QString publisherFile = m_files.filePath(QStringLiteral("publisher"));
        QFile file(publisherFile);
        if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
            file.write(QByteArray::fromStdString(m_broker.PublisherPassword()) + "\n") <= 0) {
            m_error = "cannot write the publisher's password";
            return;
        }
        file.close();
        using Tarvolin::SDK::PushIdentity;
        using Tarvolin::SDK::PushSettings;
        const std::string pushId =
            PushIdentity::MakePushId("pc", QCommon::Instance()->GetMacAddress().toStdString(), PushSettings::AppId());
        if (!m_broker.AddUser(pushId, PushIdentity::MakePassword(pushId, PushSettings::AppSecret()))) {
            m_error = "the broker did not take the program's push user";
            return;
        }
        extraArgs.insert(extraArgs.end(), {"--push-broker", m_broker.Host() + ":" + std::to_string(m_broker.Port()),
                                           "--push-user", m_broker.PublisherUser(), "--push-password-file",
                                           publisherFile.toStdString()});
        m_cloud = std::make_unique<devcloudtest::DevCloudFixture>(extraArgs, media);
        if (!m_cloud->Started())
            m_error = "devcloud: " + m_cloud->StartError();
    }
    ~CloudWithBroker()
    {
        m_cloud.reset();  // devcloud first: it publishes to the broker
        m_broker.Stop();
    }
    CloudWithBroker(const CloudWithBroker&) = delete;
    CloudWithBroker& operator=(const CloudWithBroker&) = delete;

    bool Started() const { return m_error.empty() && m_cloud; }
    const char* Error() const { return m_error.c_str(); }
    devcloudtest::DevCloudFixture& Cloud() { return *m_cloud; }
    // The broker, for drills that stop or restart it (MosquittoBroker::Restart keeps its port).
    MosquittoBroker& Broker() { return m_broker; }
    // A private folder for the test's own files (removed with the object).
    QString FilePath(const QString& name) const { return m_files.filePath(name); }
    // Whether devcloud knows a push subscription of the account (the program's push client has
    // subscribed for it).
    bool Subscribed(const std::string& account)
    {
        std::string answer;
        if (!m_cloud || m_cloud->Control("GET", "/_control/push/subscriptions", "", &answer) != 200)
            return false;
        vtl::Json::Value v;
        if (!vtl::JsonText::Read(answer, &v, vtl::JsonReadOptions::Strict(100)))
            return false;
        for (const auto& s : v["subscriptions"]) {
            if (s["account"].asString() == account)
                return true;
        }
        return false;
    }

private:
    MosquittoBroker m_broker;
    QTemporaryDir m_files;
    std::unique_ptr<devcloudtest::DevCloudFixture> m_cloud;
    std::string m_error;
};
