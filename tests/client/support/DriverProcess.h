#pragma once
// The program driven by VeskProDriver in a child process under the test's virtual X server:
// started with the driver's options, its output read as it comes, so a test can wait for a step
// to be reported and then act (stop a server, kill the program) while the program runs on.
// Header only; the test's thread.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>

class DriverProcess {
public:
    // driver: path of VeskProDriver.
    explicit DriverProcess(QString driver) : m_driver(std::move(driver)) {}
    ~DriverProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    DriverProcess(const DriverProcess&) = delete;
    DriverProcess& operator=(const DriverProcess&) = delete;

    bool Start(const QStringList& args, int timeoutMs)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(env);
        m_process.start(m_driver, args);
        return m_process.waitForStarted(timeoutMs);
    }

    // Reads output until it holds `line` (true) or the program ends or time runs out (false).
    bool WaitFor(const QString& line, int timeoutMs) { return WaitUntil([&] { return Out().contains(line); }, timeoutMs); }

    // Reads output until `done` answers true (checked at least every 50 ms), the program ends
    // or time runs out.
    bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            Read();
            if (done())
                return true;
            if (m_process.state() == QProcess::NotRunning || deadline.hasExpired())
                return false;
            m_process.waitForReadyRead(50);
        }
    }

    // Waits for the program to end by itself (killing it after the time); its exit code, -1
    // when it crashed, was killed or did not end. A program that did not end well has its whole
    // error output copied to the test's, since a failure message keeps only its first kilobyte
    // and a sanitizer's report comes last.
    int Finish(int timeoutMs)
    {
        int code = -1;
        if (!m_process.waitForFinished(timeoutMs)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        } else if (m_process.exitStatus() == QProcess::NormalExit) {
            code = m_process.exitCode();
        }
        Read();
        if (code != 0) {
            std::fprintf(stderr, "---- the driven program ended with %d; its error output:\n%s\n---- end\n", code,
                         m_err.constData());
        }
        return code;
    }

    // Asks the program to end as a desktop session's log-out would (SIGTERM); Finish() then
    // waits for it.
    void Terminate() { m_process.terminate(); }

    // Ends the program at once, as a power cut or the OOM killer would (SIGKILL).
    void Kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
        Read();
    }

    QString Out() const { return QString::fromUtf8(m_out); }
    QString Err() const { return QString::fromUtf8(m_err); }

private:
    void Read()
    {
        m_out += m_process.readAllStandardOutput();
        m_err += m_process.readAllStandardError();
    }

    QString m_driver;
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};
