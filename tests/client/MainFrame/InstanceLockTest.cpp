// The file lock behind the single-instance test: one holder at a time, given up on release and
// with its holder's end, never through a link or a file of someone else.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "MainFrame/InstanceLock.h"

namespace {

// Sets or clears an environment variable for one scope.
class EnvScope {
public:
    EnvScope(const char* name, const QByteArray* value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~EnvScope()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

using State = InstanceLock::State;

}  // namespace

class InstanceLockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_runtime = m_dir.path() + "/run";
        QVERIFY(QDir().mkpath(m_runtime));
    }

    void pathFollowsTheRuntimeFolder_data()
    {
        QTest::addColumn<QByteArray>("runtime");
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("expected");
        const QByteArray runtime = QFile::encodeName(m_dir.path() + "/run");
        QTest::newRow("runtime folder") << runtime << true << m_dir.path() + "/run/veskPro-7.lock";
        QTest::newRow("unset") << QByteArray() << false << "/tmp/veskPro-7.lock";
        QTest::newRow("empty") << QByteArray() << true << "/tmp/veskPro-7.lock";
        QTest::newRow("relative") << QByteArray("run") << true << "/tmp/veskPro-7.lock";
        QTest::newRow("missing folder") << runtime + "/none" << true << "/tmp/veskPro-7.lock";
    }
    void pathFollowsTheRuntimeFolder()
    {
        QFETCH(QByteArray, runtime);
        QFETCH(bool, set);
        QFETCH(QString, expected);
        EnvScope env("XDG_RUNTIME_DIR", set ? &runtime : nullptr);
        QCOMPARE(InstanceLock::PathFor("veskPro-7"), expected);
        QCOMPARE(InstanceLock("veskPro-7").FilePath(), expected);
    }

    void oneHolderAtATime()
    {
        const QByteArray runtime = QFile::encodeName(m_runtime);
        EnvScope env("XDG_RUNTIME_DIR", &runtime);
        InstanceLock first("one-holder");
        InstanceLock second("one-holder");
        InstanceLock otherKey("other-holder");
        QCOMPARE(first.TryLock(), State::kHeld);
        QCOMPARE(first.TryLock(), State::kHeld);  // again: still held
        QCOMPARE(second.TryLock(), State::kBusy);
        QCOMPARE(otherKey.TryLock(), State::kHeld);
        QCOMPARE(Mode(first.FilePath()), 0600);

        first.Release();
        QCOMPARE(first.GetState(), State::kFree);
        QVERIFY(QFileInfo::exists(first.FilePath()));  // the file stays; only the lock went
        QCOMPARE(second.TryLock(), State::kHeld);
        QCOMPARE(first.TryLock(), State::kBusy);
        {
            InstanceLock third("one-holder");
            QCOMPARE(third.TryLock(), State::kBusy);
        }
        second.Release();
        QCOMPARE(first.TryLock(), State::kHeld);
    }

    // A holder that is killed leaves the file but not the lock.
    void killedHolderLeavesNoLock()
    {
        const QByteArray runtime = QFile::encodeName(m_runtime);
        EnvScope env("XDG_RUNTIME_DIR", &runtime);
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            InstanceLock lock("killed-holder");
            const char answer = lock.TryLock() == State::kHeld ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            // Killed by the test; one a failed check left behind ends by itself in time.
            ::alarm(600);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char answer = 0;
        QCOMPARE(::read(ready[0], &answer, 1), ssize_t(1));
        ::close(ready[0]);
        QCOMPARE(answer, 'y');
        InstanceLock lock("killed-holder");
        QCOMPARE(lock.TryLock(), State::kBusy);
        QCOMPARE(::kill(child, SIGKILL), 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(QFileInfo::exists(lock.FilePath()));
        QCOMPARE(lock.TryLock(), State::kHeld);
    }

    // Something else where the file belongs: no answer, and nothing is changed.
    void unusablePlaces()
    {
        const QString runtime = m_dir.path() + "/unusable";
        QVERIFY(QDir().mkpath(runtime));
        const QByteArray encoded = QFile::encodeName(runtime);
        EnvScope env("XDG_RUNTIME_DIR", &encoded);

        QVERIFY(QDir().mkpath(runtime + "/folder.lock"));
        InstanceLock folder("folder");
        QCOMPARE(folder.TryLock(), State::kUnavailable);

        // A link is not followed: its target is neither made nor locked.
        const QString target = m_dir.path() + "/link-target";
        QVERIFY(QFile::link(target, runtime + "/link.lock"));
        InstanceLock link("link");
        QCOMPARE(link.TryLock(), State::kUnavailable);
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(QFileInfo(runtime + "/link.lock").isSymLink());

        // The user's runtime folder made unusable (a file where it belongs): the /tmp fallback
        // is taken instead, so a lock is still there.
        QFile blocker(m_dir.path() + "/not-a-folder");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QByteArray notFolder = QFile::encodeName(blocker.fileName());
        EnvScope fileEnv("XDG_RUNTIME_DIR", &notFolder);
        QVERIFY(InstanceLock::PathFor("x").startsWith("/tmp/"));
    }

    // A file of another user is not trusted (it could be held to keep the program out).
    void fileOfAnotherUser()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to hand a file to another user");
        const QString runtime = m_dir.path() + "/foreign";
        QVERIFY(QDir().mkpath(runtime));
        const QByteArray encoded = QFile::encodeName(runtime);
        EnvScope env("XDG_RUNTIME_DIR", &encoded);
        const QString path = runtime + "/foreign.lock";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        InstanceLock lock("foreign");
        QCOMPARE(lock.TryLock(), State::kUnavailable);
    }

private:
    static int Mode(const QString& path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }

    QTemporaryDir m_dir;
    QString m_runtime;
};

QTEST_GUILESS_MAIN(InstanceLockTest)
#include "InstanceLockTest.moc"
