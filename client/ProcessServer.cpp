/*
 * Listens on a per-user local socket and turns the commands clients send into Qt signals. Listen
 * probes the path first and clears away only a socket that nobody answers. Each accepted socket is
 * entered in m_clients, and the slots ignore senders that are not in that map. A socket leaves the
 * map either when its client disconnects or when Close drops them all.
 */
#include "ProcessServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QStringList>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

enum class PathState { kFree, kLive, kStale, kForeign };

// What holds the socket path now. A file that is not a socket of this user is foreign and is
// never touched; a socket of this user is live when a connection to it is accepted.
PathState ProbeSocketPath(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st;
    // lstat does not follow links, so a symbolic link counts as foreign even if it points to a
    // socket. So does a path that can't be examined, for example for lack of permission.
    if (lstat(encoded.constData(), &st) != 0)
        return errno == ENOENT ? PathState::kFree : PathState::kForeign;
    if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid())
        return PathState::kForeign;

    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    // The name must leave room for its terminating zero; a longer one would overflow sun_path in
    // the memcpy below.
    if (static_cast<size_t>(encoded.size()) >= sizeof(addr.sun_path))
        return PathState::kForeign;
    memcpy(addr.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
    // Non-blocking, so a server with a full queue gives EAGAIN instead of holding up the start.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return PathState::kForeign;
    int rc;
    do {
        rc = connect(fd, reinterpret_cast<const struct sockaddr*>(&addr), sizeof(addr));
    } while (rc != 0 && errno == EINTR);
    // Saved before close, which may change errno.
    const int error = rc == 0 ? 0 : errno;
    close(fd);
    if (rc == 0 || error == EAGAIN || error == EINPROGRESS)
        return PathState::kLive;  // accepted, or a server too busy to take it now
    if (error == ECONNREFUSED)
        return PathState::kStale;  // nobody listens: left over by a program that ended
    // ENOENT here means that the socket file vanished between lstat and connect.
    return error == ENOENT ? PathState::kFree : PathState::kForeign;
}

}  // namespace

ProcessServer::ProcessServer(QObject* parent) : QObject(parent), m_pServer(new QLocalServer(this))
{
    connect(m_pServer, &QLocalServer::newConnection, this, &ProcessServer::OnNewConnection);
}

ProcessServer::~ProcessServer()
{
    Close();
}

QString ProcessServer::SocketPath()
{
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(QString::fromLatin1(kServerName));
    // The user id keeps users apart in the shared directory: for user 1000 the name ends in
    // "-1000". ProcessClient calls this same function, so both sides need the same environment to
    // meet.
    return QStringLiteral("/tmp/%1-%2").arg(QString::fromLatin1(kServerName)).arg(geteuid());
}

int ProcessServer::Listen()
{
    if (m_bListening)
        return 0;
    const QString path = SocketPath();
    // The probe has to come before removeServer, which would otherwise delete the socket file of a
    // running instance and cut it off from new clients.
    switch (ProbeSocketPath(path)) {
        case PathState::kLive:
        case PathState::kForeign:
            return -1;
        case PathState::kStale:
            if (!QLocalServer::removeServer(path))
                return -1;
            break;
        case PathState::kFree:
            break;
    }
    // Takes effect when listen creates the socket, so it must be set first.
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_pServer->listen(path))
        return -1;
    m_bListening = true;
    return 0;
}

int ProcessServer::Close()
{
    if (m_bListening) {
        m_pServer->close();
        // keys() returns a copy, so the map can be emptied before the sockets are dropped.
        const QList<QLocalSocket*> sockets = m_clients.keys();
        m_clients.clear();
        for (QLocalSocket* socket : sockets)
            DropClient(socket);
        m_bListening = false;
    }
    return 0;
}

void ProcessServer::DropClient(QLocalSocket* socket)
{
    // No more of its data is read, and its disconnection reports nothing.
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    // Deferred, because Close may be reached from a slot that one of this socket's own signals is
    // still running.
    socket->deleteLater();
}

void ProcessServer::OnNewConnection()
{
    QLocalSocket* socket = m_pServer->nextPendingConnection();
    if (!socket || m_clients.contains(socket))
        return;
    // Entered before the connections are made, since OnReadClientData and OnDisconnected ignore
    // sockets missing from the map.
    m_clients.insert(socket, ProcessClientInfo{QString::fromLatin1(kDefaultClientName), socket});
    connect(socket, &QLocalSocket::disconnected, this, &ProcessServer::OnDisconnected);
    connect(socket, &QLocalSocket::readyRead, this, &ProcessServer::OnReadClientData);
    connect(socket, &QLocalSocket::errorOccurred, this, &ProcessServer::OnConnectError);
}

void ProcessServer::OnReadClientData()
{
    auto* socket = qobject_cast<QLocalSocket*>(sender());
    const auto it = m_clients.constFind(socket);
    if (!socket || it == m_clients.constEnd())
        return;
    const QString text = QString::fromUtf8(socket->readAll());
    if (it->strName == QLatin1String(kDefaultClientName))
        Dispatch(text);
}

void ProcessServer::Dispatch(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.isEmpty())
        return;
    // Only the part before the first comma counts, and it must match exactly. An empty text gives
    // one empty part, which matches no command.
    const QString& command = parts.constFirst();
    if (command == QLatin1String(kLoadQss))
        emit SignalLoadQss();
    else if (command == QLatin1String(kClearQss))
        emit SignalClearQss();
}

void ProcessServer::OnDisconnected()
{
    auto* socket = qobject_cast<QLocalSocket*>(sender());
    // remove returns 0 for a socket already taken out, so it is not scheduled for deletion here a
    // second time.
    if (!socket || m_clients.remove(socket) == 0)
        return;
    socket->deleteLater();
}

// Nothing to do here: a lost client is cleaned up by OnDisconnected.
void ProcessServer::OnConnectError(QLocalSocket::LocalSocketError /*error*/) {}
