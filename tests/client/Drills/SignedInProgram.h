#pragma once
// What the in-process fault drills share: the whole program over the real logic library and
// its real windows, offscreen, signed in to a devcloud with the demo account. The settings
// sandbox points the program at the cloud; the program session (ProgramSession) puts in the
// prompt answerer and the doubles, and the monitor's pages are the program's own but for the
// device-configuration page (a web page, not under drill here). Leaving the event loop is
// recorded instead of run.
//
// One object per test program (it wires QCommon as the start-up does, once): the logic library cannot come back after it is released, so a
// drill's steps run in order on one session. GUI thread only.
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTest>
#include <memory>

#include "../MainWindow/MainWindowFixture.h"
#include "Common/QCommon.h"
#include "DevCloudFixture.h"
#include "Monitor/Monitor.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "ProgramSession.h"

namespace drill {

constexpr int kWaitMs = 120000;  // bounds a broken build; a loaded machine takes its time

class SignedInProgram {
public:
    // The doubles are installed at once: the machine id decides the program's push identity,
    // which a broker fixture needs before the cloud starts.
    SignedInProgram()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        QDir().mkpath(m_sandbox.PublicDir());
        ResetClientApp();
        // As the start-up does: a forced-logout result of any manager reaches the notice.
        QCommon::Instance()->Init();
        m_program = std::make_unique<ProgramSession>(&m_pages);
    }
    // Points the program at devcloud's HTTP port; systemConfig: SystemConfig.ini's text (none
    // when empty).
    void UseCloud(int cloudPort, const QByteArray& systemConfig = QByteArray())
    {
        ProgramSession::WriteCloudSettings(m_sandbox, cloudPort);
        if (!systemConfig.isEmpty())
            m_sandbox.WritePublicFile("SystemConfig.ini", systemConfig);
        SettingsSandbox::ReloadSettings();
    }
    // The program session goes first (it closes the program and puts back what it replaced),
    // then the pages and the sandbox.
    ~SignedInProgram() = default;
    SignedInProgram(const SignedInProgram&) = delete;
    SignedInProgram& operator=(const SignedInProgram&) = delete;

    // Signs in through the sign-in window as a person does; true when the main window is there.
    bool SignIn(const QString& account, const QString& password)
    {
        bool accepted = false;
        if (!m_program->SignIn(account, password, &accepted) || !accepted)
            return false;
        m_window = ProgramSession::Window();
        return m_window != nullptr;
    }

    // Points the program at devcloud and signs in with its demo account.
    bool SignInTo(devcloudtest::DevCloudFixture& cloud, const QByteArray& systemConfig = QByteArray())
    {
        UseCloud(cloud.HttpPort(), systemConfig);
        return SignIn(QString::fromStdString(cloud.DemoAccount()), QString::fromStdString(cloud.DemoPassword()));
    }

    // Opens the monitor from its workbench tile; true once it is shown with its trees in the
    // state (loaded, or failed when the cloud cannot be reached).
    bool OpenMonitor(int state = Monitor::kStateLoaded)
    {
        if (!ProgramSession::ClickMonitorTile(m_window).isEmpty())
            return false;
        return QTest::qWaitFor(
            [&] {
                return m_window->CurrentPage() == static_cast<QWidget*>(m_window->MonitorPage()) &&
                       m_window->MonitorPage()->RefreshState() == state;
            },
            kWaitMs);
    }

    MainFrame* Window() const { return m_window; }
    // The monitor's live page (null before the main window is there).
    RealMonitor* LivePage() const
    {
        return m_window ? dynamic_cast<RealMonitor*>(m_window->MonitorPage()->GetRealMonitor()) : nullptr;
    }
    PromptAnswerer& Prompts() { return m_program->Prompts(); }
    // The codes the program left its event loop with, in order.
    const QList<int>& Exits() const { return m_program->Exits(); }
    SettingsSandbox& Sandbox() { return m_sandbox; }

    // Starts devcloud with its media server (into *cloud), signs in with its demo account and
    // opens the monitor; empty on success, else what failed.
    QString SignInToMonitorWithMedia(std::unique_ptr<devcloudtest::DevCloudFixture>* cloud)
    {
        *cloud = std::make_unique<devcloudtest::DevCloudFixture>(devcloudtest::DevCloudFixture::SignInArgs(),
                                                                 devcloudtest::DevCloudFixture::Media::kOn);
        if (!(*cloud)->Started())
            return QString::fromStdString((*cloud)->StartError());
        if (!SignInTo(**cloud))
            return QStringLiteral("the sign-in failed");
        if (!OpenMonitor())
            return QStringLiteral("the monitor did not open with its trees loaded");
        return QString();
    }

private:
    SettingsSandbox m_sandbox;
    main_window_test::ProgramPages m_pages;
    std::unique_ptr<ProgramSession> m_program;
    MainFrame* m_window = nullptr;
};

}  // namespace drill
