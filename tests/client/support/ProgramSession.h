#pragma once
// The whole program in the test's own process, over the real logic library and its real
// windows. While a ProgramSession exists the machine id (fixed), the monitor's page factory (the
// test's), the window stacking and the tray are doubles, and a PromptAnswerer stands in for the
// person. SignIn runs the program's start-up and signs an account in through the sign-in dialog
// as a person does; leaving the event loop is then recorded instead of run. OpenMonitor opens
// the monitor page from its workbench tile. Close ends the program's session (UnInit, then the
// application object as at load); the destructor closes it when that was not done, drops the
// answerer and puts back what it replaced.
//
// The doubles are installed at once: the machine id decides the program's push identity, which
// a broker fixture reads when it starts. The test keeps its own settings sandbox and cloud, and
// makes the session after whatever must come before the doubles.
//
// Header only: the test links vesk_client_test_support and vesk_desktop_doubles. One session at
// a time (the logic library cannot come back after it is released); GUI thread only.
#include <QByteArray>
#include <QDialog>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <memory>

#include "ClientAppReset.h"
#include "Common/DesktopServices.h"
#include "MachineIdDouble.h"
#include "MainFrame/MainFrame.h"
#include "MainFrame/OperatePlatform/AppListView.h"
#include "MainFrame/OperatePlatform/ModuleItem.h"
#include "MainFrame/OperatePlatform/OperatePlatform.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/Monitor.h"
#include "Monitor/MonitorPageFactory.h"
#include "PromptAnswerer.h"
#include "SettingsSandbox.h"
#include "SystemTrayMakerDouble.h"
#include "WindowStackingDouble.h"

class ProgramSession {
public:
    // How long a step the session waits for may take at most (the dialog to close, the tiles, the
    // trees).
    static constexpr int kWaitMs = 120000;  // bounds a broken build; a loaded machine takes its time

    // Installs the doubles and `pages` (not owned; it outlives the session).
    explicit ProgramSession(MonitorPageFactory* pages)
    {
        m_previousId = DesktopServices::Install(&m_machine);
        m_previousPages = MonitorPageFactory::Install(pages);
        m_previousStacking = desktop::WindowStacking::Install(&m_stacking);
        m_previousTray = desktop::SystemTrayMaker::Install(&m_trays);
        m_prompts = std::make_unique<PromptAnswerer>();
    }
    ~ProgramSession()
    {
        Close();
        m_prompts.reset();
        desktop::SystemTrayMaker::Install(m_previousTray);
        desktop::WindowStacking::Install(m_previousStacking);
        MonitorPageFactory::Install(m_previousPages);
        DesktopServices::Install(m_previousId);
    }
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    // Points the program at a cloud on loopback over plain HTTP: the sandbox's Settings.ini.
    // The settings are not reloaded here.
    static void WriteCloudSettings(SettingsSandbox& sandbox, int httpPort)
    {
        sandbox.WritePublicFile("Settings.ini", QByteArray("[Domain]\nServerAddress=127.0.0.1\nServerPort=") +
                                                    QByteArray::number(httpPort) + "\nHttps=0\n");
    }

    // Fills the sign-in dialog's account and password, clicks its sign-in button and waits for
    // the dialog to close accepted; whether it did within the wait.
    static bool SubmitSignIn(QDialog* dialog, const QString& account, const QString& password)
    {
        Field<QLineEdit>(dialog, "leUser")->setText(account);
        Field<QLineEdit>(dialog, "lePwd")->setText(password);
        Field<QPushButton>(dialog, "btnLogin")->click();
        return QTest::qWaitFor([dialog] { return dialog->result() == QDialog::Accepted; }, kWaitMs);
    }

    // Runs the program's start-up (QGRTClientApp::Init), answering its sign-in dialog with the
    // account and password; what Init returned. `accepted` (when given) tells whether the dialog
    // closed accepted within the wait.
    bool SignIn(const QString& account, const QString& password, bool* accepted = nullptr)
    {
        bool submitted = false;
        m_prompts->ExpectExec(QStringLiteral("LoginDlg"), QDialog::Accepted,
                              [&](QDialog* dialog) { submitted = SubmitSignIn(dialog, account, password); });
        const bool started = theClientApp.Init();
        if (accepted)
            *accepted = submitted;
        if (MainFrame* window = Window())
            window->SetExitLoop([this](int code) { m_exits << code; });
        m_closed = false;
        return started;
    }
    // The same with a cloud fixture's demo account.
    template <typename Cloud>
    bool SignInAsDemo(Cloud& cloud, bool* accepted = nullptr)
    {
        return SignIn(QString::fromStdString(cloud.DemoAccount()),
                      QString::fromStdString(cloud.DemoPassword()), accepted);
    }

    // Clicks the first tile of the main window's workbench (the monitor's) once the workbench
    // lists its tiles; empty when clicked, else what was missing.
    static QString ClickMonitorTile(MainFrame* window)
    {
        OperatePlatform* workbench = window->Workbench();
        if (!QTest::qWaitFor([&] { return !workbench->AppList()->ItemList().isEmpty(); }, kWaitMs))
            return QStringLiteral("no workbench tiles");
        auto* tile = dynamic_cast<ModuleItem*>(workbench->AppList()->ItemList().first());
        if (!tile)
            return QStringLiteral("no monitor tile");
        tile->ClickAt(tile->boundingRect().center());
        return QString();
    }
    // Opens the monitor page from its tile and waits for its trees to load the organisation;
    // empty when they did, else what failed.
    static QString OpenMonitor(MainFrame* window)
    {
        const QString notClicked = ClickMonitorTile(window);
        if (!notClicked.isEmpty())
            return notClicked;
        if (!QTest::qWaitFor([&] { return window->MonitorPage()->RefreshState() == Monitor::kStateLoaded; },
                             kWaitMs))
            return QStringLiteral("the organisation did not load");
        return QString();
    }

    // Ends the program's session: UnInit, then the application object as at load. Once.
    void Close()
    {
        if (m_closed)
            return;
        m_closed = true;
        theClientApp.UnInit();
        ResetClientApp();
    }

    // The program's main window (null before the start-up made one).
    static MainFrame* Window() { return dynamic_cast<MainFrame*>(theClientApp.m_pMainFrame); }
    PromptAnswerer& Prompts() { return *m_prompts; }
    // The codes the program left its event loop with, in order.
    const QList<int>& Exits() const { return m_exits; }

private:
    // The dialog's child of that name; the test cannot go on without it.
    template <typename T>
    static T* Field(QWidget* parent, const char* name)
    {
        T* child = parent->findChild<T*>(QLatin1String(name));
        if (!child)
            qFatal("the sign-in dialog has no %s", name);
        return child;
    }

    desktop::MachineIdDouble m_machine{QStringLiteral("0123456789abcdef0123456789abcdef")};
    desktop::MachineId* m_previousId = nullptr;
    MonitorPageFactory* m_previousPages = nullptr;
    desktop::WindowStackingDouble m_stacking;
    desktop::WindowStacking* m_previousStacking = nullptr;
    desktop::SystemTrayMakerDouble m_trays;
    desktop::SystemTrayMaker* m_previousTray = nullptr;
    std::unique_ptr<PromptAnswerer> m_prompts;
    QList<int> m_exits;
    bool m_closed = false;
};
