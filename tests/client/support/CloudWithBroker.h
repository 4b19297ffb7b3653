#pragma once
// devcloud publishing to its own MQTT broker, both on free loopback ports, for tests of the
// whole program: devcloud names the broker as the push server and gives the program's push
// client its broker user when the program signs in (the app's id and secret as the program
// has them, PushSettings), as run.sh sets it up. Header only; the test links
// vesk_broker_fixture, vesk_devcloud_fixture and cpm. The test's thread.
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include <push/PushSettings.h>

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
        using Tarvolin::SDK::PushSettings;
        const std::vector<std::string> push = m_broker.DevCloudArgs(PushSettings::AppId(), PushSettings::AppSecret());
        extraArgs.insert(extraArgs.end(), push.begin(), push.end());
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
