#pragma once
// What the in-process fault drills share: the whole program over the real logic library and
// its real windows, offscreen, signed in to a devcloud with the demo account. The settings
// sandbox points the program at the cloud, the prompt answerer stands in for the person, the
// machine id, window stacking and tray are doubles, and the monitor's pages are the program's
// own but for the device-configuration page (a web page, not under drill here). Leaving the
// event loop is recorded instead of run.
//
// One object per test program (it wires QCommon as the start-up does, once): the logic library cannot come back after it is released, so a
// drill's steps run in order on one session. GUI thread only.
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <vector>

#include "../MainWindow/MainWindowFixture.h"
#include "Common/QCommon.h"
#include "MainFrame/OperatePlatform/AppListView.h"
#include "MainFrame/OperatePlatform/ModuleItem.h"
#include "MainFrame/OperatePlatform/OperatePlatform.h"
#include "DevCloudFixture.h"
#include "Monitor/Monitor.h"
#include "Monitor/RealMonitor/RealMonitor.h"

namespace drill {

constexpr int kWaitMs = 30000;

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
        m_previousId = DesktopServices::Install(&m_machine);
        m_previousPages = MonitorPageFactory::Install(&m_pages);
        m_previousStacking = desktop::WindowStacking::Install(&m_stacking);
        m_previousTray = desktop::SystemTrayMaker::Install(&m_trays);
        m_prompts = std::make_unique<PromptAnswerer>();
    }
    // Points the program at devcloud's HTTP port; systemConfig: SystemConfig.ini's text (none
    // when empty).
    void UseCloud(int cloudPort, const QByteArray& systemConfig = QByteArray())
    {
        m_sandbox.WritePublicFile("Settings.ini", QByteArray("[Domain]\nServerAddress=127.0.0.1\nServerPort=") +
                                                      QByteArray::number(cloudPort) + "\nHttps=0\n");
        if (!systemConfig.isEmpty())
            m_sandbox.WritePublicFile("SystemConfig.ini", systemConfig);
        SettingsSandbox::ReloadSettings();
    }
    ~SignedInProgram()
    {
        theClientApp.UnInit();
        ResetClientApp();
        m_prompts.reset();
        desktop::SystemTrayMaker::Install(m_previousTray);
        desktop::WindowStacking::Install(m_previousStacking);
        MonitorPageFactory::Install(m_previousPages);
        DesktopServices::Install(m_previousId);
    }
    SignedInProgram(const SignedInProgram&) = delete;
    SignedInProgram& operator=(const SignedInProgram&) = delete;

    // Signs in through the sign-in window as a person does; true when the main window is there.
    bool SignIn(const QString& account, const QString& password)
    {
        bool accepted = false;
        m_prompts->ExpectExec(QStringLiteral("LoginDlg"), QDialog::Accepted, [&](QDialog* dialog) {
            login_test::Child<QLineEdit>(dialog, "leUser")->setText(account);
            login_test::Child<QLineEdit>(dialog, "lePwd")->setText(password);
            login_test::Child<QPushButton>(dialog, "btnLogin")->click();
            accepted = QTest::qWaitFor([dialog] { return dialog->result() == QDialog::Accepted; }, kWaitMs);
        });
        if (!theClientApp.Init() || !accepted)
            return false;
        m_window = dynamic_cast<MainFrame*>(theClientApp.m_pMainFrame);
        if (!m_window)
            return false;
        m_window->SetExitLoop([this](int code) { m_exits << code; });
        return true;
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
        OperatePlatform* workbench = m_window->Workbench();
        if (!QTest::qWaitFor([&] { return !workbench->AppList()->ItemList().isEmpty(); }, kWaitMs))
            return false;
        auto* tile = dynamic_cast<ModuleItem*>(workbench->AppList()->ItemList().first());
        if (!tile)
            return false;
        tile->ClickAt(tile->boundingRect().center());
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
    PromptAnswerer& Prompts() { return *m_prompts; }
    // The codes the program left its event loop with, in order.
    const QList<int>& Exits() const { return m_exits; }
    SettingsSandbox& Sandbox() { return m_sandbox; }

private:
    SettingsSandbox m_sandbox;
    std::unique_ptr<PromptAnswerer> m_prompts;
    desktop::MachineIdDouble m_machine{QStringLiteral("0123456789abcdef0123456789abcdef")};
    desktop::MachineId* m_previousId = nullptr;
    main_window_test::ProgramPages m_pages;
    MonitorPageFactory* m_previousPages = nullptr;
    desktop::WindowStackingDouble m_stacking;
    desktop::WindowStacking* m_previousStacking = nullptr;
    desktop::SystemTrayMakerDouble m_trays;
    desktop::SystemTrayMaker* m_previousTray = nullptr;
    MainFrame* m_window = nullptr;
    QList<int> m_exits;
};

}  // namespace drill
