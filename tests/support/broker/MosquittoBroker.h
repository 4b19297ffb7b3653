#pragma once
// Test fixture: a private mosquitto broker on a 127.0.0.1 port of its own (LoopbackPortCandidate:
// one no connection can take, kept across restarts), configured by
// scripts/make-broker-config.py exactly as run.sh configures it: the build's broker plugin
// (vesk-broker-guard.so) decides every sign-in and right: one privileged publisher (the cloud
// service's push sender) that may write "push/#", read "push/+/ack" and give each push client its
// own user (kept in the broker's memory), which connects only with a client id of its own, reads
// only "push/{its user name}" and writes only "push/{its user name}/ack". Packets are bounded and
// nothing is retained. A restarted broker has no push users until devcloud gives them again.
// Push clients get their users from devcloud at sign-in (DevCloudArgs), or, where a test has no
// cloud, from devcloud's own code (devcloud::PushPublisher::RunUserChange).
// Files live in a private temporary folder removed by the destructor. One thread uses an object
// (the test's); the broker runs as a child process.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

class MosquittoBroker {
public:
    // Prepares the folder, the port and the publisher; does not start. portCandidates: where the
    // ports come from (LoopbackPortCandidate when empty).
    explicit MosquittoBroker(std::function<int()> portCandidates = nullptr);
    ~MosquittoBroker();  // stops the broker and removes the folder
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    // Makes the configuration (first time only), starts /usr/sbin/mosquitto and waits until it
    // listens on its ports itself (30 s): a port that accepts connections may be another
    // server's. When another server held a chosen port, the first start moves to new ones: read
    // Port() and TlsPort() after Start.
    // False with the reason (and the broker's output) in error.
    bool Start(std::string* error = nullptr);
    void Stop();                                 // SIGTERM, then SIGKILL after 5 s; nothing when not running
    bool Restart(std::string* error = nullptr);  // Stop, then Start on the same port
    bool Running() const { return m_pid > 0; }
    // Stops the broker's process where it is (SIGSTOP): connections stay open and nothing is
    // answered until Resume (SIGCONT). False when not running.
    bool Pause();
    bool Resume();

    // Adds a TLS listener on a second port of its own, with a certificate for 127.0.0.1 and
    // "localhost" signed by a CA made for this broker (CaFile()). Call before Start.
    // False when the certificates could not be made (the openssl program).
    bool EnableTls(std::string* error = nullptr);
    int TlsPort() const { return m_tlsPort; }
    std::string CaFile() const { return m_dir + "/ca.crt"; }

    // devcloud's arguments for this broker: it publishes as the publisher and gives every
    // signed-in client its own user for the app (id and secret written to a private file in
    // the broker's folder). Call after Start.
    std::vector<std::string> DevCloudArgs(const std::string& appId, const std::string& appSecret) const;

    const std::string& Host() const { return m_host; }
    int Port() const { return m_port; }
    const std::string& PublisherUser() const { return m_publisherUser; }
    const std::string& PublisherPassword() const { return m_publisherPassword; }
    std::string PublisherPasswordFile() const { return m_dir + "/publisher-password"; }
    std::string Output() const;  // what the broker wrote so far
    const std::string& Folder() const { return m_dir; }  // the configuration and the broker's output

private:
    bool MakeConfiguration(std::string* error);
    bool WaitUntilListening(std::string* error);
    bool StartOnce(std::string* error);
    // Runs a program with its output appended to logName in the folder; false with that output.
    bool Run(const std::vector<std::string>& argv, const std::string& logName, std::string* error) const;

    std::function<int()> m_portCandidates;
    std::string m_host = "127.0.0.1";
    std::string m_dir;
    int m_port = 0;
    int m_tlsPort = 0;  // 0: no TLS listener
    pid_t m_pid = -1;
    bool m_configured = false;
    bool m_started = false;  // started once: later starts keep the ports handed out
    std::string m_publisherUser = "devcloud";
    std::string m_publisherPassword;
};
