#pragma once
// The sending side of the local control channel (see ProcessServer): connects to the running
// program's socket and sends "func_load_qss" or "func_clear_qss". While active it reconnects
// 100 ms after a lost connection or a refused attempt. Nothing in the program creates one; it
// defines how a client talks to the server (and serves the tests).
//
// Thread: the thread it lives on (a GUI or test thread with an event loop).
#include <QLocalSocket>
#include <QObject>

class ProcessClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kReconnectDelayMs = 100;

    explicit ProcessClient(QObject* parent = nullptr);

    // Starts connecting to ProcessServer::SocketPath() unless already active; 0.
    int Connect();
    // Stops (no more attempts) and drops the connection when active; 0.
    int Disconnect();
    bool IsActive() const { return m_bActive; }
    bool IsConnected() const;

    // Write the command in UTF-8 and flush; the results are not used.
    void SendLoadQss();
    void SendClearQss();

public slots:
    void OnReconnect();
    void OnDisconnected();
    void OnReadClientData();
    void OnConnectError(QLocalSocket::LocalSocketError error);

private:
    void Send(const char* command);

    bool m_bActive = false;
    QLocalSocket* m_pSocket = nullptr;
};
