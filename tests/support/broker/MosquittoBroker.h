#pragma once
// Test fixture: a private mosquitto broker on a free 127.0.0.1 port, with password
// authentication and an ACL in which a client may read only "push/{its user name}" and
// write only "push/{its user name}/ack"; one privileged publisher (the cloud service's
// push sender) may write "push/#" and read "push/+/ack".
// Files live in a private temporary folder removed by the destructor. One thread uses
// an object (the test's); the broker runs as a child process.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

class MosquittoBroker {
public:
    MosquittoBroker();   // prepares the folder, the port and the publisher; does not start
    ~MosquittoBroker();  // stops the broker and removes the folder
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    // Starts /usr/sbin/mosquitto and waits until the port accepts connections (5 s).
    // False with the reason (and the broker's output) in error.
    bool Start(std::string* error = nullptr);
    void Stop();                                 // SIGTERM, then SIGKILL after 5 s; nothing when not running
    bool Restart(std::string* error = nullptr);  // Stop, then Start on the same port
    bool Running() const { return m_pid > 0; }

    // Adds a TLS listener on a second free port, with a certificate for 127.0.0.1 and
    // "localhost" signed by a CA made for this broker (CaFile()). Call before Start.
    // False when the certificates could not be made (the openssl program).
    bool EnableTls(std::string* error = nullptr);
    int TlsPort() const { return m_tlsPort; }
    std::string CaFile() const { return m_dir + "/ca.crt"; }

    // Adds (or replaces) a user. While running the broker reloads its files and the call
    // waits until the new credentials are accepted (5 s); false when they are not.
    bool AddUser(const std::string& name, const std::string& password);

    const std::string& Host() const { return m_host; }
    int Port() const { return m_port; }
    const std::string& PublisherUser() const { return m_publisherUser; }
    const std::string& PublisherPassword() const { return m_publisherPassword; }
    std::string Output() const;  // what the broker wrote so far

    // A password file line as mosquitto 2.0 writes it (PBKDF2-SHA512, 101 rounds).
    static std::string HashLine(const std::string& name, const std::string& password);

private:
    void WriteFiles() const;
    bool WaitUntilAccepting(std::string* error);
    bool CredentialsAccepted(const std::string& name, const std::string& password);
    bool RunOpenssl(const std::vector<std::string>& args, std::string* error) const;

    std::string m_host = "127.0.0.1";
    std::string m_dir;
    int m_port = 0;
    int m_tlsPort = 0;  // 0: no TLS listener
    pid_t m_pid = -1;
    std::string m_publisherUser = "devcloud-push";
    std::string m_publisherPassword;
    std::map<std::string, std::string> m_passwords;  // user -> password
};
