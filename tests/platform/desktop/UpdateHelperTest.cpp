// The update helper's unpacking and swapping: a package unpacks into a new folder that takes
// the program folder's place (the old one kept as "<folder>.previous"); members that would land
// outside (absolute paths, "..", links pointing out) refuse the whole package and leave the
// program folder as it was. Packages are written here with libarchive.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include "UpdateUnpacker.h"

namespace {

struct Member {
    QByteArray name;
    QByteArray body;                    // a file's bytes
    QByteArray link;                    // a symbolic link's target (then no body)
    QByteArray hardlink;                // a hard link's target
    bool folder = false;
};

// Writes a gzip-compressed tar package with the members as given (names unchecked).
bool WritePackage(const QString& path, const QList<Member>& members)
{
    archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
    if (archive_write_open_filename(a, QFile::encodeName(path).constData()) != ARCHIVE_OK) {
        archive_write_free(a);
        return false;
    }
    for (const Member& m : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.name.constData());
        if (!m.link.isEmpty()) {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, m.link.constData());
            archive_entry_set_perm(e, 0777);
        } else if (!m.hardlink.isEmpty()) {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_hardlink(e, m.hardlink.constData());
            archive_entry_set_perm(e, 0644);
        } else if (m.folder) {
            archive_entry_set_filetype(e, AE_IFDIR);
            archive_entry_set_perm(e, 0755);
        } else {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            archive_entry_set_size(e, m.body.size());
        }
        archive_write_header(a, e);
        if (!m.body.isEmpty())
            archive_write_data(a, m.body.constData(), static_cast<size_t>(m.body.size()));
        archive_entry_free(e);
    }
    const bool ok = archive_write_close(a) == ARCHIVE_OK;
    archive_write_free(a);
    return ok;
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                                  QDir::Name);
}

}  // namespace

Q_DECLARE_METATYPE(QList<Member>)

class UpdateHelperTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pathRules_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("target");  // empty: the member name alone
        QTest::addColumn<bool>("inside");
        QTest::newRow("plain") << "bin/VeskPro" << "" << true;
        QTest::newRow("dot pieces") << "./a/./b" << "" << true;
        QTest::newRow("absolute") << "/etc/passwd" << "" << false;
        QTest::newRow("dot dot") << "../outside" << "" << false;
        QTest::newRow("dot dot inside a path") << "a/../../b" << "" << false;
        QTest::newRow("empty") << "" << "" << false;
        QTest::newRow("only a dot") << "." << "" << false;
        QTest::newRow("link beside") << "lib/libx.so" << "libx.so.1" << true;
        QTest::newRow("link up, still inside") << "lib/deep/a" << "../b" << true;
        QTest::newRow("link up and out") << "lib/a" << "../../b" << false;
        QTest::newRow("link absolute") << "lib/a" << "/usr/lib/b" << false;
        QTest::newRow("link out and back") << "a" << "../pkg/a" << false;
    }
    void pathRules()
    {
        QFETCH(QString, member);
        QFETCH(QString, target);
        QFETCH(bool, inside);
        if (target.isEmpty())
            QCOMPARE(updater::IsInsidePath(member.toStdString()), inside);
        else
            QCOMPARE(updater::IsInsideLink(member.toStdString(), target.toStdString()), inside);
    }

    void installSwapsTheFolderAndKeepsThePrevious()
    {
        QTemporaryDir root;
        const QString program = root.filePath("VeskPro");
        QVERIFY(QDir().mkpath(program));
        QFile old(program + "/old.txt");
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        QVERIFY(QDir().mkpath(program + ".previous/stale"));
        const QString package = root.filePath("update.tar.gz");
        QVERIFY(WritePackage(package, {{"./", {}, {}, {}, true},
                                       {"bin", {}, {}, {}, true},
                                       {"bin/VeskPro", "new program", {}, {}, false},
                                       {"lib/libx.so.1", "library", {}, {}, false},
                                       {"lib/libx.so", {}, "libx.so.1", {}, false},
                                       {"lib/copy", {}, {}, "lib/libx.so.1", false}}));
        std::string error;
        QVERIFY2(updater::Install(package.toStdString(), program.toStdString(), &error), error.c_str());
        QCOMPARE(Read(program + "/bin/VeskPro"), QByteArray("new program"));
        QCOMPARE(Read(program + "/lib/libx.so"), QByteArray("library"));
        QCOMPARE(QFileInfo(program + "/lib/libx.so").symLinkTarget(), QFileInfo(program + "/lib/libx.so.1").filePath());
        QCOMPARE(Read(program + "/lib/copy"), QByteArray("library"));
        QCOMPARE(Entries(program + ".previous"), QStringList{"old.txt"});
        // Nothing else is left beside the program folder.
        QCOMPARE(Entries(root.path()), (QStringList{"VeskPro", "VeskPro.previous", "update.tar.gz"}));
    }

    void refusedMembersLeaveTheProgramFolder_data()
    {
        QTest::addColumn<QList<Member>>("members");
        QTest::addColumn<QString>("escape");  // a path below the temporary root that must not appear
        const Member good{"README", "text", {}, {}, false};
        QTest::newRow("dot dot") << QList<Member>{good, {"../escaped", "x", {}, {}, false}} << "escaped";
        QTest::newRow("dot dot deeper") << QList<Member>{{"a/../../escaped", "x", {}, {}, false}, good} << "escaped";
        QTest::newRow("absolute") << QList<Member>{good, {"/tmp/placeholder/escaped", "x", {}, {}, false}}
                                  << "escaped";
        QTest::newRow("link out") << QList<Member>{good, {"out", {}, "../../escaped", {}, false}} << "escaped";
        QTest::newRow("absolute link") << QList<Member>{{"out", {}, "/tmp/placeholder", {}, false}} << "escaped";
        QTest::newRow("hard link out") << QList<Member>{good, {"hard", {}, {}, "../escaped", false}} << "escaped";
        QTest::newRow("empty package") << QList<Member>{} << "escaped";
    }
    void refusedMembersLeaveTheProgramFolder()
    {
        QFETCH(QList<Member>, members);
        QFETCH(QString, escape);
        QTemporaryDir root;
        const QString program = root.filePath("app/VeskPro");
        QVERIFY(QDir().mkpath(program));
        QFile keep(program + "/keep.txt");
        QVERIFY(keep.open(QIODevice::WriteOnly) && keep.write("keep") == 4);
        keep.close();
        for (Member& m : members) {
            m.name.replace("/tmp/placeholder", QFile::encodeName(root.path()));
            m.link.replace("/tmp/placeholder", QFile::encodeName(root.filePath("escaped")));
        }
        const QString package = root.filePath("update.tar.gz");
        QVERIFY(WritePackage(package, members));
        std::string error;
        QVERIFY(!updater::Install(package.toStdString(), program.toStdString(), &error));
        QVERIFY(!error.empty());
        QCOMPARE(Entries(program), QStringList{"keep.txt"});
        QCOMPARE(Entries(root.filePath("app")), QStringList{"VeskPro"});
        QVERIFY(!QFileInfo::exists(root.filePath(escape)));
        QVERIFY(!QFileInfo::exists(root.filePath("app/" + escape)));
    }

    void unpackRefusesTheWholePackage()
    {
        QTemporaryDir root;
        const QString package = root.filePath("p.tar.gz");
        QVERIFY(WritePackage(package, {{"../x", "x", {}, {}, false}}));
        QVERIFY(QDir().mkpath(root.filePath("into")));
        std::string error;
        QVERIFY(!updater::Unpack(package.toStdString(), root.filePath("into").toStdString(), &error));
        QVERIFY2(error.find("../x") != std::string::npos, error.c_str());
        QVERIFY(!updater::Unpack(root.filePath("missing.tar.gz").toStdString(),
                                 root.filePath("into").toStdString(), &error));
    }

    void helperProgramWaitsAndInstalls()
    {
        QTemporaryDir root;
        const QString program = root.filePath("VeskPro");
        QVERIFY(QDir().mkpath(program));
        const QString package = root.filePath("update.tar.gz");
        QVERIFY(WritePackage(package, {{"README", "new", {}, {}, false}}));
        // A process that ends by itself stands in for the program.
        QProcess waiter;
        waiter.start(QStringLiteral("sleep"), {QStringLiteral("0.3")});
        QVERIFY(waiter.waitForStarted());
        QProcess helper;
        helper.start(QStringLiteral(UPDATE_HELPER), {package, program, QString::number(waiter.processId())});
        QVERIFY(waiter.waitForFinished(10000));
        QVERIFY(helper.waitForFinished(30000));
        QCOMPARE(helper.exitCode(), 0);
        QCOMPARE(Read(program + "/README"), QByteArray("new"));
        QVERIFY(QFileInfo(program + ".previous").isDir());
        QVERIFY(!QFileInfo::exists(package));

        // Without a valid process id it refuses to run.
        QProcess bad;
        bad.start(QStringLiteral(UPDATE_HELPER), {package, program, QStringLiteral("0")});
        QVERIFY(bad.waitForFinished(10000));
        QCOMPARE(bad.exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(UpdateHelperTest)
#include "UpdateHelperTest.moc"
