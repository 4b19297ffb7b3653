// FileRevealer: which paths are shown (existing files only), the file: address handed over as
// one argument, the folder when no file manager answers; and the real hand-over on a private
// session bus to a stand-in file manager (the path arrives whole, quotes and spaces included).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <mutex>

#include "FileRevealerDouble.h"
#include "desktop/FileRevealer.h"
#include "desktop/UrlOpener.h"

namespace {

// A file manager on the session bus that records what it is asked to show.
class StandInFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Called on the test's thread while ShowItems() runs on the service thread, so it returns a
    // copy taken under the lock.
    QStringList Shown()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown;
    }

public Q_SLOTS:
    // The parameters must stay a string list and a string: they form the D-Bus signature under
    // which a caller finds the method.
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        (void)startupId;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shown << uris;
    }

private:
    // Guards m_shown, which two threads use.
    std::mutex m_mutex;
    QStringList m_shown;
};

// A folder opener that records instead of asking the desktop.
class RecordingOpener : public desktop::UrlOpener {
public:
    // Addresses passed to Launch(), in order; it stays empty as long as the file manager takes the
    // file.
    QList<QUrl> opened;

protected:
    // Reports success, so that Reveal() can succeed by way of the folder.
    bool Launch(const QUrl& url) override
    {
        opened << url;
        return true;
    }
};

// Creates a file of one byte; an empty path tells the caller that this failed.
QString MakeFile(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
        return QString();
    return path;
}

}  // namespace

// The first two tests use the double and need no bus; the last runs the real FileRevealer against
// StandInFileManager and RecordingOpener.
class FileRevealerTest : public QObject {
    Q_OBJECT

private slots:
    void onlyExistingFilesAreShown();
    void theFolderWhenNoFileManagerAnswers();
    void theFileManagerOnTheSessionBusGetsThePathWhole();
};

// The quotes and spaces in the name must survive being put into an address and taken out again.
// The refusals come first, so that the empty lists prove they reached neither the file manager nor
// the folder opener.
void FileRevealerTest::onlyExistingFilesAreShown()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = MakeFile(dir, QStringLiteral("L2026 \"shot\" it's.jpg"));
    QVERIFY(!file.isEmpty());
    desktop::FileRevealerDouble revealer;
    QVERIFY(!revealer.Reveal(QString()));
    QVERIFY(!revealer.Reveal(dir.filePath(QStringLiteral("missing.jpg"))));
    QVERIFY(!revealer.Reveal(dir.path()));  // a folder is not a saved file
    QVERIFY(revealer.ShownItems().isEmpty());
    QVERIFY(revealer.OpenedFolders().isEmpty());
    QVERIFY(revealer.Reveal(file));
    QCOMPARE(revealer.ShownItems().size(), 1);
    QCOMPARE(QUrl(revealer.ShownItems().first()).toLocalFile(), QFileInfo(file).absoluteFilePath());
    QVERIFY(revealer.OpenedFolders().isEmpty());
}

// Opening the folder still counts as success, and the file itself is not recorded as shown.
void FileRevealerTest::theFolderWhenNoFileManagerAnswers()
{
    QTemporaryDir dir;
    const QString file = MakeFile(dir, QStringLiteral("L1.mp4"));
    desktop::FileRevealerDouble revealer;
    revealer.SetFileManagerAnswers(false);
    QVERIFY(revealer.Reveal(file));
    QVERIFY(revealer.ShownItems().isEmpty());
    QCOMPARE(revealer.OpenedFolders(), QStringList{QFileInfo(file).absolutePath()});
}

void FileRevealerTest::theFileManagerOnTheSessionBusGetsThePathWhole()
{
    // A private session bus for this test.
    QProcess bus;
    // With --nofork the daemon stays the child that bus.kill() ends, and --print-address=1 sends
    // its address to standard output, where it is read below.
    bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                              QStringLiteral("--print-address=1")});
    if (!bus.waitForStarted(5000))
        QSKIP("dbus-daemon is not available");
    QVERIFY(bus.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    QVERIFY(!address.isEmpty());

    QTemporaryDir dir;
    const QString file = MakeFile(dir, QStringLiteral("L2026 \"shot\" it's; rm -rf x.jpg"));
    QVERIFY(!file.isEmpty());

    QThread serviceThread;
    serviceThread.start();
    StandInFileManager manager;
    manager.moveToThread(&serviceThread);
    QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("service"));
    QVERIFY(service.isConnected());
    // The object is registered before the service name, so whoever sees the name can already reach
    // the object.
    QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    // Has to come before the first use of the session bus in this process, since Qt keeps that
    // connection once it is made.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    RecordingOpener opener;
    desktop::FileRevealer revealer(&opener);
    QVERIFY(revealer.Reveal(file));
    QCOMPARE(manager.Shown().size(), 1);
    QCOMPARE(QUrl(manager.Shown().first()).toLocalFile(), file);
    QVERIFY(opener.opened.isEmpty());

    // Only the name goes; bus and object remain, so this tests a bus on which no file manager
    // answers.
    service.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    QVERIFY(revealer.Reveal(file));  // nobody answers now: the folder
    QCOMPARE(opener.opened.size(), 1);
    // The folder is expected in canonical form, with symbolic links in the temporary path
    // resolved.
    QCOMPARE(opener.opened.first().toLocalFile(), QFileInfo(dir.path()).canonicalFilePath());

    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    serviceThread.quit();
    serviceThread.wait();
    bus.kill();
    bus.waitForFinished(5000);
}

QTEST_GUILESS_MAIN(FileRevealerTest)

#include "FileRevealerTest.moc"
