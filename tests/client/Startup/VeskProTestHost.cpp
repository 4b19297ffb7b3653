// VeskProTestHost: the program's own start-up (VeskProStartup, with the real logic library),
// with its prompts answered as its command line says instead of by a person, and every prompt
// and step printed on stdout as "host: ..." lines for the test that started it.
//
// Options (removed before the start-up sees the arguments); the same keys may come from
// VESKPRO_TEST_HOST ("key=value;key=value"), which a restarted program inherits; the command
// line wins:
//   --host-msgbox=1|2          answer to message boxes (default 1)
//   --host-login=reject        the sign-in window is refused (default)
//   --host-login=accept        signed in as account hash "hosthash"; a small main window opens
//   --host-login=show          the sign-in window really runs (until the process is ended)
//   --host-login=length-error  making the sign-in window throws std::length_error
//   --host-after-login=quit|logout|stay|quit-in-prompt   what the main window does once the
//                              loop runs (quit-in-prompt: quits from a nested loop, as while a
//                              modal prompt is open)
//   --host-pictures=busy       the main window listens to the picture downloader as the title bar
//                              does and keeps a request in flight from its start to its end
//   --host-throw=after-main-window   making the push message centre (after the main window)
//                              throws std::out_of_range
//   --host-program-dir=PATH    the program folder (default: the executable's folder)
//   --host-record=FILE         appends "started <args>" and "ended" lines to FILE
//   --host-hold=listen|shmget|logout   stops right after the first listening socket or the first
//                              system-V segment is made (the control socket, the single-instance
//                              lock; a segment only opened is not one made), or in the main
//                              window's sign-out before it leaves the loop,
//                              says "held at <point>" (and records it), and goes on once the file
//                              --host-gate names exists; a termination signal that comes while
//                              it waits, to whichever thread, is recorded as "held: a signal came"
//   --host-gate=FILE
//   --host-hold-limit=SECONDS  how long a hold waits for its gate at most (default 600, longer
//                              than any test waits): past it the host says and records "held at
//                              <point>: gave up" and ends as on SIGTERM, so that a test stopped
//                              at its time limit leaves no host (nor its launcher) waiting
//   --host-leftover-segment    the first segment the instance makes finds one already under its
//                              key, as one a killed process left (nobody attached; or the one
//                              there already): says "leftover segment N"; every segment the
//                              instance makes is said as "segment N"
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/select.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QSharedMemory>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "Common/DownloadManager/PictureDownloader.h"
#include "Common/ModalPrompts.h"
#include "MainFrame/AppWindowFactory.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/MyApplication.h"
#include "MainFrame/QGRTClientApp.h"
#include "Startup.h"
#include "System/QSystem.h"

namespace {

QHash<QString, QString> g_options;

void Say(const QString& line)
{
    std::printf("host: %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void Record(const QString& line)
{
    const QString path = g_options.value("record");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write((line + QLatin1Char('\n')).toUtf8());
}

constexpr int kHeldSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr long kDefaultHoldLimitSeconds = 600;

// While a hold waits: whether a termination signal came, and the program's own handlers, which
// the hold's handler calls in turn, so that the program handles the signal as it would have.
volatile sig_atomic_t g_signalWhileHeld = 0;
struct sigaction g_programsActions[3];

extern "C" void OnSignalWhileHeld(int signo)
{
    g_signalWhileHeld = 1;
    for (int i = 0; i < 3; ++i) {
        const struct sigaction& action = g_programsActions[i];
        if (kHeldSignals[i] != signo || (action.sa_flags & SA_SIGINFO) != 0)
            continue;
        if (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN)
            action.sa_handler(signo);
    }
}

// Stops at `point` when the options say so, until the gate file exists.
// The program's other threads may take a termination signal that comes while it is held (the
// kernel gives a signal the process gets to any thread that lets it in); the hold's own handler
// notes it on whichever thread runs it, so that "held: a signal came" is recorded either way.
void HoldAt(const char* point)
{
    static bool held[3] = {};
    const QString name = QString::fromLatin1(point);
    const int index = name == "listen" ? 0 : name == "shmget" ? 1 : 2;
    if (held[index] || g_options.value("hold") != name)
        return;
    held[index] = true;
    // The termination signals are let into this thread only while it waits (atomically, by
    // pselect), so that every one that comes to it while it is held is seen, the one right
    // after "held" included.
    sigset_t termination;
    sigemptyset(&termination);
    for (int signo : kHeldSignals)
        sigaddset(&termination, signo);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &termination, &previous);
    g_signalWhileHeld = 0;
    bool chained[3] = {};
    for (int i = 0; i < 3; ++i) {
        sigaction(kHeldSignals[i], nullptr, &g_programsActions[i]);
        const struct sigaction& programs = g_programsActions[i];
        // Only a handler of the program's own is chained; a default or ignored signal stays so.
        if ((programs.sa_flags & SA_SIGINFO) != 0 || programs.sa_handler == SIG_DFL ||
            programs.sa_handler == SIG_IGN)
            continue;
        struct sigaction noting = programs;
        noting.sa_handler = OnSignalWhileHeld;
        chained[i] = sigaction(kHeldSignals[i], &noting, nullptr) == 0;
    }
    Say("held at " + name);
    Record("held at " + name);
    sigset_t waiting = previous;
    for (int signo : kHeldSignals)
        sigdelset(&waiting, signo);
    const QByteArray gate = QFile::encodeName(g_options.value("gate"));
    bool told = false;
    bool limitOk = false;
    const long limitSeconds = g_options.value("hold-limit").toLong(&limitOk);
    const auto giveUpAt = std::chrono::steady_clock::now() +
                          std::chrono::seconds(limitOk && limitSeconds > 0 ? limitSeconds : kDefaultHoldLimitSeconds);
    bool gaveUp = false;
    while (::access(gate.constData(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() >= giveUpAt) {
            gaveUp = true;
            break;
        }
        const timespec step{0, 10 * 1000 * 1000};
        const bool interrupted =
            ::pselect(0, nullptr, nullptr, nullptr, &step, &waiting) < 0 && errno == EINTR;
        if ((interrupted || g_signalWhileHeld != 0) && !told) {
            Record("held: a signal came");
            told = true;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (chained[i])
            sigaction(kHeldSignals[i], &g_programsActions[i], nullptr);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (gaveUp) {
        Say("held at " + name + ": gave up");
        Record("held at " + name + ": gave up");
        // Ended as a termination signal ends it: in order, leaving nothing behind.
        ::kill(::getpid(), SIGTERM);
    }
}

}  // namespace

// The points the host may stop at: the C library's calls, looked up behind this program's own.
extern "C" int listen(int fd, int backlog)
{
    using Listen = int (*)(int, int);
    static const auto next = reinterpret_cast<Listen>(::dlsym(RTLD_NEXT, "listen"));
    const int result = next(fd, backlog);
    const int saved = errno;
    if (result == 0)
        HoldAt("listen");
    errno = saved;
    return result;
}

extern "C" int shmget(key_t key, size_t size, int flags)
{
    using Shmget = int (*)(key_t, size_t, int);
    static const auto next = reinterpret_cast<Shmget>(::dlsym(RTLD_NEXT, "shmget"));
    // Only a segment made by the call is the instance's own: its system key is made from part
    // of its key file's inode, so an attach can find another process's segment under it.
    const bool making = (flags & IPC_CREAT) != 0 && (flags & IPC_EXCL) != 0;
    static bool leftoverMade = false;
    if (making && !leftoverMade && g_options.contains("leftover-segment")) {
        leftoverMade = true;
        int leftover = next(key, 1, IPC_CREAT | IPC_EXCL | 0600);
        // A segment already there (another's, under a key that coincides) is the leftover.
        if (leftover < 0 && errno == EEXIST)
            leftover = next(key, 0, 0);
        Say(QStringLiteral("leftover segment %1").arg(leftover));
    }
    const int result = next(key, size, flags);
    const int saved = errno;
    if (result >= 0 && making) {
        Say(QStringLiteral("segment %1").arg(result));
        HoldAt("shmget");
    }
    errno = saved;
    return result;
}

namespace {

// A listener of the picture downloader as the program's windows are (queued, to a member
// function), asking again as soon as each answer comes: a request is in flight from its start
// until it is destroyed.
class BusyPictureListener : public QObject {
public:
    explicit BusyPictureListener(QObject* parent) : QObject(parent)
    {
        PictureDownloader* downloader = theClientApp.m_pPictureDownloader;
        if (!downloader)
            return;
        connect(downloader, &PictureDownloader::SignalDownloadFinish, this, &BusyPictureListener::OnAnswer,
                Qt::QueuedConnection);
        // Addresses the downloader answers at once (no such scheme), a few at a time.
        for (int i = 0; i < 8; ++i)
            downloader->Get(QStringLiteral("host-busy://%1").arg(i));
    }

private:
    void OnAnswer(int, QString strUrl, QString)
    {
        if (theClientApp.m_pPictureDownloader && strUrl.startsWith(QLatin1String("host-busy://")))
            theClientApp.m_pPictureDownloader->Get(strUrl);
    }
};

// A main window that does what the options say once the event loop runs.
class HostMainWindow : public IMainWindow {
public:
    HostMainWindow()
    {
        m_widget.setObjectName("MainFrame");
        m_widget.resize(320, 200);
        if (g_options.value("pictures") == "busy")
            new BusyPictureListener(&m_widget);
        const QString after = g_options.value("after-login", "quit");
        QTimer::singleShot(0, &m_widget, [this, after] {
            Say("main window " + after);
            if (after == "logout")
                OnLogout();
            else if (after == "quit")
                OnQuit();
            else if (after == "quit-in-prompt")
                QuitInPrompt();
        });
    }
    ~HostMainWindow() override { Say("main window deleted"); }
    QWidget* Widget() override { return &m_widget; }
    void OnLogout() override
    {
        HoldAt("logout");
        QSystem::Instance()->AutoLogin = false;
        QSystem::Instance()->CurrentPassword.clear();
        theClientApp.m_bRestart = true;
        OnQuit();
    }
    void OnQuit() override
    {
        if (theApplication) {
            m_widget.close();
            QCoreApplication::exit(0);
        }
    }
    // A nested loop, as a modal prompt runs, in which the quit comes.
    void QuitInPrompt()
    {
        QEventLoop prompt;
        QTimer::singleShot(0, &m_widget, [this] { OnQuit(); });
        prompt.exec();
        Say("prompt ended");
    }
    ILiveView* GetRealMonitor() override { return nullptr; }
    bool IsTitleBarEnabled() const override { return true; }
    void SetTitleBarEnabled(bool) override {}

private:
    QWidget m_widget;
};

class HostFactory : public AppWindowFactory {
public:
    QDialog* CreateLoginDlg() override
    {
        if (g_options.value("login") == "length-error")
            throw std::length_error("host length error");
        return AppWindowFactory::CreateLoginDlg();
    }
    IMainWindow* CreateMainWindow() override { return new HostMainWindow; }
    QObject* CreatePushMessageCenter() override
    {
        if (g_options.value("throw") == "after-main-window")
            throw std::out_of_range("host out of range");
        return AppWindowFactory::CreatePushMessageCenter();
    }
};

class HostPrompts : public ModalPrompts::Presenter {
public:
    int ShowMsgBox(QWidget*, const QString& text, int, int) override
    {
        Say("msgbox " + text);
        Record("msgbox " + text);
        if (QSharedMemory* lock = theClientApp.m_pSharedMemory)
            Say("lock " + lock->nativeKey() + ": " + lock->errorString());
        return g_options.value("msgbox", "1").toInt();
    }
    void ShowToast(const ToastParam_t& param) override { Say("toast " + param.text); }
    int Exec(QDialog* dialog) override
    {
        const QString name = dialog ? dialog->objectName() : QString();
        if (name != "LoginDlg") {
            Say("dialog " + name);
            return QDialog::Rejected;
        }
        const QString login = g_options.value("login", "reject");
        Say("login " + login);
        if (login == "show")
            return dialog->exec();
        if (login == "accept") {
            theClientApp.m_strAccountHash = "hosthash";
            theClientApp.m_strAccount = "host";
            theClientApp.m_bLogin = true;
            theClientApp.m_bBeforeLogin = false;
            return QDialog::Accepted;
        }
        return QDialog::Rejected;
    }
    QString ChooseOpenFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
};

void ReadOptions(int argc, char** argv, std::vector<char*>* rest)
{
    const QStringList fromEnv = qEnvironmentVariable("VESKPRO_TEST_HOST").split(';', Qt::SkipEmptyParts);
    for (const QString& item : fromEnv)
        g_options.insert(item.section('=', 0, 0), item.section('=', 1));
    rest->push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith("--host-"))
            g_options.insert(arg.mid(7).section('=', 0, 0), arg.section('=', 1));
        else
            rest->push_back(argv[i]);
    }
    rest->push_back(nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    ReadOptions(argc, argv, &rest);
    QStringList args;
    for (size_t i = 1; i + 1 < rest.size(); ++i)
        args.append(QString::fromLocal8Bit(rest[i]));
    Record("started " + args.join(' '));
    if (g_options.contains("program-dir"))
        QSystem::SetProgramFolder(g_options.value("program-dir"));

    HostPrompts prompts;
    ModalPrompts::Install(&prompts);
    HostFactory factory;
    AppWindowFactory::Install(&factory);

    const int code = VeskProStartup(static_cast<int>(rest.size()) - 1, rest.data());
    ModalPrompts::Install(nullptr);
    AppWindowFactory::Install(nullptr);
    Say(QStringLiteral("ended %1").arg(code));
    Record("ended");
    return code;
}
