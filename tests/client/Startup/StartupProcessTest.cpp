// The whole start-up and shutdown, as separate processes of VeskProTestHost (the program's own
// start-up with the real logic library, its prompts answered from its command line).
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSharedMemory>
#include <QSystemSemaphore>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "MainFrame/InstanceLock.h"
#include "MainFrame/QGRTClientApp.h"
#include "ProcessServer.h"
#include "SettingsSandbox.h"
#include "StartedChannel.h"
#include "Startup.h"
#include "vtl/DPrintLog.h"

// Sanitizer builds bring their own allocator, which takes no C library settings.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VESK_SANITIZER_ALLOCATOR 1
#endif
#endif
#if !defined(VESK_SANITIZER_ALLOCATOR) && (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__))
#define VESK_SANITIZER_ALLOCATOR 1
#endif

namespace {

const QString kHost = QStringLiteral(VESK_TEST_HOST);
const QString kLauncher = QStringLiteral(VESK_PROGRAM_LAUNCHER);
constexpr int kTimeoutMs = 120000;

// One host process; its stdout is gathered as it comes.
class Host {
public:
    Host(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(env);
        m_process.start(kHost, args);
        m_process.waitForStarted(kTimeoutMs);
    }
    ~Host()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kTimeoutMs);
        }
    }
    // Waits until stdout holds `text`; false when the process ended or the time ran out first.
    bool WaitFor(const QString& text)
    {
        QElapsedTimer timer;
        timer.start();
        while (!Out().contains(text)) {
            if (m_process.state() == QProcess::NotRunning || timer.elapsed() > kTimeoutMs)
                return Out().contains(text);
            m_process.waitForReadyRead(1000);
        }
        return true;
    }
    bool Finish()
    {
        const bool finished = m_process.waitForFinished(kTimeoutMs);
        Out();
        m_err += QString::fromUtf8(m_process.readAllStandardError());
        return finished;
    }
    QString Out()
    {
        m_out += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_out;
    }
    QString Err() const { return m_err; }
    // What the process wrote on stderr so far (also while it runs).
    QString ErrNow()
    {
        m_err += QString::fromUtf8(m_process.readAllStandardError());
        return m_err;
    }
    int ExitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus ExitStatus() const { return m_process.exitStatus(); }
    qint64 Pid() const { return m_process.processId(); }
    // Everything known about the process, for a failure message: its state, how it ended, the
    // last QProcess error, and what it wrote on stdout and stderr.
    QString Describe()
    {
        const QString out = Out();
        const QString err = ErrNow();
        const QString ending = m_process.state() == QProcess::NotRunning
                                   ? QStringLiteral("ended: %1 %2")
                                         .arg(m_process.exitStatus() == QProcess::NormalExit ? "exit code" : "signal")
                                         .arg(m_process.exitCode())
                                   : QStringLiteral("running");
        return QStringLiteral("[%1; error %2: %3]\n--- stdout\n%4--- stderr\n%5")
            .arg(ending)
            .arg(int(m_process.error()))
            .arg(m_process.errorString(), out, err);
    }
    QProcess& Process() { return m_process; }

private:
    QProcess m_process;
    QString m_out;
    QString m_err;
};

QStringList HostArgs(const SettingsSandbox& sandbox, const QStringList& extra)
{
    return QStringList{"--host-program-dir=" + sandbox.ProgramDir()} + extra;
}

// Every file below a folder with the hash of its contents and its mode.
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        QByteArray hash = "(unreadable)";
        if (f.open(QIODevice::ReadOnly))
            hash = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
        files.insert(path, hash + " " + QByteArray::number(int(QFileInfo(path).permissions())));
    }
    return files;
}

// The environment of a host whose instance started again after a logout (which gets no
// arguments) answers as `answers` says and writes its record to `record`.
QProcessEnvironment RestartedHostAnswers(const SettingsSandbox& sandbox, const QString& record, const QString& answers)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VESKPRO_TEST_HOST", answers + ";record=" + record + ";program-dir=" + sandbox.ProgramDir());
    return env;
}

// Starts ProgramLauncher on the test host with these arguments; its output merged.
bool StartLauncher(QProcess& launcher, const SettingsSandbox& sandbox, const QStringList& args,
                   const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    launcher.setProcessEnvironment(env);
    launcher.setProcessChannelMode(QProcess::MergedChannels);
    launcher.start(kLauncher, QStringList{kHost} + HostArgs(sandbox, args));
    return launcher.waitForStarted(kTimeoutMs);
}

// The text of a record file (--host-record), "" before it exists.
QString Recorded(const QString& record)
{
    QFile file(record);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Whether a record holds a first program started with /M and a restart without arguments, each
// of which ended. The restart is started before the first program has quite ended, so their lines
// may come in either order after the first one.
bool RecordsARestartedProgram(const QString& record)
{
    QStringList lines = Recorded(record).split('\n', Qt::SkipEmptyParts);
    if (lines.isEmpty() || lines.first() != "started /M")
        return false;
    lines.sort();
    return lines == QStringList{"ended", "ended", "started ", "started /M"};
}

// The children of a process (every thread's list) that run the test host, from /proc.
QList<qint64> HostChildrenOf(qint64 pid)
{
    QList<qint64> out;
    QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(pid), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile children(tasks.next() + "/children");
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& child : children.readAll().split(' ')) {
            QFile name(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(child.trimmed())));
            if (!child.trimmed().isEmpty() && name.open(QIODevice::ReadOnly) &&
                name.readAll().trimmed() == QFileInfo(kHost).fileName().left(15).toLatin1())
                out << child.trimmed().toLongLong();
        }
    }
    return out;
}

int Mode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// What an instance leaves when it does not end in order: its control socket (or the hidden
// folder it is made in before it is moved to its name) in the runtime folder, where only the
// single-instance lock file stays by design, and the key files the toolkit makes for its
// single-instance segment.
QStringList LeftFiles(const SettingsSandbox& sandbox)
{
    const QDir::Filters every = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    QStringList left = QDir(sandbox.Root() + "/tmp").entryList({"qipc_*"}, every);
    for (const QString& name : QFileInfo(ProcessServer::SocketPath()).dir().entryList(every)) {
        if (!name.endsWith(".lock"))
            left << name;
    }
    return left;
}

// The id of the system-V semaphore under the key of the one toolkit semaphore key file in the
// sandbox's temporary folder; -1 when there is no such file or semaphore.
int StrangersSemaphore(const SettingsSandbox& sandbox)
{
    const QStringList files = QDir(sandbox.Root() + "/tmp").entryList({"qipc_systemsem_*"}, QDir::Files);
    if (files.size() != 1)
        return -1;
    const key_t key = ::ftok(QFile::encodeName(sandbox.Root() + "/tmp/" + files.at(0)).constData(), 'Q');
    return key == -1 ? -1 : ::semget(key, 1, 0);
}

// The number a host said after `prefix` (its first such line), -1 when it said none.
int SaidNumber(const QString& out, const QString& prefix)
{
    const int at = out.indexOf(prefix);
    bool ok = false;
    const int number = at < 0 ? -1 : out.mid(at + prefix.size()).section('\n', 0, 0).toInt(&ok);
    return ok ? number : -1;
}

// How many processes have the system-V segment with this id attached; -1 when it is not there.
int SegmentAttachments(int id)
{
    QFile table(QStringLiteral("/proc/sysvipc/shm"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    // key shmid perms size cpid lpid nattch ...
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 6 && fields.at(1) == QByteArray::number(id))
            return fields.at(6).toInt();
    }
    return -1;
}

// Whether the system-V segment with this id is still there.
bool SegmentExists(int id)
{
    return SegmentAttachments(id) >= 0;
}

// Opens a gate file the host waits at (--host-gate).
bool OpenGate(const QString& gate)
{
    QFile file(gate);
    return file.open(QIODevice::WriteOnly);
}

// Ends a launcher that is still running and the test hosts that are its children.
void EndLauncher(QProcess& launcher)
{
    if (launcher.state() == QProcess::NotRunning)
        return;
    for (qint64 pid : HostChildrenOf(launcher.processId()))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    launcher.kill();
    launcher.waitForFinished(kTimeoutMs);
}

void WriteDefaults(SettingsSandbox& sandbox, bool native = true)
{
    sandbox.WriteProgramFile("Settings.ini", QByteArray("[Native]\nNative=") + (native ? "1" : "0") +
                                                 "\n[Function]\nRealPlaySplit=9\n");
    sandbox.WriteProgramFile("SystemConfig.ini", "[NormalConfig]\nLogLevel=4\n");
    sandbox.WriteProgramFile("Version.ini", "[Version]\nVersion=1.0.0\n[Version_en]\nVersion_en=1.0.0\n");
}

}  // namespace

class StartupProcessTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusedSignInSavesTheSettingsAndEnds()
    {
        SettingsSandbox sandbox;
        WriteDefaults(sandbox);
        const auto programBefore = Snapshot(sandbox.ProgramDir());
        Host host(HostArgs(sandbox, {}));
        QVERIFY(host.Finish());
        QCOMPARE(host.ExitStatus(), QProcess::NormalExit);
        QCOMPARE(host.ExitCode(), 0);
        QVERIFY2(host.Out().contains("host: login reject"), qPrintable(host.Out()));
        QVERIFY(!host.Out().contains("msgbox"));
        QVERIFY(!host.Out().contains("main window"));

        const QString p = sandbox.PublicDir();
        QCOMPARE(Mode(p), 0700);
        QCOMPARE(Mode(p + "/Settings.ini"), 0600);
        QCOMPARE(Mode(p + "/SystemConfig.ini"), 0600);
        QVERIFY(sandbox.ReadPublicFile("Settings.ini").contains("RealPlaySplit=9"));
        const QByteArray saved = sandbox.ReadPublicFile("SystemConfig.ini");
        QVERIFY2(saved.contains("AskExitChoice=1") && saved.contains("LogLevel=4"), saved.constData());
        QCOMPARE(Snapshot(sandbox.ProgramDir()), programBefore);
    }

    // A large block freed gives its memory back, however large the blocks freed before it were
    // (the C library's own limit would have grown to the first one freed and kept the next ones
    // in its heaps).
    void largeBlocksGoBackToTheSystemWhenFreed()
    {
#ifdef VESK_SANITIZER_ALLOCATOR
        QVERIFY(!ReturnLargeBlocksToTheSystem());
#else
        QVERIFY(ReturnLargeBlocksToTheSystem());
        for (const size_t size : {kLargeBlockBytes, 8 * kLargeBlockBytes, 4 * kLargeBlockBytes, 8 * kLargeBlockBytes}) {
            const size_t mappedBefore = mallinfo2().hblkhd;
            void* block = std::malloc(size);
            QVERIFY(block);
            std::memset(block, 1, size);
            QVERIFY2(mallinfo2().hblkhd >= mappedBefore + size, qPrintable(QString::number(size)));
            std::free(block);
            QCOMPARE(mallinfo2().hblkhd, mappedBefore);
        }
#endif
    }

    void webEngineSandboxIsTurnedOffForRootOnly()
    {
        const char* const variable = "QTWEBENGINE_DISABLE_SANDBOX";
        const QByteArray before = qgetenv(variable);
        const bool wasSet = qEnvironmentVariableIsSet(variable);
        struct Case {
            unsigned user;
            const char* preset;  // null: unset
            bool turnedOff;
            const char* after;  // null: unset
        };
        const Case cases[] = {
            {0, nullptr, true, "1"},       // root: off, with one log line
            {1000, nullptr, false, nullptr},  // anyone else keeps the sandbox
            {0, "0", false, "0"},          // a value given stands
            {65534, "1", false, "1"},
        };
        QStringList lines;
        vtl::DPrintLog::instance()->SetCaptureSink([&lines](int, const std::string& line) {
            lines << QString::fromStdString(line);
        });
        for (const Case& c : cases) {
            if (c.preset)
                qputenv(variable, c.preset);
            else
                qunsetenv(variable);
            lines.clear();
            QCOMPARE(DisableWebEngineSandboxForRoot(c.user), c.turnedOff);
            QCOMPARE(qEnvironmentVariableIsSet(variable), c.after != nullptr);
            if (c.after)
                QCOMPARE(qgetenv(variable), QByteArray(c.after));
            QCOMPARE(lines.filter("sandbox is off").size(), c.turnedOff ? 1 : 0);
        }
        vtl::DPrintLog::instance()->SetCaptureSink(nullptr);
        if (wasSet)
            qputenv(variable, before);
        else
            qunsetenv(variable);

        // The start-up itself, without the variable: the line only when it runs as root.
        SettingsSandbox sandbox;
        WriteDefaults(sandbox);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(variable);
        Host host(HostArgs(sandbox, {}), env);
        QVERIFY(host.Finish());
        QCOMPARE(host.ExitCode(), 0);
        QCOMPARE(host.Err().contains("the web engine's sandbox is off"), ::geteuid() == 0);
    }

    // The web engine's own messages to standard error: only its fatal ones unless the person's
    // flags choose a level; every flag the person gave is kept.
    void webEngineLogIsBoundedKeepingThePersonsFlags()
    {
        const char* const variable = "QTWEBENGINE_CHROMIUM_FLAGS";
        const QByteArray before = qgetenv(variable);
        const bool wasSet = qEnvironmentVariableIsSet(variable);
        struct Case {
            const char* given;  // null: unset
            bool added;
            const char* after;
        };
        const Case cases[] = {
            {nullptr, true, "--log-level=3"},
            {"--disable-gpu", true, "--disable-gpu --log-level=3"},
            {" --disable-gpu  --lang=zh-CN ", true, "--disable-gpu  --lang=zh-CN --log-level=3"},
            {"--disable-gpu --log-level=0", false, "--disable-gpu --log-level=0"},
            {"--log-level 1 --disable-gpu", false, "--log-level 1 --disable-gpu"},
            {"--log-levels=1", true, "--log-levels=1 --log-level=3"},
        };
        for (const Case& c : cases) {
            if (c.given)
                qputenv(variable, c.given);
            else
                qunsetenv(variable);
            QCOMPARE(BoundWebEngineLog(), c.added);
            QCOMPARE(qgetenv(variable), QByteArray(c.after));
        }
        if (wasSet)
            qputenv(variable, before);
        else
            qunsetenv(variable);
    }

    void firstStartWithoutLocalShare()
    {
        SettingsSandbox sandbox(SettingsSandbox::DataFolder::kHomeOnly);
        WriteDefaults(sandbox);
        QVERIFY(!QDir(sandbox.Home() + "/.local").exists());
        Host host(HostArgs(sandbox, {}));
        QVERIFY(host.Finish());
        QCOMPARE(host.ExitCode(), 0);
        QCOMPARE(sandbox.PublicDir(), sandbox.Home() + "/.local/share/VeskPro");
        QCOMPARE(Mode(sandbox.PublicDir()), 0700);
        QCOMPARE(Mode(sandbox.Home() + "/.local/share"), 0700);
        QVERIFY(sandbox.ReadPublicFile("Settings.ini").contains("RealPlaySplit=9"));
        // The settings were read from the public copies on this very first start.
        QVERIFY(sandbox.ReadPublicFile("SystemConfig.ini").contains("LogLevel=4"));
    }

    // A public folder that cannot be made (a file stands where it belongs): the program still
    // starts, reads the program folder's values and leaves the program folder alone.
    void unmakeablePublicFolder()
    {
        SettingsSandbox sandbox;
        WriteDefaults(sandbox);
        QFile blocker(sandbox.PublicDir());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const auto programBefore = Snapshot(sandbox.ProgramDir());
        Host host(HostArgs(sandbox, {}));
        QVERIFY(host.Finish());
        QCOMPARE(host.ExitCode(), 0);
        QVERIFY(host.Out().contains("host: login reject"));
        QVERIFY(host.Err().contains("mkdir: PublicConfigPath"));
        QCOMPARE(Snapshot(sandbox.ProgramDir()), programBefore);
    }

    // The data folder is where every file of the program is written by name. One another user
    // planted at its name (their folder, a link to it, a link leading nowhere) is refused: the
    // program says so and ends, and nothing is made or changed there. Just inside: the user's own
    // folder (narrowed to 0700 when it was wider) and the user's own link to it are taken.
    void plantedDataFolder_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("needsRoot");
        QTest::newRow("the user's own 0755 folder") << "own-0755" << false << false;
        QTest::newRow("the user's own link to the user's own folder") << "own-link" << false << false;
        QTest::newRow("another user's folder") << "theirs" << true << true;
        QTest::newRow("a link to another user's folder") << "link-theirs" << true << true;
        QTest::newRow("another user's link to the user's own folder") << "their-link" << true << true;
        QTest::newRow("a link leading nowhere") << "dangling" << true << false;
    }
    void plantedDataFolder()
    {
        QFETCH(QString, planted);
        QFETCH(bool, refused);
        QFETCH(bool, needsRoot);
        if (needsRoot && ::geteuid() != 0)
            QSKIP("another user's folder or link can be made only by root");
        constexpr uid_t kOther = 65534;
        SettingsSandbox sandbox;
        WriteDefaults(sandbox);
        const QString data = sandbox.PublicDir();
        const QString elsewhere = sandbox.Root() + "/elsewhere";
        QVERIFY(QDir().mkpath(elsewhere));
        const QByteArray dataName = QFile::encodeName(data);
        const QByteArray target = QFile::encodeName(elsewhere + "/folder");
        if (planted != "dangling" && planted != "own-0755")
            QCOMPARE(::mkdir(target.constData(), 0777), 0);
        if (planted == "own-0755") {
            QCOMPARE(::mkdir(dataName.constData(), 0755), 0);
        } else if (planted == "theirs") {
            QCOMPARE(::rmdir(target.constData()), 0);
            QCOMPARE(::mkdir(dataName.constData(), 0777), 0);
            QCOMPARE(::chmod(dataName.constData(), 0777), 0);
            QCOMPARE(::chown(dataName.constData(), kOther, kOther), 0);
        } else {
            QCOMPARE(::symlink(target.constData(), dataName.constData()), 0);
            if (planted == "link-theirs") {
                QCOMPARE(::chmod(target.constData(), 0777), 0);
                QCOMPARE(::chown(target.constData(), kOther, kOther), 0);
            }
            if (planted == "their-link")
                QCOMPARE(::lchown(dataName.constData(), kOther, kOther), 0);
        }
        const auto before = Snapshot(sandbox.Root());
        const int targetMode = Mode(elsewhere + "/folder");

        Host host(HostArgs(sandbox, {}));
        QVERIFY2(host.Finish(), qPrintable(host.Describe()));
        if (refused) {
            QCOMPARE(host.ExitCode(), 1);
            QVERIFY2(host.Out().contains("host: msgbox The program's data folder is not yours alone"),
                     qPrintable(host.Describe()));
            QVERIFY2(!host.Out().contains("host: login"), qPrintable(host.Describe()));
            // Nothing made or changed in the planted folder, where it leads or beside it.
            QCOMPARE(Snapshot(sandbox.Root()), before);
            QCOMPARE(Mode(elsewhere + "/folder"), targetMode);
            const QDir::Filters every = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
            QVERIFY(QDir(elsewhere + "/folder").isEmpty(every));
            QVERIFY(!QFileInfo::exists(elsewhere + "/folder") || planted != "dangling");
        } else {
            QCOMPARE(host.ExitCode(), 0);
            QVERIFY2(host.Out().contains("host: login reject"), qPrintable(host.Describe()));
            const QString real = planted == "own-link" ? elsewhere + "/folder" : data;
            QCOMPARE(Mode(real), 0700);
            QVERIFY(QFileInfo::exists(real + "/Settings.ini"));
        }
    }

    void secondInstance_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("refused");
        QTest::newRow("no argument") << QStringList{} << true;
        QTest::newRow("/M") << QStringList{"/M"} << false;
        QTest::newRow("x /M") << QStringList{"x", "/M"} << false;
        QTest::newRow("/m") << QStringList{"/m"} << true;
        QTest::newRow("-M") << QStringList{"-M"} << true;
        QTest::newRow("/M2") << QStringList{"/M2"} << true;
    }
    void secondInstance()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, refused);
        SettingsSandbox sandbox;
        WriteDefaults(sandbox);
        Host first(HostArgs(sandbox, {"--host-login=show"}));
        QVERIFY2(first.WaitFor("host: login show"), qPrintable(first.Describe()));

        Host second(HostArgs(sandbox, QStringList{"--host-msgbox=1"} + args));
        QVERIFY2(second.Finish(), qPrintable(second.Describe()));
        QCOMPARE(second.ExitCode(), 0);
        QVERIFY2(second.Out().contains("host: msgbox Application had runned!") == refused, qPrintable(second.Describe()));
        QVERIFY2(second.Out().contains("host: login reject") == !refused, qPrintable(second.Describe()));
        // The first instance is not disturbed.
        QCOMPARE(first.Process().state(), QProcess::Running);
    }

    // Started by the update helper (a start channel handed over as the helper does it), the
    // program says it started once its first window, the sign-in window, is on the screen, and
    // closes the channel. A second instance, which ends at once, says nothing.
    void startedByTheUpdateHelperItSaysSo_data()
    {
        QTest::addColumn<bool>("second");
        QTest::newRow("the sign-in window shows") << false;
        QTest::newRow("a second instance") << true;
    }
    void startedByTheUpdateHelperItSaysSo()
    {
        QFETCH(bool, second);
        SettingsSandbox sandbox;
        WriteDefaults(sandbox);
        std::unique_ptr<Host> first;
        if (second) {
            first = std::make_unique<Host>(HostArgs(sandbox, {"--host-login=show"}));
            QVERIFY2(first->WaitFor("host: login show"), qPrintable(first->Describe()));
        }
        int ends[2] = {-1, -1};
        QCOMPARE(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        QCOMPARE(fcntl(ends[1], F_SETFD, 0), 0);  // the program's end, inherited
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(updater::kStartedChannelVariable, QString::number(ends[1]));
        Host host(HostArgs(sandbox, {"--host-login=show", "--host-msgbox=1"}), env);
        close(ends[1]);
        // What comes until the program closes its end (or the deadline).
        QByteArray said;
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            pollfd p{ends[0], POLLIN, 0};
            QVERIFY2(timer.elapsed() < kTimeoutMs, qPrintable(host.Describe()));
            if (poll(&p, 1, 1000) <= 0)
                continue;
            char buffer[64];
            const ssize_t n = read(ends[0], buffer, sizeof(buffer));
            if (n <= 0)
                break;
            said.append(buffer, int(n));
        }
        close(ends[0]);
        if (second) {
            QVERIFY2(host.Finish(), qPrintable(host.Describe()));
            QVERIFY2(host.Out().contains("host: msgbox Application had runned!"), qPrintable(host.Describe()));
            QCOMPARE(said, QByteArray());
            return;
        }
        // Said once, and the channel closed (the loop above read to its end).
        QCOMPARE(said, QByteArray(updater::kStartedMessage));
        QVERIFY2(host.WaitFor("host: login show"), qPrintable(host.Describe()));
    }

    // The sign-in window comes without the media libraries (the media module with FFmpeg and
    // PulseAudio) and without the sound library with Qt's multimedia module: each loads when it is
    // first needed.
    void signInWindowComesWithoutTheMediaAndSoundLibraries()
    {
        SettingsSandbox sandbox;
        WriteDefaults(sandbox);
        Host host(HostArgs(sandbox, {"--host-login=show"}));
        QVERIFY2(host.WaitFor("host: login show"), qPrintable(host.Describe()));
        QFile maps(QStringLiteral("/proc/%1/maps").arg(host.Pid()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QString mapped = QString::fromLatin1(maps.readAll());
        QVERIFY2(mapped.contains("/libZRLogic.so") && mapped.contains("/libVeskProCore.so"), qPrintable(mapped));
        for (const char* library : {"/libZRMedia.so", "/libzropensdk.so", "/libavcodec.so", "/libavformat.so",
                                    "/libpulse", "/libVeskProSound.so", "/libQt5Multimedia.so"})
            QVERIFY2(!mapped.contains(QLatin1String(library)), library);
    }

    void lockLeftByAKilledInstanceIsCleared_data()
    {
        QTest::addColumn<bool>("removeKeyFile");
        QTest::newRow("key file kept") << false;
        // A cleaned temporary folder: the lock's key file is gone, its segment is not.
        QTest::newRow("key file removed") << true;
    }
    void lockLeftByAKilledInstanceIsCleared()
    {
        QFETCH(bool, removeKeyFile);
        SettingsSandbox sandbox;
        WriteDefaults(sandbox);
        // What the killed instances made goes at the end in any case: a segment whose key file
        // was removed would stay until the machine restarts.
        std::vector<int> segments;
        const auto removeLeftSegments = qScopeGuard([&segments] {
            for (int segment : segments) {
                if (SegmentAttachments(segment) == 0)
                    ::shmctl(segment, IPC_RMID, nullptr);
            }
        });
        for (int run = 0; run < 3; ++run) {
            Host first(HostArgs(sandbox, {"--host-login=show"}));
            QVERIFY2(first.WaitFor("host: login show"), qPrintable(first.Describe()));
            QCOMPARE(::kill(static_cast<pid_t>(first.Pid()), SIGKILL), 0);
            QVERIFY(first.Finish());
            segments.push_back(SaidNumber(first.Out(), "host: segment "));
            if (removeKeyFile) {
                const QStringList keys = QDir(sandbox.Root() + "/tmp").entryList({"qipc_sharedmemory_*"}, QDir::Files);
                QCOMPARE(keys.size(), 1);
                QVERIFY(QFile::remove(sandbox.Root() + "/tmp/" + keys.at(0)));
            }
        }
        Host second(HostArgs(sandbox, {}));
        QVERIFY(second.Finish());
        QVERIFY2(!second.Out().contains("msgbox"), qPrintable(second.Describe()));
        QVERIFY(second.Out().contains("host: login reject"));
    }

    // A semaphore under the key the toolkit would lock the segment with, made by another process
    // and held at zero (taken and kept, or made by one killed before it gave it its value): the
    // instance starts all the same, a second one is still refused, and the semaphore stays as the
    // other left it.
    void strangersSemaphoreUnderTheLockKey()
    {
        SettingsSandbox sandbox;
        WriteDefaults(sandbox);
        // TMPDIR points into the sandbox here too, so this is the key the toolkit's lock would use.
        QSystemSemaphore stranger(QGRTClientApp::SingleInstanceKey(true), 0, QSystemSemaphore::Create);
        QVERIFY2(stranger.error() == QSystemSemaphore::NoError, qPrintable(stranger.errorString()));
        const int strangers = StrangersSemaphore(sandbox);
        QVERIFY(strangers >= 0);
        QCOMPARE(::semctl(strangers, 0, GETVAL), 0);

        Host first(HostArgs(sandbox, {"--host-login=show"}));
        QVERIFY2(first.WaitFor("host: login show"), qPrintable(first.Describe()));
        Host second(HostArgs(sandbox, {}));
        QVERIFY2(second.Finish(), qPrintable(second.Describe()));
        QVERIFY2(second.Out().contains("host: msgbox Application had runned!"), qPrintable(second.Describe()));
        QCOMPARE(::kill(static_cast<pid_t>(first.Pid()), SIGTERM), 0);
        QVERIFY2(first.Finish(), qPrintable(first.Describe()));
        QCOMPARE(first.ExitCode(), 0);

        // The same semaphore, still at zero.
        QCOMPARE(StrangersSemaphore(sandbox), strangers);
        QCOMPARE(::semctl(strangers, 0, GETVAL), 0);
    }

    // A segment already under the key of the key file a first start makes (one a killed process
    // left, nobody attached, whose key file has gone): the instance clears it and makes its own,
    // and a second instance is refused, also where the lock file can't be used and the segment
    // alone answers.
    void leftoverSegmentUnderANewKeyFile_data()
    {
        QTest::addColumn<bool>("lockFileUsable");
        QTest::newRow("lock file usable") << true;
        QTest::newRow("lock file unusable") << false;
    }
    void leftoverSegmentUnderANewKeyFile()
    {
        QFETCH(bool, lockFileUsable);
        SettingsSandbox sandbox;
        WriteDefaults(sandbox);
        // A folder where the lock file goes cannot be locked.
        if (!lockFileUsable)
            QVERIFY(QDir().mkpath(InstanceLock::PathFor(QGRTClientApp::SingleInstanceKey(true))));

        Host first(HostArgs(sandbox, {"--host-login=show", "--host-leftover-segment"}));
        QVERIFY2(first.WaitFor("host: login show"), qPrintable(first.Describe()));
        const int leftover = SaidNumber(first.Out(), "host: leftover segment ");
        const int own = SaidNumber(first.Out(), "host: segment ");
        // A leftover nobody holds goes in any case (it would stay until the machine restarts).
        const bool leftoverLeft = leftover >= 0 && SegmentExists(leftover);
        if (leftoverLeft && SegmentAttachments(leftover) == 0)
            ::shmctl(leftover, IPC_RMID, nullptr);
        QVERIFY2(leftover >= 0 && own >= 0 && own != leftover, qPrintable(first.Describe()));
        QVERIFY(!leftoverLeft);
        QVERIFY(SegmentExists(own));

        Host second(HostArgs(sandbox, {}));
        QVERIFY2(second.Finish(), qPrintable(second.Describe()));
        QVERIFY2(second.Out().contains("host: msgbox Application had runned!"), qPrintable(second.Describe()));
        QCOMPARE(::kill(static_cast<pid_t>(first.Pid()), SIGTERM), 0);
        QVERIFY2(first.Finish(), qPrintable(first.Describe()));
        QCOMPARE(first.ExitCode(), 0);
        const bool ownLeft = SegmentExists(own);
        if (ownLeft)
            ::shmctl(own, IPC_RMID, nullptr);
        QVERIFY(!ownLeft);
    }

    // A segment under the lock's system key that no instance holds: an unrelated process that
    // happens to get the same key (here this test, through the same key file). The first
    // instance starts all the same, a second one is still refused, and the stranger's segment
    // is left as it was.
    void foreignSegmentUnderTheLockKey()
    {
        SettingsSandbox sandbox;
        WriteDefaults(sandbox);
        // TMPDIR points into the sandbox here too, so this is the key file the host uses.
        QSharedMemory foreign(QGRTClientApp::SingleInstanceKey(true));
        // The key can name a leftover of another run already (the very fault at stake): clear
        // it, or, when someone holds it, hold it too; either way a segment nobody of this
        // sandbox made stays attached under the key.
        bool made = false;
        for (int attempt = 0; attempt < 3 && !made; ++attempt) {
            made = foreign.create(1);
            if (!made && foreign.attach(QSharedMemory::ReadOnly))
                foreign.detach();
        }
        if (made)
            static_cast<char*>(foreign.data())[0] = 'F';
        else
            QVERIFY2(foreign.attach(QSharedMemory::ReadOnly), qPrintable(foreign.errorString()));

        Host first(HostArgs(sandbox, {"--host-login=show"}));
        QVERIFY2(first.WaitFor("host: login show"), qPrintable(first.Describe()));
        Host second(HostArgs(sandbox, {}));
        QVERIFY2(second.Finish(), qPrintable(second.Describe()));
        QVERIFY2(second.Out().contains("host: msgbox Application had runned!"), qPrintable(second.Describe()));
        QCOMPARE(first.Process().state(), QProcess::Running);

        QVERIFY(foreign.isAttached());
        if (made)
            QCOMPARE(static_cast<const char*>(foreign.constData())[0], 'F');

        // Ended in order, the instance takes the segment's key file with it although the segment
        // under its key is another's (which it may not remove): a start after it makes a new key
        // file and so meets that segment no more. The other's segment stays as it was.
        QCOMPARE(::kill(static_cast<pid_t>(first.Pid()), SIGTERM), 0);
        QVERIFY2(first.Finish(), qPrintable(first.Describe()));
        QCOMPARE(first.ExitCode(), 0);
        const QStringList keyFiles = QDir(sandbox.Root() + "/tmp")
                                         .entryList({"qipc_sharedmemory_*"}, QDir::AllEntries | QDir::System | QDir::Hidden);
        QVERIFY2(keyFiles.isEmpty(), qPrintable(keyFiles.join(", ")));
        QVERIFY(foreign.isAttached());
        if (made)
            QCOMPARE(static_cast<const char*>(foreign.constData())[0], 'F');
    }

    void editionsHaveTheirOwnLock()
    {
        SettingsSandbox sandbox;
        WriteDefaults(sandbox, true);
        Host domestic(HostArgs(sandbox, {"--host-login=show"}));
        QVERIFY2(domestic.WaitFor("host: login show"), qPrintable(domestic.Describe()));

        // The international edition: its own program and public folders, the same user.
        const QString intlProgram = sandbox.Root() + "/program-en";
        QDir().mkpath(intlProgram);
        QFile::copy(sandbox.ProgramDir() + "/Version.ini", intlProgram + "/Version.ini");
        QFile settings(intlProgram + "/Settings.ini");
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[Native]\nNative=0\n");
        settings.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VESKPRO_DATA_DIR", sandbox.Root() + "/data-en");
        Host international({"--host-program-dir=" + intlProgram}, env);
        QVERIFY(international.Finish());
        QVERIFY2(international.Out().contains("host: login reject"), qPrintable(international.Describe()));
        QVERIFY(!international.Out().contains("msgbox"));

        Host secondDomestic(HostArgs(sandbox, {}));
        QVERIFY(secondDomestic.Finish());
        QVERIFY2(secondDomestic.Out().contains("host: msgbox Application had runned!"), qPrintable(secondDomestic.Describe()));
    }

    // An exception of the guarded kinds leaves main at once: logged, nothing after it runs.
    void lengthErrorInInit()
    {
        SettingsSandbox sandbox;
        WriteDefaults(sandbox);
        QFile::remove(sandbox.ProgramDir() + "/SystemConfig.ini");
        Host host(HostArgs(sandbox, {"--host-login=length-error"}));
        QVERIFY(host.Finish());
        QCOMPARE(host.ExitStatus(), QProcess::NormalExit);
        QCOMPARE(host.ExitCode(), 0);
        // The log file was open by then.
        const QByteArray log = sandbox.ReadPublicFile("log/veskPro.log");
        QVERIFY2(log.contains("exc.what = host length error"), log.constData());
        QVERIFY(!host.Out().contains("host: login"));
        // The user settings were not saved: shutdown did not run.
        QVERIFY(!QFile::exists(sandbox.PublicDir() + "/SystemConfig.ini"));
    }

    // A termination signal refuses the sign-in window, or leaves the event loop; the normal
    // shutdown follows (the settings are saved, the log closed) and nothing starts again.
    void terminationSignals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("ready");
        QTest::addColumn<int>("signo");
        QTest::newRow("SIGTERM at sign-in") << QStringList{"--host-login=show"} << "host: login show" << SIGTERM;
        QTest::newRow("SIGINT at sign-in") << QStringList{"--host-login=show"} << "host: login show" << SIGINT;
        QTest::newRow("SIGHUP in the loop")
            << QStringList{"--host-login=accept", "--host-after-login=stay"} << "host: main window stay" << SIGHUP;
        QTest::newRow("SIGTERM in the loop")
            << QStringList{"--host-login=accept", "--host-after-login=stay"} << "host: main window stay" << SIGTERM;
    }
    void terminationSignals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, ready);
        QFETCH(int, signo);
        SettingsSandbox sandbox;
        WriteDefaults(sandbox);
        const QString record = sandbox.Root() + "/record.txt";
        Host host(HostArgs(sandbox, args + QStringList{"--host-record=" + record}));
        QVERIFY2(host.WaitFor(ready), qPrintable(host.Describe()));
        QCOMPARE(::kill(static_cast<pid_t>(host.Pid()), signo), 0);
        QVERIFY(host.Finish());
        QCOMPARE(host.ExitStatus(), QProcess::NormalExit);
        QCOMPARE(host.ExitCode(), 0);
        QVERIFY2(host.Out().contains("host: ended 0"), qPrintable(host.Out()));
        QVERIFY(sandbox.ReadPublicFile("SystemConfig.ini").contains("AskExitChoice=1"));
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()).count("started"), 1);
    }

    // A termination signal in an instance's first instants, right after its control socket or
    // its single-instance lock is made: the instance ends in order, without a sign-in window,
    // and leaves neither. The same for a host whose hold there outlasts its limit (signal 0:
    // none sent, the gate never opened), as after a test stopped at its time limit.
    void aSignalInTheFirstInstantsLeavesNothing_data()
    {
        QTest::addColumn<QString>("point");
        QTest::addColumn<int>("signo");
        QTest::newRow("Ctrl-C, the socket made") << "listen" << SIGINT;
        QTest::newRow("Ctrl-C, the lock made") << "shmget" << SIGINT;
        QTest::newRow("SIGTERM, the socket made") << "listen" << SIGTERM;
        QTest::newRow("SIGHUP, the lock made") << "shmget" << SIGHUP;
        QTest::newRow("held past its limit, the lock made") << "shmget" << 0;
    }
    void aSignalInTheFirstInstantsLeavesNothing()
    {
        QFETCH(QString, point);
        QFETCH(int, signo);
        SettingsSandbox sandbox;
        WriteDefaults(sandbox);
        const QString record = sandbox.Root() + "/record.txt";
        const QString gate = sandbox.Root() + "/gate";
        QStringList args{"--host-login=show", "--host-hold=" + point, "--host-gate=" + gate, "--host-record=" + record};
        if (signo == 0)
            args << "--host-hold-limit=1";
        Host host(HostArgs(sandbox, args));
        QVERIFY2(host.WaitFor("host: held at " + point), qPrintable(host.Describe()));
        // What the instance has made by then (a hold past its limit may be over already, its
        // instance gone: it tells the segment it made, and the checks below find it gone).
        const bool heldUntilTold = signo != 0;
        int segment = -1;
        if (point == "shmget") {
            segment = SaidNumber(host.Out(), "host: segment ");
            QVERIFY2(segment >= 0, qPrintable(host.Describe()));
            if (heldUntilTold)
                QVERIFY(SegmentExists(segment));
        }
        if (heldUntilTold)
            QVERIFY2(!LeftFiles(sandbox).isEmpty(), qPrintable(host.Describe()));

        if (heldUntilTold) {
            QCOMPARE(::kill(static_cast<pid_t>(host.Pid()), signo), 0);
            QTRY_VERIFY_WITH_TIMEOUT(Recorded(record).contains("held: a signal came") ||
                                         host.Process().state() == QProcess::NotRunning,
                                     kTimeoutMs);
            QVERIFY(OpenGate(gate));
        }
        host.Finish();
        QCOMPARE(host.Out().contains("host: held at " + point + ": gave up"), signo == 0);
        QCOMPARE(host.Process().state(), QProcess::NotRunning);
        // A segment left would stay until the machine restarts: taken away here in any case.
        const bool segmentLeft = segment >= 0 && SegmentExists(segment);
        if (segmentLeft)
            ::shmctl(segment, IPC_RMID, nullptr);
        QVERIFY2(!segmentLeft, qPrintable(host.Describe()));
        QVERIFY2(LeftFiles(sandbox).isEmpty(), qPrintable(LeftFiles(sandbox).join(", ") + "\n" + host.Describe()));
        // Ended in order, before any sign-in window.
        QVERIFY2(host.ExitStatus() == QProcess::NormalExit && host.ExitCode() == 0, qPrintable(host.Describe()));
        QVERIFY2(host.Out().contains("host: ended 0"), qPrintable(host.Describe()));
        QVERIFY2(!host.Out().contains("host: login"), qPrintable(host.Describe()));
    }

    // However the run ends, what the program made goes before it ends: the main window is
    // deleted (and the leak checker, on in the sanitizer build, finds nothing left, so the exit
    // code is 0), also while the picture downloader still answers the window's requests.
    void everyEndDeletesTheMainWindow_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("signo");  // sent once the main window says what it does; 0: none
        QTest::addColumn<QString>("said");  // a line the run must print
        const QStringList busy{"--host-login=accept", "--host-pictures=busy"};
        QTest::newRow("window closed") << busy + QStringList{"--host-after-login=quit"} << 0 << "host: ended 0";
        QTest::newRow("quit while a prompt's loop runs")
            << busy + QStringList{"--host-after-login=quit-in-prompt"} << 0 << "host: prompt ended";
        QTest::newRow("SIGTERM in the loop") << busy + QStringList{"--host-after-login=stay"} << SIGTERM
                                             << "host: ended 0";
        QTest::newRow("Ctrl-C in the loop") << busy + QStringList{"--host-after-login=stay"} << SIGINT
                                            << "host: ended 0";
        QTest::newRow("an exception after the main window is made")
            << busy + QStringList{"--host-after-login=stay", "--host-throw=after-main-window"} << 0
            << "host: ended 0";
    }
    void everyEndDeletesTheMainWindow()
    {
        QFETCH(QStringList, args);
        QFETCH(int, signo);
        QFETCH(QString, said);
        SettingsSandbox sandbox;
        WriteDefaults(sandbox);
        Host host(HostArgs(sandbox, args));
        if (signo != 0) {
            QVERIFY2(host.WaitFor("host: main window stay"), qPrintable(host.Describe()));
            QCOMPARE(::kill(static_cast<pid_t>(host.Pid()), signo), 0);
        }
        QVERIFY(host.Finish());
        QVERIFY2(host.ExitStatus() == QProcess::NormalExit && host.ExitCode() == 0, qPrintable(host.Describe()));
        const QString out = host.Out();
        QVERIFY2(out.contains(said), qPrintable(host.Describe()));
        QCOMPARE(out.count("host: main window deleted"), 1);
        QVERIFY(out.indexOf("host: main window deleted") < out.indexOf("host: ended"));
    }

    void signedInThenQuit()
    {
        SettingsSandbox sandbox;
        WriteDefaults(sandbox);
        const auto programBefore = Snapshot(sandbox.ProgramDir());
        Host host(HostArgs(sandbox, {"--host-login=accept", "--host-after-login=quit"}));
        QVERIFY(host.Finish());
        QCOMPARE(host.ExitCode(), 0);
        const QString out = host.Out();
        QVERIFY2(out.indexOf("host: login accept") < out.indexOf("host: main window quit"), qPrintable(out));
        QVERIFY(out.indexOf("host: main window quit") < out.indexOf("host: main window deleted"));
        QVERIFY(QFileInfo(sandbox.PublicDir() + "/Data/hosthash").isDir());
        QVERIFY(QFileInfo(sandbox.PublicDir() + "/User/hosthash/Temp").isDir());
        QCOMPARE(Snapshot(sandbox.ProgramDir()), programBefore);
    }

    // Under ProgramLauncher (as run.sh starts the program) the program started again after a
    // logout is waited for too, and Ctrl-C reaches it.
    void launcherWaitsForTheRestartedProgramAndPassesCtrlCOn()
    {
        SettingsSandbox sandbox;
        WriteDefaults(sandbox);
        const QString record = sandbox.Root() + "/record.txt";
        // The restarted program signs in and stays in its main window.
        const QProcessEnvironment env = RestartedHostAnswers(sandbox, record, "login=accept;after-login=stay");
        QProcess launcher;
        QVERIFY(StartLauncher(launcher, sandbox,
                              {"--host-login=accept", "--host-after-login=logout", "/M", "--host-record=" + record}, env));
        // The first program signed out, ended and started again, detached: the launcher stays.
        QTRY_VERIFY_WITH_TIMEOUT(Recorded(record).count("started") >= 2, kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(Recorded(record).count("ended"), 1, kTimeoutMs);
        QVERIFY(QTest::qWaitFor([&] { return HostChildrenOf(launcher.processId()).size() == 1; }, kTimeoutMs));
        QCOMPARE(launcher.state(), QProcess::Running);
        // Ctrl-C reaches the launcher alone (the restarted program has a session of its own); it
        // passes it on, the program ends in order (with 0), and so does the launcher, with the
        // status of a run ended by Ctrl-C.
        QCOMPARE(::kill(static_cast<pid_t>(launcher.processId()), SIGINT), 0);
        QVERIFY2(launcher.waitForFinished(kTimeoutMs), launcher.readAll().constData());
        QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.exitCode(), 128 + SIGINT);
        QVERIFY2(RecordsARestartedProgram(record), qPrintable(Recorded(record)));
    }

    // Under ProgramLauncher, a termination signal that comes as the person signs out (the main
    // window is leaving its event loop) ends the run: the program does not start again, the
    // launcher ends with the signal's status, and nothing of the run is left.
    void aSignalAtSignOutEndsTheRunWithoutARestart_data()
    {
        QTest::addColumn<int>("signo");
        QTest::newRow("Ctrl-C") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void aSignalAtSignOutEndsTheRunWithoutARestart()
    {
        QFETCH(int, signo);
        SettingsSandbox sandbox;
        WriteDefaults(sandbox);
        const QString record = sandbox.Root() + "/record.txt";
        const QString gate = sandbox.Root() + "/gate";
        // A program started again would show its sign-in window and wait there.
        const QProcessEnvironment env = RestartedHostAnswers(sandbox, record, "login=show");
        QProcess launcher;
        QVERIFY(StartLauncher(launcher, sandbox,
                              {"--host-login=accept", "--host-after-login=logout", "/M", "--host-record=" + record,
                               "--host-hold=logout", "--host-gate=" + gate},
                              env));
        QTRY_VERIFY_WITH_TIMEOUT(Recorded(record).contains("held at logout"), kTimeoutMs);
        QCOMPARE(::kill(static_cast<pid_t>(launcher.processId()), signo), 0);
        // The launcher passed it on: the program has it while it signs out.
        QTRY_VERIFY_WITH_TIMEOUT(Recorded(record).contains("held: a signal came"), kTimeoutMs);
        QVERIFY(OpenGate(gate));
        const bool ended = launcher.waitForFinished(kTimeoutMs);
        const QString said = QString::fromUtf8(launcher.readAll());
        EndLauncher(launcher);
        QVERIFY2(ended, qPrintable(Recorded(record) + said));
        QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.exitCode(), 128 + signo);
        QCOMPARE(Recorded(record).count("started"), 1);
        QCOMPARE(Recorded(record).count("ended"), 1);
        QCOMPARE(LeftFiles(sandbox), QStringList());
    }

    void launcherHandsOnTheProgramsOwnEnd()
    {
        SettingsSandbox sandbox;
        WriteDefaults(sandbox);
        const QString record = sandbox.Root() + "/record.txt";
        QProcess launcher;
        QVERIFY(StartLauncher(launcher, sandbox, {"--host-login=show", "--host-record=" + record}));
        QTRY_VERIFY_WITH_TIMEOUT(Recorded(record).contains("started"), kTimeoutMs);
        QList<qint64> program;
        QVERIFY(QTest::qWaitFor([&] { return (program = HostChildrenOf(launcher.processId())).size() == 1; },
                                kTimeoutMs));
        // Killed as the OOM killer would: the launcher ends with 128 + the signal.
        QCOMPARE(::kill(static_cast<pid_t>(program.first()), SIGKILL), 0);
        QVERIFY(launcher.waitForFinished(kTimeoutMs));
        QCOMPARE(launcher.exitCode(), 128 + SIGKILL);

        // A program that can't be started.
        launcher.start(kLauncher, {sandbox.Root() + "/no-such-program"});
        QVERIFY(launcher.waitForFinished(kTimeoutMs));
        QCOMPARE(launcher.exitCode(), 127);
    }

    // A logout starts the program again, once, without arguments, after the lock was released.
    void logoutRestartsOnce()
    {
        SettingsSandbox sandbox;
        WriteDefaults(sandbox);
        const QString record = sandbox.Root() + "/record.txt";
        const QProcessEnvironment env = RestartedHostAnswers(sandbox, record, "login=reject");
        Host host(HostArgs(sandbox, {"--host-login=accept", "--host-after-login=logout", "/M"}), env);
        QVERIFY(host.Finish());
        QCOMPARE(host.ExitCode(), 0);
        QVERIFY(host.Out().contains("host: main window logout"));

        // The restarted program runs on its own; wait for its record.
        QTRY_VERIFY_WITH_TIMEOUT(Recorded(record).count("ended") >= 2, kTimeoutMs);
        QVERIFY2(RecordsARestartedProgram(record), qPrintable(Recorded(record)));
    }
};

QTEST_GUILESS_MAIN(StartupProcessTest)
#include "StartupProcessTest.moc"
