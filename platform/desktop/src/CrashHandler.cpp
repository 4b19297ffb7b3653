/*
 * Writes a text report when a fatal signal hits the process, or on request without a signal.
 * Install gathers what the handler will need into one CrashState and publishes it through gState;
 * OnCrashSignal and WriteReport both pass it to WriteReportNow. The handler works with fixed stack
 * buffers, because the heap may be locked or damaged at that moment, and ends by raising the
 * signal again with its default action. Uninstall must put the old handlers back before it frees
 * the state they would otherwise still read.
 */
#include "desktop/CrashHandler.h"

#include "desktop/SignalSafeText.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace desktop {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr int kMaxFrames = 64;
// Has to hold the nested buffers of the report code, among them a PATH_MAX path and a 4096-byte
// copy buffer, besides what backtrace uses.
constexpr size_t kAltStackSize = 256 * 1024;

// Everything the handler reads, prepared by Install. Plain arrays: the handler never allocates.
struct CrashState {
    char prefix[PATH_MAX];      // "<folder>/<base>"
    char headline[512];
    long utcOffset = 0;         // seconds east of UTC at Install
    char** earlier = nullptr;   // reports of earlier runs, removed after a report
    size_t earlierCount = 0;
    char lastReport[PATH_MAX];  // a report WriteReport made in this run
    void* altStack = nullptr;
    stack_t previousAltStack{};
    bool altStackSet = false;
    struct sigaction previous[kSignalCount];
};

CrashState* gState = nullptr;
// Zero means that no thread has entered the handler. The first one stores its thread id, and
// nothing resets it.
std::atomic<long> gCrashingThread{0};

const char* SignalName(int signo)
{
    switch (signo) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        case SIGSYS: return "SIGSYS";
        default: return "";
    }
}

// Loops because write may accept only part of the data. An interrupted call is repeated; any other
// failure drops the rest, so the handler can go on to its end.
void WriteAll(int fd, const char* data, size_t len)
{
    while (len > 0) {
        const ssize_t n = write(fd, data, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        len -= static_cast<size_t>(n);
    }
}

void WriteText(int fd, const SignalSafeText& text)
{
    WriteAll(fd, text.Text(), text.Length());
}

void WriteLine(int fd, const char* text)
{
    WriteAll(fd, text, strlen(text));
    WriteAll(fd, "\n", 1);
}

// A signal that carries a fault address.
bool HasFaultAddress(int signo)
{
    return signo == SIGSEGV || signo == SIGBUS || signo == SIGFPE || signo == SIGILL;
}

void WriteRegisters(int fd, const void* context)
{
    WriteLine(fd, "registers:");
    if (!context) {
        WriteLine(fd, "  none (no signal)");
        return;
    }
    char buf[128];
    SignalSafeText line(buf, sizeof(buf));
#if defined(__x86_64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    static const struct {
        const char* name;
        int index;
    } kRegs[] = {{"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP}, {"rax", REG_RAX}, {"rbx", REG_RBX},
                 {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI}, {"rdi", REG_RDI}, {"r8", REG_R8},
                 {"r9", REG_R9},   {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13},
                 {"r14", REG_R14}, {"r15", REG_R15}, {"eflags", REG_EFL}, {"err", REG_ERR},
                 {"trapno", REG_TRAPNO}, {"cr2", REG_CR2}};
    // One line is built and written per register, so the small buffer never has to hold the whole
    // list.
    for (const auto& reg : kRegs) {
        line.Clear();
        line.Add("  ").Add(reg.name).Add(' ').AddHex(static_cast<unsigned long long>(uc->uc_mcontext.gregs[reg.index]));
        line.Add('\n');
        WriteText(fd, line);
    }
#elif defined(__aarch64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    for (int i = 0; i < 31; ++i) {
        line.Clear();
        line.Add("  x").AddDecimal(i).Add(' ').AddHex(uc->uc_mcontext.regs[i]).Add('\n');
        WriteText(fd, line);
    }
    // These three lines take at most 76 characters together, so they share the 128-byte buffer.
    line.Clear();
    line.Add("  sp ").AddHex(uc->uc_mcontext.sp).Add("\n  pc ").AddHex(uc->uc_mcontext.pc);
    line.Add("\n  pstate ").AddHex(uc->uc_mcontext.pstate).Add('\n');
    WriteText(fd, line);
#else
    (void)context;
    WriteLine(fd, "  not recorded on this processor");
#endif
}

void CopyFile(int fd, const char* source)
{
    const int in = open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        WriteLine(fd, "  unreadable");
        return;
    }
    char buf[4096];
    // Reads until the end instead of asking for a size first, since files under /proc report a
    // size of zero.
    for (;;) {
        const ssize_t n = read(in, buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        WriteAll(fd, buf, static_cast<size_t>(n));
    }
    close(in);
}

// Writes one report and removes the earlier ones. signo 0: no signal. Async-signal-safe.
bool WriteReportNow(CrashState* state, int signo, const siginfo_t* info, const void* context, char* pathOut,
                    size_t pathSize)
{
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    const long pid = static_cast<long>(getpid());
    char path[PATH_MAX];
    // The date comes from the stored UTC offset, because localtime may take locks and is not
    // allowed in a signal handler.
    if (!CrashHandler::ReportName(path, sizeof(path), state->prefix, now.tv_sec, state->utcOffset, pid))
        return false;

    // O_NOFOLLOW makes the open fail if the name is a symbolic link. O_TRUNC lets a second report
    // of the same second and process replace the first, as both get the same name.
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    fchmod(fd, 0600);  // a file of that name that existed keeps no wider mode

    char buf[512];
    SignalSafeText line(buf, sizeof(buf));
    WriteLine(fd, state->headline);
    line.Add("signal: ");
    if (signo == 0) {
        line.Add("none (report written on request)\n");
    } else {
        line.AddDecimal(signo).Add(' ').Add(SignalName(signo)).Add('\n');
        line.Add("code: ").AddDecimal(info ? info->si_code : 0);
        // On Linux a code of zero or less marks a signal raised by a program rather than by the
        // kernel. abort, for example, gives -6 (SI_TKILL) with this process's own id.
        if (info && info->si_code <= 0)
            line.Add(" (sent by process ").AddDecimal(info->si_pid).Add(')');
        line.Add('\n');
        if (info && HasFaultAddress(signo))
            line.Add("address: ").AddHex(reinterpret_cast<unsigned long long>(info->si_addr)).Add('\n');
    }
    WriteText(fd, line);
    line.Clear();
    line.Add("process: ").AddDecimal(pid).Add(", thread: ").AddDecimal(static_cast<long>(syscall(SYS_gettid)));
    line.Add('\n');
    WriteText(fd, line);
    line.Clear();
    line.Add("time: ").AddDecimal(now.tv_sec).Add(" (UTC offset ").AddDecimal(state->utcOffset).Add(" s)\n");
    WriteText(fd, line);

    WriteRegisters(fd, context);

    WriteLine(fd, "backtrace:");
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    // Writes straight to the descriptor, whereas backtrace_symbols would allocate its result.
    backtrace_symbols_fd(frames, count, fd);

    // The load addresses differ from run to run, so the raw addresses above can be matched to a
    // module only with this map.
    WriteLine(fd, "maps:");
    CopyFile(fd, "/proc/self/maps");
    close(fd);

    // Old reports go only after the new one has been written, so a failed open leaves them in
    // place. The comparison spares the new report when it took over an earlier name.
    for (size_t i = 0; i < state->earlierCount; ++i) {
        if (strcmp(state->earlier[i], path) != 0)
            unlink(state->earlier[i]);
    }
    if (state->lastReport[0] != '\0' && strcmp(state->lastReport, path) != 0)
        unlink(state->lastReport);
    if (pathOut && pathSize > 0) {
        SignalSafeText out(pathOut, pathSize);
        out.Add(path);
    }
    return true;
}

void WriteStdout(const char* text)
{
    WriteAll(STDOUT_FILENO, text, strlen(text));
}

// The signal's default action, taken as soon as the handler returns.
void ResetAndRaise(int signo)
{
    struct sigaction dfl = {};
    // The default action must be in place before raise, or the signal would enter this handler
    // again.
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signo, &dfl, nullptr);
    raise(signo);  // blocked while the handler runs: delivered when it returns
}

extern "C" void OnCrashSignal(int signo, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    const long self = static_cast<long>(syscall(SYS_gettid));
    long expected = 0;
    // On failure, expected receives the id of the thread that came first, which tells this thread
    // from another one.
    if (!gCrashingThread.compare_exchange_strong(expected, self)) {
        if (expected == self) {  // the handler itself failed: end without a report
            ResetAndRaise(signo);
            return;
        }
        for (;;)
            pause();  // another thread writes the report and ends the process
    }
    WriteStdout("enter my_exception_handle handle\n");
    CrashState* state = gState;
    // Without a state, or when the report cannot be opened, the signal still takes its default
    // action below.
    if (state && WriteReportNow(state, signo, info, context, nullptr, 0))
        WriteStdout("DoMiniDump OK...\n");
    ResetAndRaise(signo);
    errno = savedErrno;
}

void FreeState(CrashState* state)
{
    if (!state)
        return;
    // The strings, the array and the stack come from strdup, calloc and malloc and so need free;
    // only the state itself was made with new.
    for (size_t i = 0; i < state->earlierCount; ++i)
        free(state->earlier[i]);
    free(state->earlier);
    free(state->altStack);
    delete state;
}

// Reports of earlier runs: files or links named base + "-" ... ".dmp".
QStringList EarlierReports(const QString& folder, const QString& baseName)
{
    QStringList found;
    const QDir dir(folder);
    // QDir::System is needed to list links whose target is gone. It also brings in sockets, pipes
    // and devices, which the lstat test below drops again.
    const QStringList names = dir.entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!name.startsWith(baseName + QLatin1Char('-')) || !name.endsWith(QLatin1String(".dmp")))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat st;
        if (lstat(path.constData(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            found << dir.filePath(name);
    }
    return found;
}

}  // namespace

// Builds the name by arithmetic alone, so the handler can call it. Prefix "/tmp/app", time 0,
// offset 3600 and pid 42 give "/tmp/app-19700101-010000-42.dmp". Returns false when the name does
// not fit, leaving a cut text in buf.
bool CrashHandler::ReportName(char* buf, size_t size, const char* prefix, long long utcSeconds, long utcOffset,
                              long pid)
{
    // Civil date of the local day (days since 1970-01-01, proleptic Gregorian calendar).
    const long long local = utcSeconds + utcOffset;
    long long days = local / 86400;
    long long secondOfDay = local % 86400;
    // Division truncates towards zero, so times before 1970 need a step back: local second -1
    // becomes day -1, second 86399, which is 23:59:59 on 31 December 1969.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    // Counts days from 1 March of year 0, so that a leap day falls at the end of a counted year.
    // An era is 400 years, or 146097 days. Day 0 (1 January 1970) gives z 719468, era 4 and day of
    // era 135080.
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // The corrections take out the leap days before dividing by 365. Day of era 135080 gives year
    // 369 of the era, and day 306 of that year.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, and 153 is the number of days in five months from March on.
    // Day 306 gives mp 10 and day 1, hence January, and the year 369 + 1600 moves on by one to
    // 1970.
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);

    SignalSafeText name(buf, size);
    name.Add(prefix).Add('-');
    name.AddDecimal(year, 4).AddDecimal(month, 2).AddDecimal(day, 2).Add('-');
    name.AddDecimal(secondOfDay / 3600, 2).AddDecimal(secondOfDay / 60 % 60, 2).AddDecimal(secondOfDay % 60, 2);
    name.Add('-').AddDecimal(pid).Add(".dmp");
    return !name.Truncated();
}

bool CrashHandler::Install(const QString& folder, const QString& baseName, const QString& headline)
{
    // A second Install fails until Uninstall has run, since the handler knows only one state.
    if (gState || folder.isEmpty() || baseName.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QByteArray prefix = QFile::encodeName(QDir(folder).filePath(baseName));
    // Room for "-YYYYMMDD-HHMMSS-<pid>.dmp".
    if (prefix.size() + 48 >= PATH_MAX)
        return false;

    auto* state = new CrashState;
    // The zeros supply the terminator, as memcpy brings only the bytes of the path.
    memset(state->prefix, 0, sizeof(state->prefix));
    memcpy(state->prefix, prefix.constData(), static_cast<size_t>(prefix.size()));
    // A headline of more than 511 bytes is cut.
    SignalSafeText(state->headline, sizeof(state->headline)).Add(headline.toUtf8().constData());
    state->lastReport[0] = '\0';
    state->utcOffset = QDateTime::currentDateTime().offsetFromUtc();

    const QStringList earlier = EarlierReports(folder, baseName);
    // The extra slot keeps the request above zero bytes when there are no earlier reports.
    state->earlier = static_cast<char**>(calloc(static_cast<size_t>(earlier.size()) + 1, sizeof(char*)));
    for (const QString& path : earlier)
        state->earlier[state->earlierCount++] = strdup(QFile::encodeName(path).constData());

    // The first backtrace loads the unwinder (it allocates); do it now, not in the handler.
    void* frames[4];
    backtrace(frames, 4);

    // After a stack overflow the handler has no room on the thread's normal stack. sigaltstack
    // applies to the calling thread only; where no alternate stack is set, SA_ONSTACK has no
    // effect and the handler runs on the normal one.
    state->altStack = malloc(kAltStackSize);
    if (state->altStack) {
        stack_t alt = {};
        alt.ss_sp = state->altStack;
        alt.ss_size = kAltStackSize;
        state->altStackSet = sigaltstack(&alt, &state->previousAltStack) == 0;
    }

    // Published before the first sigaction, so a crash during the registration already finds a
    // complete state.
    gState = state;
    struct sigaction action = {};
    action.sa_sigaction = OnCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // Blocks every handled signal while the handler runs, which also holds back the raise in
    // ResetAndRaise until it returns.
    for (int signo : kSignals)
        sigaddset(&action.sa_mask, signo);
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &action, &state->previous[i]);
    return true;
}

void CrashHandler::Uninstall()
{
    CrashState* state = gState;
    if (!state)
        return;
    // The old handlers come back first; only then can the stack and the state be given up.
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &state->previous[i], nullptr);
    if (state->altStackSet) {
        // Only while this thread still runs on our stack: another owner may have replaced it.
        stack_t current = {};
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == state->altStack)
            sigaltstack(&state->previousAltStack, nullptr);
    }
    gState = nullptr;
    FreeState(state);
}

bool CrashHandler::IsInstalled() const
{
    return gState != nullptr;
}

bool CrashHandler::WriteReport(char* path, size_t size)
{
    CrashState* state = gState;
    if (!state)
        return false;
    // The new path goes into a local buffer because WriteReportNow still needs lastReport to
    // remove the previous report. Only a successful report replaces it.
    char written[PATH_MAX];
    if (!WriteReportNow(state, 0, nullptr, nullptr, written, sizeof(written)))
        return false;
    SignalSafeText(state->lastReport, sizeof(state->lastReport)).Add(written);
    if (path && size > 0)
        SignalSafeText(path, size).Add(written);
    return true;
}

}  // namespace desktop
