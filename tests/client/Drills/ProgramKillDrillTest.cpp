// Fault drill: the program is killed (SIGKILL) while it loads the organisation at sign-in,
// with devcloud slowed down and paging without end so the load is surely under way, and
// started again. The second start signs in, the monitor's live tree lists the demo
// departments, every department the first start could not finish is asked again, the program
// ends on SIGTERM with status 0, and every SQLite cache it left passes SQLite's integrity check.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>
#include <memory>
#include <set>
#include <string>
#include <sqlite3.h>

#include "CloudWithBroker.h"
#include "DemoCounts.h"
#include "DriverProcess.h"
#include "DriverSettings.h"
#include "SettingsSandbox.h"

namespace {

constexpr int kTimeoutMs = 180000;

QStringList CacheFiles(const QString& root)
{
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.db")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// SQLite's own verdict on a file ("ok" when whole), or why it could not be asked.
QString IntegrityCheck(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const QString why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no memory");
        sqlite3_close(db);
        return QStringLiteral("cannot open: ") + why;
    }
    QStringList verdict;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) != SQLITE_OK) {
        verdict << QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        while (sqlite3_step(statement) == SQLITE_ROW)
            verdict << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return verdict.join(QStringLiteral("; "));
}

// How many departments of a corporation of the fixture have at least one channel.
int DepartmentsWithChannels(const QString& fixtureFile, const QString& corp)
{
    QFile file(fixtureFile);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QJsonObject fixture = QJsonDocument::fromJson(file.readAll()).object();
    QSet<QString> departments;
    for (const QJsonValue& value : fixture.value("departments").toArray()) {
        if (value.toObject().value("corpId").toString() == corp)
            departments.insert(value.toObject().value("deptId").toString());
    }
    QSet<QString> withChannels;
    for (const QJsonValue& value : fixture.value("channels").toArray()) {
        const QString department = value.toObject().value("deptId").toString();
        if (departments.contains(department))
            withChannels.insert(department);
    }
    return withChannels.size();
}

}  // namespace

class ProgramKillDrillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_pushed = std::make_unique<CloudWithBroker>(std::vector<std::string>{});
        QVERIFY2(m_pushed->Started(), m_pushed->Error());
        m_cloud = &m_pushed->Cloud();
        m_sandbox = std::make_unique<SettingsSandbox>();
        QString why;
        QVERIFY2(WriteDriverSettings(*m_sandbox, QStringLiteral(VESK_DRIVER), m_cloud->HttpPort(), &why), qPrintable(why));
        m_passwordFile = m_pushed->FilePath(QStringLiteral("password"));
        QVERIFY2(WriteDriverPassword(m_passwordFile, m_cloud->DemoPassword(), &why), qPrintable(why));
    }

    void cleanupTestCase()
    {
        m_sandbox.reset();
        m_cloud = nullptr;
        m_pushed.reset();
    }

    void killedDuringTheOrganisationLoadStartsAgainWithWholeCaches()
    {
        const QStringList signIn = {"--account=" + QString::fromStdString(m_cloud->DemoAccount()),
                                    "--password-file=" + m_passwordFile};
        // Every page of channels answers 1.5 s late and full, with new channels and the paging
        // going on: the load cannot end before the kill, however many departments a step asks.
        devcloudtest::DevCloudFault slow;
        slow.group = "smbDevice";
        slow.operation = "DeviceChannelListByDept";
        slow.delayMs = 1500;
        slow.listEntries = 20;
        slow.repeatCursor = true;
        QVERIFY(m_cloud->InjectFault(slow));
        QVERIFY(m_cloud->ClearJournal());
        int pagesAtKill = 0;
        {
            DriverProcess first(QStringLiteral(VESK_DRIVER));
            QVERIFY(first.Start(QStringList{"--drive=sign-in-window,sign-in,main-window,monitor"} + signIn, kTimeoutMs));
            // Killed once a page of channels has come in and the caches are on disk, with
            // more pages still to come (the tree shows its departments before their channels).
            const bool underWay = first.WaitUntil(
                [&] { return PagesAnswered() >= 1 && !CacheFiles(m_sandbox->Root()).isEmpty(); }, kTimeoutMs);
            QVERIFY2(underWay, qPrintable(first.Out() + first.Err()));
            first.Kill();
            pagesAtKill = PagesAnswered();
        }
        // The first start's pages still kept are let go now and reach the journal whenever
        // devcloud's threads get to them, possibly after it was cleared: the second start's pages
        // are those of another session.
        std::set<std::string> firstSessions;
        for (const devcloudtest::DevCloudCall& call : m_cloud->Journal())
            firstSessions.insert(call.sessionFingerprint);
        QVERIFY(m_cloud->ClearFaults());
        QVERIFY(m_cloud->ClearJournal());

        // The departments load side by side; once the tree is shown and every department the
        // first start could not finish has been asked again, the program is asked to end as a
        // log-out would. A department with channels answered endless pages then, so it was never
        // whole; a department without channels answered one empty page, whole, and when its cache
        // was written before the kill the second start rightly takes it from there.
        const QString fixture = QString::fromStdString(devcloudtest::DevCloudFixture::DemoFixtureFile());
        const int departments = DemoCounts(fixture, "corp-demo").size();
        const int unfinished = DepartmentsWithChannels(fixture, "corp-demo");
        QVERIFY(unfinished > 0 && unfinished < departments);
        DriverProcess second(QStringLiteral(VESK_DRIVER));
        QVERIFY(second.Start(QStringList{"--drive=sign-in-window,sign-in,main-window,monitor"} + signIn, kTimeoutMs));
        const bool reloaded = second.WaitUntil(
            [&] { return second.Out().contains("driver: live tree: ") && PagesAnswered(firstSessions) >= unfinished; },
            kTimeoutMs);
        second.Terminate();
        const int exitCode = second.Finish(kTimeoutMs);
        QVERIFY2(reloaded, qPrintable(QStringLiteral("%1 pages before the kill, %2 after the start again\n")
                                          .arg(pagesAtKill)
                                          .arg(PagesAnswered(firstSessions)) +
                                      second.Out() + second.Err()));
        QVERIFY2(exitCode == 0, qPrintable(second.Out() + second.Err()));
        QVERIFY2(second.Out().contains("driver: live tree: Head office, Loading dock, Lobby, Warehouse"),
                 qPrintable(second.Out()));
        const QStringList caches = CacheFiles(m_sandbox->Root());
        QVERIFY2(caches.size() >= 3, qPrintable(caches.join(' ')));
        for (const QString& cache : caches)
            QVERIFY2(IntegrityCheck(cache) == QLatin1String("ok"), qPrintable(cache + ": " + IntegrityCheck(cache)));
    }

private:
    // The pages of channels in the journal, but for those of the sessions `other`.
    int PagesAnswered(const std::set<std::string>& other = {})
    {
        int pages = 0;
        for (const devcloudtest::DevCloudCall& call : m_cloud->Journal())
            pages += call.operation == "DeviceChannelListByDept" && !other.count(call.sessionFingerprint) ? 1 : 0;
        return pages;
    }

    std::unique_ptr<CloudWithBroker> m_pushed;
    devcloudtest::DevCloudFixture* m_cloud = nullptr;
    std::unique_ptr<SettingsSandbox> m_sandbox;
    QString m_passwordFile;
};

QTEST_MAIN(ProgramKillDrillTest)
#include "ProgramKillDrillTest.moc"
