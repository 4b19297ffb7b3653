/*
 * Keeps a local socket connected for as long as m_bActive is set. That flag holds what the caller
 * wants, while the socket's state tells what is. A lost connection or a failed attempt starts a
 * one-shot timer, and OnReconnect checks both before it tries again.
 */
#include "ProcessClient.h"

#include "ProcessServer.h"

#include <QStringList>
#include <QTimer>

ProcessClient::ProcessClient(QObject* parent) : QObject(parent), m_pSocket(new QLocalSocket(this))
{
    connect(m_pSocket, &QLocalSocket::disconnected, this, &ProcessClient::OnDisconnected);
    connect(m_pSocket, &QLocalSocket::readyRead, this, &ProcessClient::OnReadClientData);
    connect(m_pSocket, &QLocalSocket::errorOccurred, this, &ProcessClient::OnConnectError);
}

int ProcessClient::Connect()
{
    if (!m_bActive) {
        m_bActive = true;
        m_pSocket->connectToServer(ProcessServer::SocketPath(), QIODevice::ReadWrite);
    }
    return 0;
}

int ProcessClient::Disconnect()
{
    if (m_bActive) {
        // Cleared before abort, which can emit disconnected; with the flag still set,
        // OnDisconnected would schedule a reconnect.
        m_bActive = false;
        m_pSocket->abort();
    }
    return 0;
}

bool ProcessClient::IsConnected() const
{
    return m_pSocket->state() == QLocalSocket::ConnectedState;
}

void ProcessClient::SendLoadQss()
{
    Send(ProcessServer::kLoadQss);
}

void ProcessClient::SendClearQss()
{
    Send(ProcessServer::kClearQss);
}

void ProcessClient::Send(const char* command)
{
    m_pSocket->write(QString::fromLatin1(command).toUtf8());
    m_pSocket->flush();
}

void ProcessClient::OnReconnect()
{
    // Disconnect may have run during the delay, and one loss can start two timers, from the error
    // and from the disconnection. The second then finds the socket busy and does nothing.
    if (m_bActive && m_pSocket->state() == QLocalSocket::UnconnectedState)
        m_pSocket->connectToServer(ProcessServer::SocketPath(), QIODevice::ReadWrite);
}

void ProcessClient::OnDisconnected()
{
    if (m_bActive)
        QTimer::singleShot(kReconnectDelayMs, this, &ProcessClient::OnReconnect);
}

void ProcessClient::OnReadClientData()
{
    // The server sends nothing; whatever arrives is read and dropped.
    const QStringList parts = QString::fromUtf8(m_pSocket->readAll()).split(QLatin1Char(','));
    Q_UNUSED(parts);
}

void ProcessClient::OnConnectError(QLocalSocket::LocalSocketError error)
{
    if (!m_bActive)
        return;
    // Other errors start no timer here.
    if (error == QLocalSocket::ConnectionRefusedError || error == QLocalSocket::PeerClosedError ||
        error == QLocalSocket::ServerNotFoundError)
        QTimer::singleShot(kReconnectDelayMs, this, &ProcessClient::OnReconnect);
}
