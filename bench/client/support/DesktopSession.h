#pragma once
// A private desktop session for benchmarks that start the whole program: a virtual X server
// (1920 x 1080 unless another screen is asked for, "WIDTHxHEIGHTxDEPTH"), a session bus as a
// desktop session has, and a temporary tree with home, data, temporary and runtime folders.
// Environment() is what the program is started with (xcb platform, VESKPRO_DATA_DIR =
// DataDir()). Ending the object ends the bus and the server.
// Header only (Qt Core); the benchmark's own thread.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

class DesktopSession {
public:
    explicit DesktopSession(const QString& screen = QStringLiteral("1920x1080x24"))
    {
        if (!m_root.isValid()) {
            m_error = QStringLiteral("no temporary folder");
            return;
        }
        m_xvfb.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
        if (!m_xvfb.waitForReadyRead(20000)) {
            m_error = QStringLiteral("Xvfb did not start");
            return;
        }
        const QString display = QStringLiteral(":") + QString::fromLatin1(m_xvfb.readAllStandardOutput()).trimmed();
        m_bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        QString busAddress;
        if (m_bus.waitForReadyRead(20000))
            busAddress = QString::fromLatin1(m_bus.readLine()).trimmed();

        const QString root = m_root.path();
        for (const char* sub : {"home", "data", "tmp", "run"})
            QDir(root).mkpath(sub);
        QFile::setPermissions(root + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("HOME", root + "/home");
        m_env.insert("VESKPRO_DATA_DIR", DataDir());
        m_env.insert("TMPDIR", root + "/tmp");
        m_env.insert("XDG_RUNTIME_DIR", root + "/run");
        m_env.insert("DISPLAY", display);
        m_env.insert("QT_QPA_PLATFORM", "xcb");
        if (!busAddress.isEmpty())
            m_env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        m_ready = true;
    }
    ~DesktopSession()
    {
        m_bus.terminate();
        m_bus.waitForFinished(10000);
        m_xvfb.terminate();
        m_xvfb.waitForFinished(10000);
    }
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    bool Ready() const { return m_ready; }
    QString Error() const { return m_error; }
    QString Root() const { return m_root.path(); }
    QString DataDir() const { return m_root.path() + "/data"; }
    const QProcessEnvironment& Environment() const { return m_env; }

private:
    QTemporaryDir m_root;
    QProcess m_xvfb;
    QProcess m_bus;
    QProcessEnvironment m_env;
    QString m_error;
    bool m_ready = false;
};
