// KeepAwake on a private D-Bus daemon with a screen-saver service of the test's own, and the
// double.
#include "KeepAwakeDouble.h"
#include "desktop/KeepAwake.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// The screen-saver service: answers Inhibit with a cookie and records every call. Lives on a
// thread of its own, so that it answers while the test's thread waits for the reply.
class ScreenSaverService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // One recorded call. The cookie is the one given out by Inhibit or the one received by
    // UnInhibit, which leaves the two texts empty.
    struct Call {
        QString method;
        QString application;
        QString reason;
        uint cookie = 0;
    };

    // Returns a copy taken under the lock, since the service thread may be adding calls at the
    // same time.
    QList<Call> Calls() const
    {
        QMutexLocker lock(&m_lock);
        return m_calls;
    }

public slots:
    // Counts up before adding 1000, so a fresh service gives 1001, then 1002. Cookies differ from
    // each other and from the default 0 in Call, so a release with a wrong cookie shows.
    uint Inhibit(const QString& application, const QString& reason)
    {
        QMutexLocker lock(&m_lock);
        const uint cookie = ++m_lastCookie + 1000;
        m_calls.append(Call{QStringLiteral("Inhibit"), application, reason, cookie});
        return cookie;
    }
    void UnInhibit(uint cookie)
    {
        QMutexLocker lock(&m_lock);
        m_calls.append(Call{QStringLiteral("UnInhibit"), QString(), QString(), cookie});
    }

private:
    // Guards the counter and the list; mutable so that the const Calls() can lock it.
    mutable QMutex m_lock;
    uint m_lastCookie = 0;
    QList<Call> m_calls;
};

}  // namespace

// The bus daemon and the service thread last for the whole run, while each test gets its own
// connection names and, where it needs one, its own service. No call or cookie is carried from one
// test to the next.
class KeepAwakeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void holdsOnceAndReleasesOnce();
    void destructionReleasesAHeldRequest();
    void withoutTheServiceNothingHappens();
    void withoutABusNothingHappens();
    void doubleRecordsTheRequests();

private:
    // Address of the private bus, read from the daemon's output in initTestCase().
    QString m_address;
    QProcess m_daemon;
    QTemporaryDir m_dir;
    QThread m_serviceThread;
    // Lives on m_serviceThread and is deleted there by cleanup(); null in tests that start no
    // service.
    ScreenSaverService* m_pService = nullptr;
    // Makes the connection names unique, since Qt hands back an existing connection when a name is
    // used again.
    int m_round = 0;
    QString m_serviceConnection;
    QString m_clientConnection;
};

// Runs once before the tests. The configuration puts the bus socket in the temporary directory and
// lets any client own any name, which StartService() needs to take the screen-saver name.
void KeepAwakeTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QFAIL("dbus-daemon is not installed");
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral(
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig>\n"
                   "  <type>session</type>\n"
                   "  <listen>unix:path=%1</listen>\n"
                   "  <policy context=\"default\">\n"
                   "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                   "    <allow eavesdrop=\"true\"/>\n"
                   "    <allow own=\"*\"/>\n"
                   "  </policy>\n"
                   "</busconfig>\n")
                   .arg(m_dir.filePath(QStringLiteral("bus")))
                   .toUtf8());
    // Closing writes out what QFile still buffers; the daemon reads the file as soon as it starts.
    file.close();
    m_daemon.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                            QStringLiteral("--print-address=1")});
    QVERIFY(m_daemon.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    // Waits for a whole line, as a part of the address would be of no use. If none arrives within
    // 20 seconds, the empty address fails the check below.
    while (!m_daemon.canReadLine() && waited.elapsed() < 20000)
        m_daemon.waitForReadyRead(1000);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    QVERIFY2(!m_address.isEmpty(), "the private bus did not start");
    m_serviceThread.start();
}

// Ends the service thread before its QThread member is destroyed, then the daemon.
void KeepAwakeTest::cleanupTestCase()
{
    m_serviceThread.quit();
    m_serviceThread.wait();
    m_daemon.terminate();
    m_daemon.waitForFinished(5000);
}

void KeepAwakeTest::init()
{
    ++m_round;
    m_serviceConnection = QStringLiteral("service-%1").arg(m_round);
    m_clientConnection = QStringLiteral("client-%1").arg(m_round);
}

// Qt Test calls this after a failed test too, so a service left behind by an early return is still
// removed. The client goes first, then the service's object and name, and only then the service
// itself.
void KeepAwakeTest::cleanup()
{
    QDBusConnection::disconnectFromBus(m_clientConnection);
    if (m_pService) {
        // Finds the open connection by its name; it does not make a new one.
        QDBusConnection bus(m_serviceConnection);
        bus.unregisterObject(QString::fromLatin1(desktop::KeepAwake::kPath));
        bus.unregisterService(QString::fromLatin1(desktop::KeepAwake::kService));
        QDBusConnection::disconnectFromBus(m_serviceConnection);
        // The service belongs to another thread, so deleteLater is invoked there and the object is
        // not deleted while handling a call.
        QMetaObject::invokeMethod(m_pService, &QObject::deleteLater);
        m_pService = nullptr;
    }
}

namespace {

// Returns null if connecting or either registration fails. The service is moved to its thread
// before it is registered, so that its first call already runs there; the name is claimed last,
// once the object can be reached.
ScreenSaverService* StartService(const QString& address, const QString& name, QThread* thread)
{
    auto* service = new ScreenSaverService;
    service->moveToThread(thread);
    QDBusConnection bus = QDBusConnection::connectToBus(address, name);
    if (!bus.isConnected() ||
        !bus.registerObject(QString::fromLatin1(desktop::KeepAwake::kPath), service, QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QString::fromLatin1(desktop::KeepAwake::kService))) {
        // The service has already moved, so its own thread has to delete it here as well.
        QMetaObject::invokeMethod(service, &QObject::deleteLater);
        return nullptr;
    }
    return service;
}

}  // namespace

// Follows two rounds of request and release through the service's record. Calls() is read without
// waiting, so the test relies on SetAwake() returning only after the service has handled the
// request.
void KeepAwakeTest::holdsOnceAndReleasesOnce()
{
    m_pService = StartService(m_address, m_serviceConnection, &m_serviceThread);
    QVERIFY(m_pService);
    desktop::KeepAwake awake(QDBusConnection::connectToBus(m_address, m_clientConnection));
    QVERIFY(!awake.IsAwake());

    awake.SetAwake(true);
    QVERIFY(awake.IsAwake());
    awake.SetAwake(true);  // the periodic check repeats itself: still one request
    QList<ScreenSaverService::Call> calls = m_pService->Calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].method, QStringLiteral("Inhibit"));
    QVERIFY(!calls[0].application.isEmpty());
    QVERIFY(!calls[0].reason.isEmpty());
    const uint cookie = calls[0].cookie;

    awake.SetAwake(false);
    QVERIFY(!awake.IsAwake());
    awake.SetAwake(false);
    calls = m_pService->Calls();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls[1].method, QStringLiteral("UnInhibit"));
    // The release must carry the cookie from the reply to Inhibit, 1001 for the first request to a
    // fresh service.
    QCOMPARE(calls[1].cookie, cookie);

    awake.SetAwake(true);  // a new request gets a new cookie, released with it
    awake.SetAwake(false);
    calls = m_pService->Calls();
    QCOMPARE(calls.size(), 4);
    // The second round uses 1002; releasing with the old cookie again would fail the next check.
    QVERIFY(calls[2].cookie != cookie);
    QCOMPARE(calls[3].cookie, calls[2].cookie);
}

// The inner scope ends the KeepAwake before the calls are read, so the UnInhibit can only come
// from its destructor.
void KeepAwakeTest::destructionReleasesAHeldRequest()
{
    m_pService = StartService(m_address, m_serviceConnection, &m_serviceThread);
    QVERIFY(m_pService);
    {
        desktop::KeepAwake awake(QDBusConnection::connectToBus(m_address, m_clientConnection));
        awake.SetAwake(true);
        QVERIFY(awake.IsAwake());
    }
    const QList<ScreenSaverService::Call> calls = m_pService->Calls();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls[1].method, QStringLiteral("UnInhibit"));
    QCOMPARE(calls[1].cookie, calls[0].cookie);
}

void KeepAwakeTest::withoutTheServiceNothingHappens()
{
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, m_clientConnection);
    QVERIFY(bus.isConnected());
    // Makes sure that the name is really free, which also depends on cleanup() having released it
    // after earlier tests.
    QVERIFY(!bus.interface()->isServiceRegistered(QString::fromLatin1(desktop::KeepAwake::kService)));
    desktop::KeepAwake awake(bus);
    awake.SetAwake(true);
    // A request that no service granted must not count as held, or there would be a release
    // without a cookie.
    QVERIFY(!awake.IsAwake());
    awake.SetAwake(false);
    QVERIFY(!awake.IsAwake());
}

// A QDBusConnection made from an unknown name is a valid object that is not connected, so this
// needs no daemon. SetAwake() has to return in both directions and leave the state off.
void KeepAwakeTest::withoutABusNothingHappens()
{
    desktop::KeepAwake awake(QDBusConnection(QStringLiteral("never-connected")));
    awake.SetAwake(true);
    QVERIFY(!awake.IsAwake());
    awake.SetAwake(false);
    QVERIFY(!awake.IsAwake());
}

// Requests() keeps the repeated true, while Changes() counts only real switches: on, then off,
// makes 2 out of 3 requests.
void KeepAwakeTest::doubleRecordsTheRequests()
{
    desktop::KeepAwakeDouble awake;
    awake.SetAwake(true);
    awake.SetAwake(true);
    QVERIFY(awake.IsAwake());
    awake.SetAwake(false);
    QVERIFY(!awake.IsAwake());
    QCOMPARE(awake.Requests(), (QList<bool>{true, true, false}));
    QCOMPARE(awake.Changes(), 2);
}

QTEST_GUILESS_MAIN(KeepAwakeTest)
#include "KeepAwakeTest.moc"
