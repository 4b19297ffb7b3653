#pragma once
// The arbiter of the single-instance test: an exclusive flock(2) on a per-user file that the
// running instance holds for its whole life. The kernel drops the lock when its holder ends in
// any way (kill -9 included), so a lock is never left behind, and nothing but another holder
// of the same file can make it busy. The file stays in place; only the lock matters.
//
// The file is "<key>.lock" in $XDG_RUNTIME_DIR (a private folder of the user) when that names
// an absolute folder, else in /tmp (the key carries the user id). A link at that place is not
// followed, and a file that is not the user's own is not used.
//
// GUI thread only (start-up and shutdown).
#include <QString>

class InstanceLock {
public:
    enum class State {
        kFree,         // nothing tried yet, or released
        kHeld,         // this object holds the lock
        kBusy,         // another holder has it
        kUnavailable,  // the file could not be opened or locked: no answer either way
    };

    explicit InstanceLock(const QString& key);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries to take the lock without waiting; the state it ends in. Taking it again while held
    // changes nothing.
    State TryLock();
    // Gives the lock up (closes the file); the file itself stays.
    void Release();
    State GetState() const { return m_state; }
    QString FilePath() const { return m_strPath; }

    // Where the lock file of `key` lives; read from the environment on every call.
    static QString PathFor(const QString& key);

private:
    QString m_strPath;
    int m_fd = -1;
    State m_state = State::kFree;
};
