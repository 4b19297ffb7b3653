// VeskProDriver: the program's own start-up (VeskProStartup, the real logic library, the real
// sign-in window and main window) with a ProgramDriver that works its widgets by object name.
// For screenshots on a machine without a person or an input tool (run.sh without a display),
// whole-program tests and the sign-in benchmark.
//
//   VeskProDriver --drive=STEPS [--account=A] [--password-file=FILE] [--auto-login]
//                 [--shots=FOLDER] [--step-timeout-ms=N] [--out=FILE] [--after-restart=STEPS2]
//                 [--after-update=STEPS [--after-update-out=FILE] [--spoil-update-signature]]
//                 [program arguments...]
// STEPS as ProgramDriver.h lists them, e.g. "sign-in,main-window,shot:main-window,quit". The
// password comes from the file's first line (or VESK_DRIVER_PASSWORD), never from the command
// line. Message boxes are answered "refused" and printed; other prompts show as in the program.
// --out sends the driver's and the program's output to FILE (appended). --after-update gives
// the steps of the start the update helper makes after an update (UpdateSteps.h).
// With --after-restart the sign-out step lets the program start itself again, as a person sees
// it: the new instance (which the program starts without arguments) takes the same options with
// STEPS2 as its steps from VESK_DRIVER_RESTART (one argument a line), set here for it.
// Exit status: 0 when every step was done, 3 when one failed, 2 for bad options.
#include <QCoreApplication>
#include <QDialog>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <unistd.h>
#include <functional>
#include <string>
#include <vector>

#include "AccountSteps.h"
#include "AlarmSteps.h"
#include "BenchSteps.h"
#include "DeviceConfigSteps.h"
#include "GallerySteps.h"
#include "GalleryWindowSteps.h"
#include "Common/ModalPrompts.h"
#include "Common/SkinnedPrompts.h"
#include "HostilePageSteps.h"
#include "HostileSteps.h"
#include "LiveSteps.h"
#include "WindowMenuSteps.h"
#include "DiskSteps.h"
#include "PlaybackSteps.h"
#include "OutputFile.h"
#include "ProgramDriver.h"
#include "SeamSteps.h"
#include "UpdateSteps.h"
#include "XServerSteps.h"
#include "Startup.h"

namespace {

const char kRestartVariable[] = "VESK_DRIVER_RESTART";

struct Arguments {
    QString script;
    QString afterRestart;
    ProgramDriver::Options options;
    QString passwordFile;
    QString outFile;
    UpdateRestart restart;
    std::vector<char*> rest;  // handed on to the start-up
};

// Prompts as the program shows them, but a message box (which would wait for a person) is
// printed and refused; the sign-in window starts the driver's steps when it first runs.
class DriverPrompts : public SkinnedPrompts {
public:
    explicit DriverPrompts(std::function<void()> onSignInWindow) : m_onSignInWindow(std::move(onSignInWindow)) {}

    int ShowMsgBox(QWidget*, const QString& text, int, int) override
    {
        std::printf("driver: message box refused: %s\n", text.toUtf8().constData());
        std::fflush(stdout);
        return ModalPrompts::kRefused;
    }
    int Exec(QDialog* dialog) override
    {
        if (dialog && dialog->objectName() == QLatin1String("LoginDlg") && m_onSignInWindow) {
            m_onSignInWindow();
            m_onSignInWindow = nullptr;
        }
        return SkinnedPrompts::Exec(dialog);
    }

private:
    std::function<void()> m_onSignInWindow;
};

bool ReadArguments(int argc, char** argv, Arguments* out, QString* error)
{
    out->rest.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const QString value = arg.section(QLatin1Char('='), 1);
        if (arg.startsWith(QLatin1String("--drive=")))
            out->script = value;
        else if (arg.startsWith(QLatin1String("--account=")))
            out->options.account = value;
        else if (arg.startsWith(QLatin1String("--password-file=")))
            out->passwordFile = value;
        else if (arg == QLatin1String("--auto-login"))
            out->options.autoLogin = true;
        else if (arg.startsWith(QLatin1String("--shots=")))
            out->options.shotsFolder = value;
        else if (arg.startsWith(QLatin1String("--step-timeout-ms=")))
            out->options.stepTimeoutMs = value.toInt();
        else if (arg.startsWith(QLatin1String("--after-restart=")))
            out->afterRestart = value;
        else if (arg.startsWith(QLatin1String("--out=")))
            out->outFile = value;
        else if (arg.startsWith(QLatin1String("--after-update=")))
            out->restart.steps = value;
        else if (arg.startsWith(QLatin1String("--after-update-out=")))
            out->restart.outFile = value;
        else if (arg == QLatin1String("--spoil-update-signature"))
            out->restart.spoilSignature = true;
        else
            out->rest.push_back(argv[i]);
    }
    out->rest.push_back(nullptr);
    if (out->script.isEmpty()) {
        *error = QStringLiteral("--drive=STEPS is missing");
        return false;
    }
    if (out->options.stepTimeoutMs <= 0) {
        *error = QStringLiteral("--step-timeout-ms needs a positive number");
        return false;
    }
    if (!out->passwordFile.isEmpty()) {
        QFile file(out->passwordFile);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1").arg(out->passwordFile);
            return false;
        }
        out->options.password = QString::fromUtf8(file.readLine()).trimmed();
    } else {
        out->options.password = qEnvironmentVariable("VESK_DRIVER_PASSWORD");
    }
    return true;
}

}  // namespace

// The options of an instance the program started again after a sign-out (it gets no
// arguments): those the instance before set for it, once.
std::vector<QByteArray> RestartArguments(const char* program)
{
    std::vector<QByteArray> out{QByteArray(program)};
    const QByteArray given = qgetenv(kRestartVariable);
    qunsetenv(kRestartVariable);
    for (const QByteArray& line : given.split('\n')) {
        if (!line.isEmpty())
            out.push_back(line);
    }
    return out;
}

// Sets what the instance started again after a sign-out is to do: these options with the steps
// given for it.
void PrepareRestart(const Arguments& args)
{
    QStringList lines{QStringLiteral("--drive=") + args.afterRestart,
                      QStringLiteral("--step-timeout-ms=%1").arg(args.options.stepTimeoutMs)};
    if (!args.options.account.isEmpty())
        lines << QStringLiteral("--account=") + args.options.account;
    if (!args.passwordFile.isEmpty())
        lines << QStringLiteral("--password-file=") + args.passwordFile;
    if (!args.options.shotsFolder.isEmpty())
        lines << QStringLiteral("--shots=") + args.options.shotsFolder;
    if (args.options.autoLogin)
        lines << QStringLiteral("--auto-login");
    qputenv(kRestartVariable, lines.join(QLatin1Char('\n')).toLocal8Bit());
}

int main(int argc, char** argv)
{
    // Started again by the program after a sign-out: the options come from the instance before.
    std::vector<QByteArray> restartArgs;
    std::vector<char*> restartArgv;
    if (argc == 1 && qEnvironmentVariableIsSet(kRestartVariable)) {
        restartArgs = RestartArguments(argv[0]);
        for (QByteArray& arg : restartArgs)
            restartArgv.push_back(arg.data());
        restartArgv.push_back(nullptr);
        argc = static_cast<int>(restartArgs.size());
        argv = restartArgv.data();
    }
    Arguments args;
    QString error;
    if (!ReadArguments(argc, argv, &args, &error)) {
        std::fprintf(stderr, "VeskProDriver: %s\n", error.toUtf8().constData());
        return 2;
    }
    if (!args.outFile.isEmpty()) {
        // A name the person chose, maybe in a shared folder: never written through a link.
        std::string why;
        const int out = OutputFile::OpenForAppending(QFile::encodeName(args.outFile).toStdString(), &why);
        if (out < 0) {
            std::fprintf(stderr, "VeskProDriver: %s\n", why.c_str());
            return 2;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        const bool redirected = ::dup2(out, STDOUT_FILENO) >= 0 && ::dup2(out, STDERR_FILENO) >= 0;
        ::close(out);
        if (!redirected)
            return 2;
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        // Whoever reads the file (the start was not theirs) learns which process writes it.
        std::printf("driver: process %lld\n", static_cast<long long>(getpid()));
    }

    if (!args.afterRestart.isEmpty()) {
        args.options.restartForReal = true;
        PrepareRestart(args);
    }
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");

    // The steps start when the start-up runs its first modal window, the sign-in window.
    ProgramDriver driver(args.options);
    RegisterLiveSteps(driver, args.script);  // installs the steppable clock when the script tours
    AddPlaybackSteps(&driver);
    AddDiskSteps(&driver);
    AddAlarmSteps(&driver);
    new BenchSteps(&driver);  // the benchmark's steps; the driver owns them
    AddAccountSteps(driver);
    AddUpdateSteps(driver, args.restart);
    AddGallerySteps(&driver);
    AddHostileSteps(&driver);
    AddHostilePageSteps(&driver);
    AddWindowMenuSteps(&driver);
    AddDeviceConfigSteps(&driver);
    AddSeamSteps(&driver);
    AddGalleryWindowSteps(&driver);
    AddXServerSteps(&driver);
    std::vector<ProgramDriver::Step> steps;
    if (!driver.Parse(args.script, &steps, &error)) {
        std::fprintf(stderr, "VeskProDriver: %s\n", error.toUtf8().constData());
        return 2;
    }
    DriverPrompts prompts([&] { driver.Start(steps); });
    ModalPrompts::Install(&prompts);

    VeskProStartup(static_cast<int>(args.rest.size()) - 1, args.rest.data());
    ModalPrompts::Install(nullptr);
    if (!driver.Finished()) {
        std::printf("driver: ended before every step was done\n");
        return 3;
    }
    std::printf("driver: ended\n");
    return 0;
}
