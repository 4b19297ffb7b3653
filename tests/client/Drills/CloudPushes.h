#pragma once
// The pushes the drills ask devcloud for through its control API, whether the program's push
// client has subscribed, and the signed-in start of the push drills and what they hold. Header only; the test's
// thread.
#include <QString>
#include <QStringList>
#include <QTest>
#include <cstdint>
#include <memory>
#include <string>

#include "CloudWithBroker.h"
#include "DevCloudFixture.h"
#include "SignedInProgram.h"
#include "vtl/JsonText.h"

namespace drill {

// Whether devcloud holds a push subscription of the account.
inline bool Subscribed(devcloudtest::DevCloudFixture& cloud, const std::string& account)
{
    std::string answer;
    if (cloud.Control("GET", "/_control/push/subscriptions", "", &answer) != 200)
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

// Pushes an alarm of the fixture channel (e.g. "c-0002") to the account; the alarm's message
// id, -1 when devcloud did not publish it (its publisher not connected, an unknown channel).
inline int64_t PushAlarm(devcloudtest::DevCloudFixture& cloud, const std::string& channel, const std::string& account)
{
    std::string answer;
    if (cloud.Control("POST", "/_control/alarm/push",
                      "{\"channel\":\"" + channel + "\",\"account\":\"" + account + "\"}", &answer) != 200)
        return -1;
    vtl::Json::Value v;
    if (!vtl::JsonText::Read(answer, &v, vtl::JsonReadOptions::Strict(100)))
        return -1;
    return v["alert"]["msgId"].asInt64();
}

// Pushes a message of the type text to the account; true when devcloud published it.
inline bool PushMessageOfType(devcloudtest::DevCloudFixture& cloud, const std::string& account,
                              const std::string& type, int64_t msgId)
{
    vtl::Json::Value body(vtl::Json::objectValue);
    body["account"] = account;
    body["message"] = "[{\"content\":{\"alert\":{\"msgId\":" + std::to_string(msgId) + ",\"msgType\":\"" + type +
                      "\",\"msgTime\":0,\"msgTitle\":\"\",\"msgBody\":\"\"}}}]";
    return cloud.Control("POST", "/_control/push", vtl::JsonText::WriteCompact(body)) == 200;
}

// Starts devcloud with its broker (into *pushed), signs the program in with alarm pop-ups on,
// and waits until its push client has subscribed; empty on success, else what failed.
inline QString SignInForPushes(SignedInProgram& program, std::unique_ptr<CloudWithBroker>* pushed)
{
    *pushed = std::make_unique<CloudWithBroker>(devcloudtest::DevCloudFixture::SignInArgs());
    if (!(*pushed)->Started())
        return QString::fromUtf8((*pushed)->Error());
    devcloudtest::DevCloudFixture& cloud = (*pushed)->Cloud();
    // Alarms pop up only with the prompt on.
    if (!program.SignInTo(cloud, "[NormalConfig]\nMessagePrompt=1\n"))
        return QStringLiteral("the sign-in failed");
    if (!QTest::qWaitFor([&] { return Subscribed(cloud, cloud.DemoAccount()); }, kWaitMs))
        return QStringLiteral("the push client did not subscribe");
    return QString();
}

// The signed-in program with devcloud and its broker, as the push drills hold it for their
// steps: Start in initTestCase; the test's cleanupTestCase compares UnexpectedPrompts with none,
// then End (the program goes first, then the cloud).
struct ProgramWithBroker {
    // Empty on success, else what failed (see SignInForPushes).
    QString Start()
    {
        program = std::make_unique<SignedInProgram>();
        const QString failed = SignInForPushes(*program, &pushed);
        if (failed.isEmpty())
            cloud = &pushed->Cloud();
        return failed;
    }
    // What the program asked that no step expected (nothing before the start).
    QStringList UnexpectedPrompts() { return program ? program->Prompts().Unexpected() : QStringList(); }
    void End()
    {
        program.reset();
        cloud = nullptr;
        pushed.reset();
    }
    ~ProgramWithBroker() { End(); }

    std::unique_ptr<SignedInProgram> program;
    std::unique_ptr<CloudWithBroker> pushed;
    devcloudtest::DevCloudFixture* cloud = nullptr;
};

}  // namespace drill
