/*
 * Checks on disk how QSystem::SetUserDirectory lays out, refuses and clears an account's folders,
 * and how QCommon::RemoveOldFiles picks what to delete. A test builds a SettingsSandbox, sets the
 * account and path fields on theClientApp and the QSystem instance, calls the function, then
 * compares the path members with what really exists. Those objects are shared by all the tests, so
 * the fields have to be set before the call and are reset around each test. Where a folder must
 * not be made, the log lines caught through DPrintLog's capture sink show that the refusal was
 * reported.
 */
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include "ClientAppReset.h"
#include "Common/QCommon.h"
#include "MainFrame/QGRTClientApp.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"
#include "vtl/DPrintLog.h"

namespace {

// Makes a small file together with its parent folders. A negative time leaves the file's time as
// the write set it, while 0 counts as a real time. A QVERIFY that fails in here returns from this
// helper only: the test is marked failed, but its remaining lines still run.
void Touch(const QString& path, qint64 modifiedSecs = -1)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    // Closed before the time is set, because buffered data written out later would move the
    // modification time to now again.
    f.close();
    if (modifiedSecs >= 0) {
        // The first entry is the access time and the second the modification time, both in whole
        // seconds.
        struct timeval times[2] = {{static_cast<time_t>(modifiedSecs), 0}, {static_cast<time_t>(modifiedSecs), 0}};
        QCOMPARE(::utimes(QFile::encodeName(path).constData(), times), 0);
    }
}

// Sets a link's own modification time.
void TouchLink(const QString& path, qint64 modifiedSecs)
{
    struct timeval times[2] = {{static_cast<time_t>(modifiedSecs), 0}, {static_cast<time_t>(modifiedSecs), 0}};
    // lutimes changes the link itself; utimes, as used in Touch, would follow it and change the
    // target.
    QCOMPARE(::lutimes(QFile::encodeName(path).constData(), times), 0);
}

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data supplies the rows for
// its namesake, and init and cleanup run around every row, not just once for each function.
class FoldersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ResetClientApp(); }
    void cleanup() { ResetClientApp(); }

    void accountFoldersAreMadeBelowThePublicFolder()
    {
        SettingsSandbox sandbox(SettingsSandbox::DataFolder::kHomeOnly);  // no ~/.local/share yet
        theClientApp.m_strAccountHash = "0123abcd";
        QSystem* s = QSystem::Instance();
        s->SetUserDirectory();
        const QString p = sandbox.PublicDir();
        QCOMPARE(s->strCurUserPath, p + "/User/0123abcd");
        QCOMPARE(s->strCurUserTempPath, p + "/User/0123abcd/Temp");
        QCOMPARE(s->strCurDataPath, p + "/Data/0123abcd");
        QCOMPARE(s->strCurCapPath, p + "/Capture/0123abcd");
        QCOMPARE(s->strCurRecPath, p + "/Record/0123abcd");
        QCOMPARE(s->strBrowserCache, p + "/BrowserCache");
        // The members could hold the right text with nothing on disk, so the folders themselves
        // are checked too.
        for (const QString& dir : {s->strCurUserTempPath, s->strCurDataPath, s->strCurCapPath, s->strCurRecPath,
                                   s->strBrowserCache})
            QVERIFY2(QFileInfo(dir).isDir(), qPrintable(dir));
    }

    // A root of the user's choice is never made (a drive that is not mounted would otherwise be
    // filled in on the system disk): only the account's folder below an existing root is.
    void captureAndRecordRoots_data()
    {
        QTest::addColumn<QString>("capturePath");
        QTest::addColumn<QString>("expected");  // "P" stands for the public folder, "R" for the root
        QTest::addColumn<bool>("rootExists");
        QTest::addColumn<bool>("made");
        QTest::newRow("empty") << "" << "P/Capture/h1" << false << true;
        QTest::newRow("the word") << "Capture" << "P/Capture/h1" << false << true;
        QTest::newRow("own folder") << "R/shots" << "R/shots/h1" << true << true;
        // The slash at the end must not be doubled: "R/shots/" with account h1 gives "R/shots/h1".
        QTest::newRow("trailing slash") << "R/shots/" << "R/shots/h1" << true << true;
        // The member still gets the full path although nothing is made, so the expected path and
        // the made flag are separate columns.
        QTest::newRow("a missing root is not made") << "R/not/yet/there" << "R/not/yet/there/h1" << false << false;
    }
    void captureAndRecordRoots()
    {
        QFETCH(QString, capturePath);
        QFETCH(QString, expected);
        QFETCH(bool, rootExists);
        QFETCH(bool, made);
        SettingsSandbox sandbox;
        theClientApp.m_strAccountHash = "h1";
        QSystem* s = QSystem::Instance();
        // Works on a copy because replace changes the string in place, and the unchanged column
        // value is needed again below.
        s->CapturePath = QString(capturePath).replace("R/", sandbox.Root() + "/");
        s->RecordPath = s->CapturePath;
        // Each setting has a default word of its own, so the row with "Capture" needs "Record" for
        // the other root.
        if (capturePath == "Capture")
            s->RecordPath = "Record";
        // In the row with a missing root this step is left out, so SetUserDirectory meets a path
        // of which no part below the sandbox exists.
        if (rootExists)
            QVERIFY(QDir().mkpath(s->CapturePath));
        QStringList lines;
        vtl::DPrintLog::instance()->SetCaptureSink(
            [&lines](int level, const std::string& line) { lines << QString::number(level) + " " + QString::fromStdString(line); });
        s->SetUserDirectory();
        // The sink holds a reference to the local list, so it has to be taken out before the list
        // goes out of scope, and before a check that fails can return early.
        vtl::DPrintLog::instance()->SetCaptureSink(nullptr);
        // Only the leading marker stands for a folder: the temporary folder's own name may hold
        // "R/" or "P/" too.
        const QString want = expected.startsWith("P/") ? sandbox.PublicDir() + expected.mid(1)
                                                        : sandbox.Root() + expected.mid(1);
        QCOMPARE(s->strCurCapPath, want);
        QCOMPARE(QFileInfo(s->strCurCapPath).isDir(), made);
        QCOMPARE(QFileInfo(s->strCurRecPath).isDir(), made);
        // The setting stays as the user wrote it, slash at the end included; only the derived
        // member is tidied.
        QCOMPARE(s->CapturePath, QString(capturePath).replace("R/", sandbox.Root() + "/"));
        if (!made) {
            // Looks at the topmost missing part, so a root made only halfway would be noticed as
            // well.
            QVERIFY(!QFileInfo::exists(sandbox.Root() + "/not"));
            // Exactly one line of level 6 must name the capture folder. The path is escaped
            // because characters such as a dot have a meaning of their own in a pattern.
            QVERIFY2(lines.filter(QRegularExpression("^6 .*mkdir: strCurCapPath\\[" + QRegularExpression::escape(want) + "\\]")).size() == 1,
                     qPrintable(lines.join('\n')));
        }
    }

    // The account's folder below a capture and record root of the person's choice, where another
    // user planted a link or a folder of theirs, or below a root every user may change: not
    // taken nor made, the reason logged, and nothing made where a link leads. Just inside: a
    // sticky shared root (the account's folder is made there, the person's alone).
    void plantedAccountFoldersAreNotTaken_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("needsRoot");
        QTest::newRow("another user's link") << "their-link" << false << true;
        QTest::newRow("another user's folder") << "their-folder" << false << true;
        QTest::newRow("a root every user may change") << "open-root" << false << false;
        QTest::newRow("a sticky shared root") << "sticky-root" << true << false;
    }
    void plantedAccountFoldersAreNotTaken()
    {
        QFETCH(QString, planted);
        QFETCH(bool, taken);
        QFETCH(bool, needsRoot);
        // Giving a file to another user needs privileges, so these rows are skipped for an
        // ordinary user, while the two rows about the root's mode still run.
        if (needsRoot && ::geteuid() != 0)
            QSKIP("another user's folder or link can be made only by root");
        // The rows that use this id run as root, so it is sure to differ from the test's own user.
        constexpr uid_t kOther = 65534;
        SettingsSandbox sandbox;
        theClientApp.m_strAccountHash = "h3";
        const QString root = sandbox.Root() + "/shared";
        const QString theirs = sandbox.Root() + "/theirs";
        QVERIFY(QDir().mkpath(root));
        QVERIFY(QDir().mkpath(theirs));
        // Set with chmod because the mode mkpath gives depends on the umask. The rows with a
        // planted entry get the sticky mode that the last row shows to be accepted, so their
        // refusal must come from the entry and not from the root.
        QCOMPARE(::chmod(QFile::encodeName(root).constData(), planted == "open-root" ? 0777 : 01777), 0);
        const QString account = root + "/h3";
        const QByteArray name = QFile::encodeName(account);
        if (planted == "their-link") {
            QCOMPARE(::chown(QFile::encodeName(theirs).constData(), kOther, kOther), 0);
            QCOMPARE(::symlink(QFile::encodeName(theirs).constData(), name.constData()), 0);
            // lchown changes the link's own owner; chown would follow it to the target and leave
            // the link owned by root.
            QCOMPARE(::lchown(name.constData(), kOther, kOther), 0);
        } else if (planted == "their-folder") {
            QCOMPARE(::mkdir(name.constData(), 0777), 0);
            QCOMPARE(::chown(name.constData(), kOther, kOther), 0);
        }
        QSystem* s = QSystem::Instance();
        s->CapturePath = root;
        s->RecordPath = root;
        QStringList lines;
        vtl::DPrintLog::instance()->SetCaptureSink(
            [&lines](int level, const std::string& line) { lines << QString::number(level) + " " + QString::fromStdString(line); });
        s->SetUserDirectory();
        vtl::DPrintLog::instance()->SetCaptureSink(nullptr);
        QCOMPARE(s->strCurCapPath, account);
        // Hidden entries count too: whatever was made through the planted link would turn up here.
        QVERIFY(QDir(theirs).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        // Capture and record share one root here, so both lead to the same account folder.
        // Matching on the capture member's name keeps the count at one.
        const QStringList refusals = lines.filter(QRegularExpression("^6 .*mkdir: strCurCapPath\\[" +
                                                                     QRegularExpression::escape(account) + "\\] "));
        if (taken) {
            QVERIFY(refusals.isEmpty());
            QFileInfo info(account);
            // isDir follows links, so a link to a folder has to be ruled out separately.
            QVERIFY(info.isDir() && !info.isSymLink());
            // A folder with mode 0700 leaves 0 here; 0755 would leave the read bits of group and
            // others.
            QCOMPARE(int(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther)), 0);
            return;
        }
        QCOMPARE(refusals.size(), 1);
        // With the open root the line must name the root itself as the culprit. The closing
        // bracket makes sure of that, since in the account's path the root is followed by "/h3".
        QVERIFY2(refusals.first().contains(planted == "open-root" ? root + ")" : account), qPrintable(refusals.first()));
        if (planted == "open-root")
            QVERIFY(!QFileInfo::exists(account));
        else if (planted == "their-link")
            QVERIFY(QFileInfo(account).isSymLink());
    }

    // A file where a folder belongs: the folder cannot be made, the member still holds the path.
    void unmakeableFolderKeepsThePath()
    {
        SettingsSandbox sandbox;
        theClientApp.m_strAccountHash = "h2";
        Touch(sandbox.Root() + "/blocked");
        QSystem* s = QSystem::Instance();
        s->CapturePath = sandbox.Root() + "/blocked";
        s->SetUserDirectory();
        QCOMPARE(s->strCurCapPath, sandbox.Root() + "/blocked/h2");
        QVERIFY(!QFileInfo(s->strCurCapPath).exists());
        QVERIFY(QFileInfo(s->strCurRecPath).isDir());  // the later steps still ran
    }

    // SetUserDirectory empties the browser cache: files go at every depth, real folders stay, and
    // a link is removed without touching what it points to.
    void browserCacheIsEmptiedLinksAsLinks()
    {
        SettingsSandbox sandbox;
        theClientApp.m_strAccountHash = "h3";
        const QString cache = sandbox.PublicDir() + "/BrowserCache";
        const QString outside = sandbox.Root() + "/outside";
        Touch(cache + "/a.bin");
        Touch(cache + "/sub/deeper/b.bin");
        Touch(cache + "/.hidden");
        Touch(outside + "/keep.txt");
        QVERIFY(QFile::link(outside, cache + "/sub/link-to-outside"));
        QVERIFY(QFile::link(outside + "/keep.txt", cache + "/file-link"));
        // A link without a target is easily missed, as an existence check that follows links says
        // nothing is there.
        QVERIFY(QFile::link(sandbox.Root() + "/nothing-there", cache + "/dangling"));

        QSystem::Instance()->SetUserDirectory();
        QVERIFY(QFileInfo(cache + "/sub/deeper").isDir());
        // QDir lists a dangling link only with the System filter, and .hidden only with Hidden, so
        // both are needed to prove the cache holds nothing but "sub".
        QCOMPARE(QDir(cache).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"sub"});
        QCOMPARE(QDir(cache + "/sub").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"deeper"});
        QVERIFY(QFile::exists(outside + "/keep.txt"));
    }

    // The limit is the current account's time in LoginLog, and only what is strictly older goes:
    // login - 1 is removed, login itself stays. A link is judged by its own time and never
    // followed.
    void oldFilesGoLinksAsLinks()
    {
        SettingsSandbox sandbox;
        QSystem* s = QSystem::Instance();
        const qint64 login = 1700000000;
        s->CurrentAccount = "bob";
        s->LoginLog = {{"bob", static_cast<uint>(login)}};
        const QString temp = sandbox.Root() + QStringLiteral("/Temp ünï");
        const QString outside = sandbox.Root() + "/outside";
        Touch(temp + "/old.jpg", login - 1);
        Touch(temp + "/at-login.jpg", login);
        Touch(temp + "/new.jpg", login + 100);
        Touch(temp + "/nested/old.jpg", login - 50);
        // Older than the limit on purpose: if new-link were followed, this file would be deleted
        // through it.
        Touch(outside + "/target.jpg", login - 1000);
        QVERIFY(QFile::link(outside, temp + "/old-link"));
        TouchLink(temp + "/old-link", login - 10);
        QVERIFY(QFile::link(outside, temp + "/new-link"));
        TouchLink(temp + "/new-link", login + 10);
        // A read-only old file is still removed.
        QFile::setPermissions(temp + "/nested/old.jpg", QFileDevice::ReadOwner);

        QCOMPARE(QCommon::RemoveOldFiles(temp, true), true);
        QStringList left = QDir(temp).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        left.sort();
        // Sorting is by character code, so "new-link" comes before "new.jpg" ('-' is below '.').
        // The folder "nested" stays although it is now empty.
        QCOMPARE(left, (QStringList{"at-login.jpg", "nested", "new-link", "new.jpg"}));
        QVERIFY(QDir(temp + "/nested").isEmpty());
        QVERIFY(QFile::exists(outside + "/target.jpg"));
    }

    // With no folder to clean, the second argument comes back as the result; an empty path is
    // treated the same way.
    void removeOldFilesOnAMissingFolderAnswersItsArgument()
    {
        SettingsSandbox sandbox;
        QCOMPARE(QCommon::RemoveOldFiles(sandbox.Root() + "/none", true), true);
        QCOMPARE(QCommon::RemoveOldFiles(sandbox.Root() + "/none", false), false);
        QCOMPARE(QCommon::RemoveOldFiles(QString(), true), true);
    }

    // Without a login time there is no limit to compare with, so even a file dated 10 seconds
    // after the epoch is kept, and the call still answers true.
    void anAccountWithoutLoginTimeKeepsEverything()
    {
        SettingsSandbox sandbox;
        QSystem::Instance()->CurrentAccount = "nobody";
        Touch(sandbox.Root() + "/t/file", 10);
        QCOMPARE(QCommon::RemoveOldFiles(sandbox.Root() + "/t", true), true);
        QVERIFY(QFile::exists(sandbox.Root() + "/t/file"));
    }
};

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included below
// it.
QTEST_MAIN(FoldersTest)
#include "FoldersTest.moc"
