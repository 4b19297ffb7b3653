#pragma once
// The local control channel: a running VeskPro listens on a per-user local socket so that
// another process of the same user can make it reload ("func_load_qss") or clear
// ("func_clear_qss") its style sheet without a restart.
//
// A message is whatever one read returns, UTF-8, no framing; the command is the text before
// the first "," (exact, case-sensitive); anything else is ignored and nothing is sent back.
//
// The socket lives in $XDG_RUNTIME_DIR (a private folder of the user), else in /tmp with the
// user id in its name, and only its owner may connect. A socket file that is already there is
// taken over only when nobody answers on it (a stale file of a program that died); a live one
// and anything that is not this user's socket are left alone, and Listen fails.
//
// main creates the server on its stack before the single-instance test, calls Listen (a
// failure is ignored: the program runs without the channel), connects SignalLoadQss and
// SignalClearQss to MyApplication, and calls Close after the event loop.
//
// GUI thread only (everything runs through the sockets' signals; no lock).
#include <QHash>
#include <QLocalSocket>
#include <QObject>
#include <QString>

class QLocalServer;

struct ProcessClientInfo {
    QString strName;
    QLocalSocket* pSocket = nullptr;
};

class ProcessServer : public QObject {
    Q_OBJECT
public:
    // Name of the channel and the name given to every accepted client.
    static constexpr const char* kServerName = "vesk_pro_processserver";
    static constexpr const char* kDefaultClientName = "vesk_pro_processserver_client_default";
    static constexpr const char* kLoadQss = "func_load_qss";
    static constexpr const char* kClearQss = "func_clear_qss";

    explicit ProcessServer(QObject* parent = nullptr);
    // Close; the server and any socket not yet freed go with the object's children.
    ~ProcessServer() override;

    // 0 when listening (also when it already was), -1 when the socket can't be made or a live
    // server (or a file that is not this user's socket) holds the name.
    int Listen();
    // Stops listening and drops every client (their sockets are freed); 0 in every case.
    int Close();
    bool IsListening() const { return m_bListening; }
    // Clients connected now.
    int ClientCount() const { return m_clients.size(); }

    // The socket path: $XDG_RUNTIME_DIR/vesk_pro_processserver when that variable names an
    // absolute folder, else /tmp/vesk_pro_processserver-<uid>. Read from the environment on
    // every call. ProcessClient connects to the same path.
    static QString SocketPath();

signals:
    void SignalLoadQss();
    void SignalClearQss();

public slots:
    void OnNewConnection();
    void OnDisconnected();
    void OnReadClientData();
    void OnConnectError(QLocalSocket::LocalSocketError error);

private:
    // Emits the signal of the message's command, if it has one.
    void Dispatch(const QString& text);
    void DropClient(QLocalSocket* socket);

    bool m_bListening = false;
    QLocalServer* m_pServer = nullptr;
    QHash<QLocalSocket*, ProcessClientInfo> m_clients;
};
