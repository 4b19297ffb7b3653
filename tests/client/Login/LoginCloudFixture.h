#pragma once
// What the sign-in tests against devcloud share: devcloud started as run.sh starts it (an image
// code after three wrong passwords), a settings sandbox whose Settings.ini names it, a fixed
// machine id, the prompt answerer, and the real logic library brought up and connected by the
// application object (with the core's observers). Construct it inside the test function and
// QVERIFY(Ready()) first; ShutDown (or the destructor) shuts the library down. One per process: the library
// object cannot come back after UnInstance.
#include <string>

#include "Common/QCommon.h"
#include "DevCloudFixture.h"
#include "LoginFixture.h"

namespace login_test {

class LoginCloudFixture {
public:
    LoginCloudFixture() : cloud(devcloudtest::DevCloudFixture::SignInArgs()), machine("0123456789abcdef0123456789abcdef")
    {
        if (!cloud.Started()) {
            m_error = "devcloud: " + cloud.StartError();
            return;
        }
        QDir().mkpath(sandbox.PublicDir());
        sandbox.WritePublicFile("Settings.ini", QByteArray("[Domain]\nServerAddress=127.0.0.1\nServerPort=") +
                                                    QByteArray::number(cloud.HttpPort()) + "\nHttps=0\n");
        SettingsSandbox::ReloadSettings();
        ResetClientApp();
        previousId = DesktopServices::Install(&machine);
        prompts = std::make_unique<PromptAnswerer>();
        if (theClientApp.InitLogic() != 0) {
            m_error = "the logic library did not start";
            return;
        }
        QCommon::Instance()->RegisterObservers();
        m_ready = true;
    }
    ~LoginCloudFixture()
    {
        ShutDown();
        if (previousId)
            DesktopServices::Install(previousId);
        ResetClientApp();
    }
    LoginCloudFixture(const LoginCloudFixture&) = delete;
    LoginCloudFixture& operator=(const LoginCloudFixture&) = delete;

    bool Ready() const { return m_ready; }
    // The application object's shutdown of the library (once); what UnInit answered.
    int ShutDown()
    {
        if (!m_ready)
            return 0;
        m_ready = false;
        return theClientApp.UnInit();
    }
    const char* Error() const { return m_error.c_str(); }
    QString Account() const { return QString::fromStdString(cloud.DemoAccount()); }
    QString Password() const { return QString::fromStdString(cloud.DemoPassword()); }

    devcloudtest::DevCloudFixture cloud;
    SettingsSandbox sandbox;
    desktop::MachineIdDouble machine;
    desktop::MachineId* previousId = nullptr;
    std::unique_ptr<PromptAnswerer> prompts;

private:
    bool m_ready = false;
    std::string m_error;
};

}  // namespace login_test
