// The local control channel: the message table, several clients, Close, sockets freed after a
// disconnection, a stale socket file taken over, a live server and foreign files left alone,
// the socket's place and rights, and the client's reconnection.
#include "ProcessClient.h"
#include "ProcessServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace {

// A raw client: connects, writes `data` as one message, and disconnects.
bool SendOnce(const QByteArray& data)
{
    // The client leaves as soon as its bytes are written, so the server has to deliver a message
    // whose sender is already gone. An empty message means connecting and leaving without a write.
    QLocalSocket socket;
    socket.connectToServer(ProcessServer::SocketPath());
    if (!socket.waitForConnected(5000))
        return false;
    if (!data.isEmpty()) {
        socket.write(data);
        if (!socket.waitForBytesWritten(5000))
            return false;
    }
    socket.disconnectFromServer();
    return true;
}

// A socket file nobody listens on, as a program that died leaves it.
bool MakeStaleSocket(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    // Zeroing the address supplies the terminating null, since the copy below takes just the bytes
    // of the path.
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    // Binding creates the socket file, and closing the descriptor doesn't remove it. As listen()
    // is not called, a connection to the file is refused, just like after a program died.
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr)) == 0;
    if (fd >= 0)
        close(fd);
    return bound;
}

// Connects `client` and waits for the server to accept it; the server's end of the
// connection, or null when that did not happen.
QPointer<QLocalSocket> ConnectAndAccept(ProcessServer& server, QLocalSocket& client)
{
    // The client counts as connected before the server has accepted it. The accepting needs the
    // server's event loop, which qWaitFor runs. Use this with one client at a time, because it
    // returns the first socket found below the server.
    client.connectToServer(ProcessServer::SocketPath());
    if (!client.waitForConnected(60000))
        return nullptr;
    (void)QTest::qWaitFor([&server] { return server.ClientCount() > 0; }, 60000);  // null below when not
    return server.findChildren<QLocalSocket*>().value(0);
}

int Mode(const QString& path)
{
    // lstat looks at the entry itself and doesn't follow a link. The mask keeps the nine
    // permission bits; -1 can't be confused with a mode and stands for a missing path.
    struct stat st;
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

}  // namespace

class ProcessServerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void messageTable_data();
    void messageTable();
    void twoClientsAreServedAlike();
    void afterCloseNothingIsRead();
    void disconnectedSocketIsFreed();
    void staleSocketIsTakenOver();
    void liveServerIsKept();
    void foreignFileIsLeftAlone();
    void socketIsPrivateToTheUser();
    void socketPathFallsBackToTmpWithTheUserId();
    void clientReconnectsUntilDisconnected();

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    QByteArray m_savedRuntime;
};

void ProcessServerTest::init()
{
    // The socket path depends on this variable, so a new directory for each test function, and for
    // each row of the table, keeps the tests apart from one another and from a server the user is
    // running.
    m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    m_runtime.reset(new QTemporaryDir);
    QVERIFY(m_runtime->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
}

void ProcessServerTest::cleanup()
{
    m_runtime.reset();
    // A null value means the variable was not set before, and an empty one that it was set to
    // nothing; the two are restored differently.
    if (m_savedRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
}

void ProcessServerTest::messageTable_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("loads");
    QTest::addColumn<int>("clears");
    QTest::newRow("load") << QByteArray("func_load_qss") << 1 << 0;
    QTest::newRow("clear") << QByteArray("func_clear_qss") << 0 << 1;
    // The text up to the first comma is the command and has to match exactly; the rest is ignored.
    // That is why a line feed or blank makes it unknown, and why of two commands with a comma
    // between them just the first one acts.
    QTest::newRow("load with more after a comma") << QByteArray("func_load_qss,anything,else") << 1 << 0;
    QTest::newRow("trailing comma") << QByteArray("func_clear_qss,") << 0 << 1;
    QTest::newRow("other letter case") << QByteArray("FUNC_LOAD_QSS") << 0 << 0;
    QTest::newRow("leading blank") << QByteArray(" func_load_qss") << 0 << 0;
    QTest::newRow("trailing line feed") << QByteArray("func_load_qss\n") << 0 << 0;
    QTest::newRow("empty") << QByteArray() << 0 << 0;
    QTest::newRow("lone comma") << QByteArray(",") << 0 << 0;
    QTest::newRow("two commands, no separator") << QByteArray("func_load_qssfunc_clear_qss") << 0 << 0;
    QTest::newRow("two commands, only the first counts") << QByteArray("func_clear_qss,func_load_qss") << 0 << 1;
    QTest::newRow("unknown command") << QByteArray("func_reload") << 0 << 0;
    QTest::newRow("not UTF-8") << QByteArray("\xff\xfe func_load_qss") << 0 << 0;
}

void ProcessServerTest::messageTable()
{
    QFETCH(QByteArray, message);
    QFETCH(int, loads);
    QFETCH(int, clears);
    ProcessServer server;
    QCOMPARE(server.Listen(), 0);
    QSignalSpy load(&server, &ProcessServer::SignalLoadQss);
    QSignalSpy clear(&server, &ProcessServer::SignalClearQss);
    // Without this spy the wait for an empty list of sockets could succeed before the connection
    // was even accepted, and rows that expect no signal would prove nothing.
    QSignalSpy accepted(server.findChild<QLocalServer*>(), &QLocalServer::newConnection);
    QVERIFY(SendOnce(message));
    // The client left after writing: once its socket is gone, its message was read.
    QTRY_COMPARE(accepted.size(), 1);
    QTRY_VERIFY(server.findChildren<QLocalSocket*>().isEmpty());
    // No further wait is needed, as the message was handled before the socket was freed. An exact
    // count also catches a signal that comes twice.
    QCOMPARE(load.size(), loads);
    QCOMPARE(clear.size(), clears);
}

void ProcessServerTest::twoClientsAreServedAlike()
{
    ProcessServer server;
    QCOMPARE(server.Listen(), 0);
    QSignalSpy load(&server, &ProcessServer::SignalLoadQss);
    QSignalSpy clear(&server, &ProcessServer::SignalClearQss);
    ProcessClient first;
    ProcessClient second;
    first.Connect();
    second.Connect();
    QTRY_VERIFY(first.IsConnected() && second.IsConnected());
    // Being connected on the client's side doesn't mean the server has accepted both, so its own
    // count is awaited before the first message.
    QTRY_COMPARE(server.ClientCount(), 2);
    first.SendLoadQss();
    QTRY_COMPARE(load.size(), 1);
    second.SendClearQss();
    QTRY_COMPARE(clear.size(), 1);
    second.SendLoadQss();
    // The spies add up over the test: the second load brings the count to 2 and shows that the
    // server takes either command from either client.
    QTRY_COMPARE(load.size(), 2);
    first.Disconnect();
    QTRY_COMPARE(server.ClientCount(), 1);
    second.SendClearQss();  // the other one is still served
    QTRY_COMPARE(clear.size(), 2);
}

void ProcessServerTest::afterCloseNothingIsRead()
{
    ProcessServer server;
    QCOMPARE(server.Listen(), 0);
    QVERIFY(server.IsListening());
    QSignalSpy load(&server, &ProcessServer::SignalLoadQss);
    QLocalSocket client;
    // The guarded pointer turns null when the server's end is deleted, which is how the test sees
    // that the socket was freed and not just forgotten.
    const QPointer<QLocalSocket> accepted = ConnectAndAccept(server, client);
    QVERIFY(accepted);
    QCOMPARE(server.ClientCount(), 1);

    QCOMPARE(server.Close(), 0);
    QVERIFY(!server.IsListening());
    QCOMPARE(server.ClientCount(), 0);
    QVERIFY(!QFile::exists(ProcessServer::SocketPath()));
    // This is written after Close, while the client may not yet know of it. The waits below run
    // the event loop, so a server that still read from the socket would raise the signal in that
    // time.
    client.write("func_load_qss");
    client.flush();
    QTRY_VERIFY(!accepted);  // the server's end was dropped and freed
    QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(load.size(), 0);
    QCOMPARE(server.Close(), 0);  // again: nothing to do
    // A new client finds nobody.
    QLocalSocket late;
    late.connectToServer(ProcessServer::SocketPath());
    QVERIFY(!late.waitForConnected(1000));
    // Close must leave nothing behind that blocks the path, or listening again would fail.
    QCOMPARE(server.Listen(), 0);  // and the server may listen again
}

void ProcessServerTest::disconnectedSocketIsFreed()
{
    ProcessServer server;
    QCOMPARE(server.Listen(), 0);
    for (int round = 0; round < 3; ++round) {
        QLocalSocket client;
        const QPointer<QLocalSocket> accepted = ConnectAndAccept(server, client);
        QVERIFY(accepted);
        QCOMPARE(server.ClientCount(), 1);
        client.disconnectFromServer();
        // The count has to be back at 0 before the next round, or ConnectAndAccept could return
        // the socket of the round before.
        QTRY_COMPARE(server.ClientCount(), 0);
        QTRY_VERIFY(!accepted);
    }
    QVERIFY(server.findChildren<QLocalSocket*>().isEmpty());
}

void ProcessServerTest::staleSocketIsTakenOver()
{
    const QString path = ProcessServer::SocketPath();
    QVERIFY(MakeStaleSocket(path));
    QVERIFY(QFileInfo::exists(path));
    ProcessServer server;
    QCOMPARE(server.Listen(), 0);
    QSignalSpy clear(&server, &ProcessServer::SignalClearQss);
    // Listening without an error is not enough: the message shows that the path now leads to the
    // new server.
    QVERIFY(SendOnce("func_clear_qss"));
    QTRY_COMPARE(clear.size(), 1);
}

void ProcessServerTest::liveServerIsKept()
{
    ProcessServer running;
    QCOMPARE(running.Listen(), 0);
    QSignalSpy load(&running, &ProcessServer::SignalLoadQss);

    ProcessServer second;  // a second instance starting up
    // The refusal must not touch the socket file. If the second instance removed it, the running
    // server would go on listening but no new client could find it.
    QCOMPARE(second.Listen(), -1);
    QVERIFY(!second.IsListening());
    QVERIFY(QFileInfo::exists(ProcessServer::SocketPath()));
    QVERIFY(SendOnce("func_load_qss"));
    QTRY_COMPARE(load.size(), 1);  // the first one still answers
}

void ProcessServerTest::foreignFileIsLeftAlone()
{
    const QString path = ProcessServer::SocketPath();
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a socket");
    file.close();
    ProcessServer server;
    // A regular file in this place is refused with -1, unlike a dead socket, and the content is
    // read back to show that it was neither removed nor overwritten.
    QCOMPARE(server.Listen(), -1);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("not a socket"));
}

void ProcessServerTest::socketIsPrivateToTheUser()
{
    ProcessServer server;
    QCOMPARE(server.Listen(), 0);
    const QString path = ProcessServer::SocketPath();
    QCOMPARE(QFileInfo(path).path(), QDir::cleanPath(m_runtime->path()));
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("vesk_pro_processserver"));
    // Only the owner has rights on the socket, which keeps other users from connecting.
    QCOMPARE(Mode(path), 0700);
    // Nothing of the listening set-up is left beside it.
    QCOMPARE(QDir(m_runtime->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList{QStringLiteral("vesk_pro_processserver")});
}

void ProcessServerTest::socketPathFallsBackToTmpWithTheUserId()
{
    // The user id in the name keeps the sockets of different users apart in the shared directory.
    // The fallback applies to a variable that is unset, that holds a relative path, or that names
    // a directory which doesn't exist.
    const QString expected = QStringLiteral("/tmp/vesk_pro_processserver-%1").arg(geteuid());
    qunsetenv("XDG_RUNTIME_DIR");
    QCOMPARE(ProcessServer::SocketPath(), expected);
    qputenv("XDG_RUNTIME_DIR", "relative/dir");
    QCOMPARE(ProcessServer::SocketPath(), expected);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->filePath(QStringLiteral("missing"))));
    QCOMPARE(ProcessServer::SocketPath(), expected);
}

void ProcessServerTest::clientReconnectsUntilDisconnected()
{
    ProcessClient client;
    // Connect succeeds without a server, since it just starts the attempts. IsActive tells that
    // the client is trying, IsConnected that there is a link.
    QCOMPARE(client.Connect(), 0);
    QVERIFY(client.IsActive());
    QVERIFY(!client.IsConnected());  // nobody listens yet: it keeps trying

    auto server = std::make_unique<ProcessServer>();
    QCOMPARE(server->Listen(), 0);
    // The client is not told that a server appeared; it has to find it with its next attempt, so
    // the wait is longer than the default of 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(client.IsConnected(), 10000);
    QSignalSpy load(server.get(), &ProcessServer::SignalLoadQss);
    client.SendLoadQss();
    QTRY_COMPARE(load.size(), 1);

    // Destroying the server breaks the link from the other side. The client must notice that by
    // itself and go back to trying, without a second call of Connect.
    server.reset();  // the program ends
    QTRY_VERIFY(!client.IsConnected());
    server = std::make_unique<ProcessServer>();  // and starts again
    QCOMPARE(server->Listen(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(client.IsConnected(), 10000);

    // The server is still listening here, so a client that kept trying would connect again. The
    // server's count reaching 0 shows that it also saw the client leave.
    QCOMPARE(client.Disconnect(), 0);
    QVERIFY(!client.IsActive());
    QTRY_COMPARE(server->ClientCount(), 0);
    QVERIFY(!client.IsConnected());
}

// Local sockets need an event loop but no display, so the core application is enough.
QTEST_GUILESS_MAIN(ProcessServerTest)
#include "ProcessServerTest.moc"
