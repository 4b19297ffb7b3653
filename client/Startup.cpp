#include "Startup.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QTextCodec>
#include <QTranslator>
#include <cstdio>
#include <cstring>
#include <ios>
#include <memory>
#include <stdexcept>

#include "Common/DesktopServices.h"
#include "Common/QCommon.h"
#include "DebugTool/MiniDumpHelper.h"
#include "DebugTool/QtMessageLog.h"
#include "MainFrame/MyApplication.h"
#include "MainFrame/MyFilter.h"
#include "MainFrame/QGRTClientApp.h"
#include "MainFrame/UiFontFamily.h"
#include "ProcessServer.h"
#include "System/QSystem.h"
#include "System/SettingsFile.h"
#include "System/UpdateStartedNotice.h"
#include "desktop/Restarter.h"
#include "desktop/TerminationSignals.h"
#include "vtl/DPrintLog.h"

namespace {

const char kWebEngineSandboxVariable[] = "QTWEBENGINE_DISABLE_SANDBOX";
const char kWebEngineFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
// The web engine's own messages that still reach standard error: the fatal ones.
const char kWebEngineLogLevel[] = "--log-level=3";

void LogException(const std::exception& e)
{
    vtl::DPrintLog::instance()->Log("main.cpp", __LINE__, "main", "", 6, "exc.what = %s", e.what());
}

// Loads the translator from the stored file name (no folder, no suffix: relative to the program
// folder, which is the current folder); installs it only when it loaded.
// Installs the translation file name + ".qm" of the program's folder; data keeps its bytes
// while the translator lives.
void InstallTranslator(QTranslator& translator, QByteArray& data, const QString& name)
{
    QString why;
    const QString path = QSystem::ProgramFolder() + QLatin1Char('/') + name + QStringLiteral(".qm");
    if (!SettingsFile::IsPlainName(name) ||
        !SettingsFile::ReadRegular(path, SettingsFile::kMaxTranslationBytes, &data, &why)) {
        VTL_LOG("Startup", 4, "the translation %s %s: not loaded", name.toUtf8().constData(), why.toUtf8().constData());
        return;
    }
    if (translator.load(reinterpret_cast<const uchar*>(data.constData()), data.size()))
        QCoreApplication::installTranslator(&translator);
}

// What the pages stored goes with the run: the browser-cache folder is emptied once the
// application object, and the web engine with it, is gone (the engine no longer writes there).
class BrowserCacheEmptiedAtEnd {
public:
    BrowserCacheEmptiedAtEnd() = default;
    BrowserCacheEmptiedAtEnd(const BrowserCacheEmptiedAtEnd&) = delete;
    BrowserCacheEmptiedAtEnd& operator=(const BrowserCacheEmptiedAtEnd&) = delete;
    ~BrowserCacheEmptiedAtEnd() { QSystem::ClearDirectory(m_folder); }
    // The folder this run's pages used (empty: none).
    void Set(const QString& folder) { m_folder = folder; }

private:
    QString m_folder;
};

struct QtMessagesLogged {
    QtMessagesLogged() { QtMessageLog::Install(); }
    ~QtMessagesLogged() { QtMessageLog::Uninstall(); }
    QtMessagesLogged(const QtMessagesLogged&) = delete;
    QtMessagesLogged& operator=(const QtMessagesLogged&) = delete;
};

// Clears theApplication when the application object goes.
struct ApplicationPointer {
    explicit ApplicationPointer(MyApplication* app) { theApplication = app; }
    ~ApplicationPointer() { theApplication = nullptr; }
};

// What the client made from its start on (the sign-in window, the main window and what hangs on
// them, the logic) goes before the application object, however the run ends: at its end below,
// or when an exception ends it on the way (the main window may exist by then). What their
// destructors leave to deleteLater goes too: no event loop runs any more to do it. The log is
// closed last.
class ClientAppEnded {
public:
    ClientAppEnded() = default;
    ClientAppEnded(const ClientAppEnded&) = delete;
    ClientAppEnded& operator=(const ClientAppEnded&) = delete;
    ~ClientAppEnded() { End(); }
    // From here on the client has things to end.
    void Arm() { m_armed = true; }
    void End()
    {
        if (!m_armed)
            return;
        m_armed = false;
        theClientApp.UnInit();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    bool m_armed = false;
};

int Run(int argc, char** argv)
{
    qRegisterMetaType<int64_t>("int64_t");
    QCommon::Instance()->Init();

    // Qt's own messages (its web engine's and web channel's among them) go to the print log,
    // bounded, until everything of Qt is gone.
    QtMessagesLogged qtMessages;
    BrowserCacheEmptiedAtEnd browserCache;
    // The filter outlives the application object that uses it.
    const std::unique_ptr<MyFilter> filter = std::make_unique<MyFilter>();
    MyApplication app(argc, argv);
    app.installNativeEventFilter(filter.get());
    ApplicationPointer appPointer(&app);
    ClientAppEnded clientApp;
    QCoreApplication::setApplicationName(QStringLiteral("veskPro"));

    // SIGTERM, SIGINT and SIGHUP refuse the sign-in window or leave the event loop; the normal
    // shutdown below follows. In place before the control socket and the single-instance lock
    // are made, so that a signal at any moment from here on ends the program in order and
    // leaves neither behind; one that came earlier still waits, blocked, in a program started
    // again after a sign-out.
    desktop::TerminationSignals termination;
    termination.Install();

    // The local control channel; without it (Listen failed) the program runs all the same.
    ProcessServer server(nullptr);
    server.Listen();
    QObject::connect(&server, &ProcessServer::SignalLoadQss, &app, &MyApplication::OnLoadQss);
    QObject::connect(&server, &ProcessServer::SignalClearQss, &app, &MyApplication::OnClearQss);

    QCoreApplication::addLibraryPath(QSystem::ProgramFolder() + QStringLiteral("/plugins/imageformats"));
    // File names are UTF-8 whatever the locale ("C" would break names beyond ASCII).
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));

    QString refusal;
    if (!theClientApp.PrepareRunningEnvironment(&refusal)) {
        // Nothing was written in the folder; the person learns why and which folder it is.
        const QString text = QCoreApplication::translate("main", "The program's data folder is not yours alone, so "
                                                                 "the program does not start: %1.")
                                 .arg(refusal);
        std::fprintf(stderr, "veskPro: %s\n", text.toUtf8().constData());
        QCommon::ShowMsgBox(nullptr, text, 1, -1);
        return 1;
    }
    theClientApp.m_strFontFamily = UiFontFamily::Choose(QFontDatabase().families());

    QSystem* system = QSystem::Instance();
    QByteArray qtData;
    QByteArray guiData;
    QByteArray appData;
    QTranslator qtTranslator;
    QTranslator guiTranslator;
    QTranslator appTranslator;
    InstallTranslator(qtTranslator, qtData, system->QtLanFile);
    InstallTranslator(guiTranslator, guiData, system->GuiLanFile);
    InstallTranslator(appTranslator, appData, system->AppLanFile);

    QFontDatabase::addApplicationFont(QSystem::ProgramFolder() + QStringLiteral("/iconfont.ttf"));
    app.OnLoadQss();

    if (!HasSkipInstanceArgument(argc, argv) && theClientApp.IsRunning()) {
        QCommon::ShowMsgBox(nullptr, QCoreApplication::translate("main", "Application had runned!"), 1, -1);
        return 0;
    }

    MiniDumpHelper::Instance()->Install("veskPro.dmp", QCommon::GetPublicConfigPath());

    clientApp.Arm();
    // An exception on the way ends the run as at the start-up's end (VeskProStartup), said in the
    // log while it is open; what the client made goes with clientApp, the main window too.
    try {
        if (!termination.IsRequested() && theClientApp.Init() && !termination.IsRequested())
            QApplication::exec();
    } catch (const std::out_of_range& e) {
        LogException(e);
        return 0;
    } catch (const std::length_error& e) {
        LogException(e);
        return 0;
    } catch (const std::ios_base::failure& e) {
        LogException(e);
        return 0;
    }

    system->SaveSystemConfig(true);
    // A sign-out asked for a new start; a termination signal that came meanwhile (also after
    // the event loop was left) ends the run instead.
    const bool restart = theClientApp.m_bRestart && !termination.IsRequested();
    // A run started again after a sign-out empties the folder at its own sign-in.
    if (!restart)
        browserCache.Set(system->strBrowserCache);
    server.Close();
    theClientApp.ReleaseSharedMemory();
    if (restart)
        DesktopServices::Restarter().Restart();
    clientApp.End();
    return 0;
}

}  // namespace

bool DisableWebEngineSandboxForRoot(unsigned effectiveUser)
{
    if (effectiveUser != 0 || qEnvironmentVariableIsSet(kWebEngineSandboxVariable))
        return false;
    qputenv(kWebEngineSandboxVariable, "1");
    VTL_LOG("VeskProStartup", 4, "running as root: the web engine's sandbox is off (%s=1)", kWebEngineSandboxVariable);
    return true;
}

QByteArray WebEngineFlagsWithLogLevel(const QByteArray& personFlags)
{
    // A level the person chose stands ("--log-level=0", "--log-level 1").
    for (const QByteArray& flag : personFlags.simplified().split(' ')) {
        if (flag == "--log-level" || flag.startsWith("--log-level="))
            return personFlags;
    }
    const QByteArray trimmed = personFlags.trimmed();
    return trimmed.isEmpty() ? QByteArray(kWebEngineLogLevel) : trimmed + ' ' + kWebEngineLogLevel;
}

bool BoundWebEngineLog()
{
    const QByteArray before = qgetenv(kWebEngineFlagsVariable);
    const QByteArray after = WebEngineFlagsWithLogLevel(before);
    if (after == before)
        return false;
    qputenv(kWebEngineFlagsVariable, after);
    VTL_LOG("VeskProStartup", 4, "the web engine writes only its fatal messages to standard error (%s)",
            kWebEngineLogLevel);
    return true;
}

bool HasSkipInstanceArgument(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], "/M") == 0)
            return true;
    }
    return false;
}

bool ReturnLargeBlocksToTheSystem()
{
    // Setting the threshold also ends the allocator's own moving of it.
    return ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlockBytes)) == 1;
}

int VeskProStartup(int argc, char** argv)
{
    // Before any thread or child process: the update helper's start channel is ours alone.
    UpdateStartedNotice::Adopt();
    ReturnLargeBlocksToTheSystem();
    // Folders the program makes are its user's alone (0700), files too (0600).
    ::umask(077);
    DisableWebEngineSandboxForRoot(::geteuid());
    BoundWebEngineLog();
    try {
        return Run(argc, argv);
    } catch (const std::out_of_range& e) {
        LogException(e);
    } catch (const std::length_error& e) {
        LogException(e);
    } catch (const std::ios_base::failure& e) {
        LogException(e);
    }
    return 0;
}
