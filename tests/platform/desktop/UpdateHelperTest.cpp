// The update helper: a package unpacks into a new folder that takes the program folder's place
// (the old one kept as "<folder>.previous"), its members with no permission the program folder
// lacks and never group or other write; members that would land outside (absolute paths, "..",
// links with ".." or through a link the package made) and packages past the member or byte
// limits refuse the whole package and leave the program folder as it was. The helper program
// checks the package's SHA-256 and signature itself with the installed program's key, checks
// that the new version holds the program and a signing key, reports how it ended (a reason code
// and its own words) and starts the program (the new one, or the old one when nothing was
// installed or the new one did not say over its start channel that it started); when the program
// does not end in time it changes nothing and reports that. The program's end of the start
// channel. The launcher's checks and the helper's command line.
// Packages are written here with libarchive and signed with a key made here.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <csignal>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "InstallerLauncherDouble.h"
#include "StartedChannel.h"
#include "UpdateReport.h"
#include "UpdateSignature.h"
#include "UpdateUnpacker.h"

namespace {

struct Member {
    QByteArray name;
    QByteArray body;                    // a file's bytes
    QByteArray link;                    // a symbolic link's target (then no body)
    QByteArray hardlink;                // a hard link's target
    bool folder = false;
    bool executable = false;            // a file with its execute bits
    int mode = 0;                       // the package's mode for it; 0: the usual one of its kind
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
            archive_entry_set_perm(e, m.mode != 0 ? m.mode : 0755);
        } else {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, m.mode != 0 ? m.mode : (m.executable ? 0755 : 0644));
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

// An Ed25519 key pair made for the test: signs like the project's signing key.
class SigningKey {
public:
    SigningKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
    ~SigningKey() { EVP_PKEY_free(m_key); }
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    QByteArray PublicPem() const
    {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, m_key);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        QByteArray pem(data, static_cast<int>(size));
        BIO_free(bio);
        return pem;
    }
    // Base64 of the signature over `message`.
    QByteArray Sign(const QByteArray& message) const
    {
        unsigned char signature[64];
        size_t length = sizeof(signature);
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(ctx, signature, &length, reinterpret_cast<const unsigned char*>(message.constData()),
                       static_cast<size_t>(message.size()));
        EVP_MD_CTX_free(ctx);
        return QByteArray(reinterpret_cast<const char*>(signature), static_cast<int>(length)).toBase64();
    }

private:
    EVP_PKEY* m_key;
};

QByteArray Sha256Hex(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

void WriteText(const QString& path, const QByteArray& text, QFile::Permissions extra = {})
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
    f.close();
    if (extra)
        QVERIFY(f.setPermissions(f.permissions() | extra));
}

// A stand-in program: writes "<name> <arguments>" into started.txt beside its folder, then
// does `then` (ends with status 0 when empty).
QByteArray StandInProgram(const QByteArray& name, const QByteArray& then = QByteArray())
{
    return "#!/bin/sh\necho " + name + " \"$@\" > ../started.txt\n" + then;
}

// What a stand-in does to say it started: the message on the descriptor the variable names.
const QByteArray kSayStarted = "printf 'started\\n' >&\"$VESKPRO_UPDATE_STARTED_FD\"\n";

// Whether process `pid` still exists (a zombie counts as gone).
bool ProcessRuns(qint64 pid)
{
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.open(QIODevice::ReadOnly) && !stat.readAll().split(')').last().startsWith(" Z");
}

// The permission bits of a file or folder (links not followed).
int Mode(const QString& path)
{
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A named pipe a stand-in program waits on; releases it (when it waits) at the latest when the
// test ends, so that no stand-in is left behind.
class Gate {
public:
    explicit Gate(const QString& path) : m_path(QFile::encodeName(path)) {}
    ~Gate() { Release(); }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    bool Make() const { return mkfifo(m_path.constData(), 0600) == 0; }
    // True once a waiting reader got its line (false while nobody has the pipe open to read).
    bool Release()
    {
        if (m_released)
            return true;
        const int fd = open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        m_released = write(fd, "go\n", 3) == 3;
        close(fd);
        return m_released;
    }

private:
    QByteArray m_path;
    bool m_released = false;
};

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
        QTest::newRow("link up, still inside") << "lib/deep/a" << "../b" << false;
        QTest::newRow("link to its own folder") << "lib/a" << "." << true;
        QTest::newRow("link down") << "a" << "lib/x/y" << true;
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

    // Whatever modes a package gives, the installed files and folders keep none the program
    // folder lacks and never write for group or others (else another user could change the
    // program, or the key that checks the next update). The folder keeps its own mode.
    void installedMembersTakeTheFolderModes_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("programMode");    // packaged 0777
        QTest::addColumn<int>("keyMode");        // packaged 0666
        QTest::addColumn<int>("subfolderMode");  // packaged 0777
        QTest::newRow("the usual folder") << 0755 << 0755 << 0644 << 0755;
        QTest::newRow("an owner-only folder") << 0700 << 0700 << 0600 << 0700;
        QTest::newRow("a group folder") << 0750 << 0750 << 0640 << 0750;
        QTest::newRow("a group-writable folder") << 0775 << 0755 << 0644 << 0755;
    }
    void installedMembersTakeTheFolderModes()
    {
        QFETCH(int, folderMode);
        QFETCH(int, programMode);
        QFETCH(int, keyMode);
        QFETCH(int, subfolderMode);
        QTemporaryDir root;
        const QString program = root.filePath("VeskPro");
        QVERIFY(QDir().mkpath(program));
        QCOMPARE(chmod(QFile::encodeName(program).constData(), static_cast<mode_t>(folderMode)), 0);
        const QString package = root.filePath("update.tar.gz");
        QVERIFY(WritePackage(package, {{"VeskPro", "program", {}, {}, false, true, 0777},
                                       {"resources", {}, {}, {}, true, false, 0777},
                                       {"resources/update-signing.pub", "key", {}, {}, false, false, 0666}}));
        std::string error;
        QVERIFY2(updater::Install(package.toStdString(), program.toStdString(), &error), error.c_str());
        QCOMPARE(Mode(program), folderMode);
        QCOMPARE(Mode(program + "/VeskPro"), programMode);
        QCOMPARE(Mode(program + "/resources"), subfolderMode);
        QCOMPARE(Mode(program + "/resources/update-signing.pub"), keyMode);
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

    // Links are taken only when neither they nor anything else passes through a link the package
    // made; a link may name another link (a library's version chain).
    void linksThroughLinks_data()
    {
        QTest::addColumn<QList<Member>>("members");
        QTest::addColumn<bool>("installs");
        const Member sub{"sub", {}, {}, {}, true};
        const Member file{"sub/x", "x", {}, {}, false};
        QTest::newRow("a -> . then b -> a/..") << QList<Member>{{"a", {}, ".", {}, false}, {"b", {}, "a/..", {}, false}}
                                               << false;
        QTest::newRow("target through a link") << QList<Member>{sub, file, {"a", {}, "sub", {}, false},
                                                                {"b", {}, "a/x", {}, false}}
                                               << false;
        QTest::newRow("member through a link") << QList<Member>{sub, {"a", {}, "sub", {}, false},
                                                                {"a/y", "y", {}, {}, false}}
                                               << false;
        QTest::newRow("file replaces a link") << QList<Member>{file, {"a", {}, "sub/x", {}, false},
                                                               {"a", "z", {}, {}, false}}
                                              << false;
        QTest::newRow("hard link through a link") << QList<Member>{sub, file, {"a", {}, "sub", {}, false},
                                                                   {"h", {}, {}, "a/x", false}}
                                                  << false;
        QTest::newRow("link to a link") << QList<Member>{sub, file, {"sub/x.1", {}, "x", {}, false},
                                                         {"sub/x.0", {}, "x.1", {}, false}}
                                        << true;
    }
    void linksThroughLinks()
    {
        QFETCH(QList<Member>, members);
        QFETCH(bool, installs);
        QTemporaryDir root;
        const QString program = root.filePath("VeskPro");
        QVERIFY(QDir().mkpath(program));
        const QString package = root.filePath("update.tar.gz");
        QVERIFY(WritePackage(package, members));
        std::string error;
        QCOMPARE(updater::Install(package.toStdString(), program.toStdString(), &error), installs);
        QCOMPARE(error.empty(), installs);
        if (installs)
            QCOMPARE(Read(program + "/sub/x.0"), QByteArray("x"));
        else
            QCOMPARE(Entries(root.path()), (QStringList{"VeskPro", "update.tar.gz"}));
    }

    // The limits count every member and every file byte, declared or written.
    void limitsRefuseTheWholePackage_data()
    {
        QTest::addColumn<QList<Member>>("members");
        QTest::addColumn<quint64>("maxBytes");
        QTest::addColumn<quint64>("maxMembers");
        QTest::addColumn<bool>("installs");
        const QByteArray kilo(1000, 'k');
        const QList<Member> three = {{"a", kilo, {}, {}, false}, {"b", "b", {}, {}, false}, {"c", {}, {}, {}, true}};
        QTest::newRow("at both limits") << three << quint64(1001) << quint64(3) << true;
        QTest::newRow("one member too many") << three << quint64(1001) << quint64(2) << false;
        QTest::newRow("one byte too many") << three << quint64(1000) << quint64(3) << false;
        QTest::newRow("one big file") << QList<Member>{{"big", QByteArray(5000, 'x'), {}, {}, false}} << quint64(4999)
                                      << quint64(10) << false;
        QTest::newRow("the defaults") << three << quint64(updater::UnpackLimits::kDefaultMaxBytes)
                                      << quint64(updater::UnpackLimits::kDefaultMaxMembers) << true;
    }
    void limitsRefuseTheWholePackage()
    {
        QFETCH(QList<Member>, members);
        QFETCH(quint64, maxBytes);
        QFETCH(quint64, maxMembers);
        QFETCH(bool, installs);
        QTemporaryDir root;
        const QString program = root.filePath("VeskPro");
        QVERIFY(QDir().mkpath(program));
        const QString package = root.filePath("update.tar.gz");
        QVERIFY(WritePackage(package, members));
        updater::UnpackLimits limits;
        limits.maxBytes = maxBytes;
        limits.maxMembers = maxMembers;
        std::string error;
        QCOMPARE(updater::Install(package.toStdString(), program.toStdString(), &error, limits), installs);
        if (!installs) {
            QVERIFY2(error.find("more than") != std::string::npos, error.c_str());
            QCOMPARE(Entries(root.path()), (QStringList{"VeskPro", "update.tar.gz"}));
        }
    }

    void reportsAreOneLineEach()
    {
        updater::UpdateReport report;
        report.installed = false;
        report.version = "2.0.0";
        report.code = updater::reason::kPackageUnverified;
        report.reason = "bad\nresult=installed";
        const std::string text = updater::FormatReport(report);
        QCOMPARE(QByteArray::fromStdString(text),
                 QByteArray("result=failed\nversion=2.0.0\ncode=package-unverified\nreason=bad result=installed\n"));
        updater::UpdateReport back;
        QVERIFY(updater::ParseReport(text, &back));
        QVERIFY(!back.installed);
        QCOMPARE(back.code, std::string("package-unverified"));
        QCOMPARE(back.reason, std::string("bad result=installed"));
        // An older helper's report has no code.
        QVERIFY(updater::ParseReport("result=failed\nversion=1\nreason=why\n", &back));
        QCOMPARE(back.code, std::string());
        QCOMPARE(back.reason, std::string("why"));
        QVERIFY(!updater::ParseReport("version=1\n", &back));
        QVERIFY(!updater::ParseReport("result=maybe\n", &back));
        QVERIFY(updater::ParseReport("result=installed\nversion=" + std::string(2000, '9') + "\n", &back));
        QCOMPARE(back.version.size(), updater::kMaxReportText);
    }

    void signatureChecks()
    {
        SigningKey key;
        const std::string pem = key.PublicPem().toStdString();
        const std::string message = updater::SignedMessage("1.2.3", std::string(64, 'a'));
        const QByteArray good = key.Sign(QByteArray::fromStdString(message));
        QVERIFY(updater::VerifySignature(pem, message, good.toStdString()));
        QVERIFY(!updater::VerifySignature(pem, message + "x", good.toStdString()));
        QVERIFY(!updater::VerifySignature(SigningKey().PublicPem().toStdString(), message, good.toStdString()));
        QVERIFY(!updater::VerifySignature(pem, message, good.left(good.size() - 4).toStdString()));
        QVERIFY(!updater::VerifySignature(pem, message, "not base64!"));
        QVERIFY(!updater::VerifySignature("not a key", message, good.toStdString()));
    }

    // The program's end of the start channel: the variable must name an open socket of
    // descriptor 3 or more; anything else is refused and left alone. Either way the variable is
    // gone afterwards; a channel taken is kept from child programs (close-on-exec) and told once.
    void startedChannelIsTakenOnlyWhenItIsOne_data()
    {
        QTest::addColumn<QString>("value");  // "socket", "pipe": that descriptor's number
        QTest::addColumn<int>("adoption");
        QTest::addColumn<QString>("why");
        const int none = int(updater::StartedChannel::Adoption::kNone);
        const int taken = int(updater::StartedChannel::Adoption::kTaken);
        const int refused = int(updater::StartedChannel::Adoption::kRefused);
        QTest::newRow("no variable") << "(unset)" << none << "";
        QTest::newRow("a socket") << "socket" << taken << "";
        QTest::newRow("a pipe") << "pipe" << refused << "is no socket";
        QTest::newRow("a descriptor not open") << "987654" << refused << "is not open";
        QTest::newRow("standard error") << "2" << refused << "no descriptor number of 3 or more";
        QTest::newRow("negative") << "-4" << refused << "no descriptor number";
        QTest::newRow("not a number") << "three" << refused << "no descriptor number";
        QTest::newRow("a number and more") << "3x" << refused << "no descriptor number";
        QTest::newRow("empty") << "" << refused << "no descriptor number";
        QTest::newRow("beyond any descriptor") << "99999999999999999999" << refused << "no descriptor number";
    }
    void startedChannelIsTakenOnlyWhenItIsOne()
    {
        QFETCH(QString, value);
        QFETCH(int, adoption);
        QFETCH(QString, why);
        int ends[2] = {-1, -1};
        QCOMPARE(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        int pipeEnds[2] = {-1, -1};
        QCOMPARE(pipe2(pipeEnds, O_CLOEXEC), 0);
        // The program's end as the helper hands it over: inherited, not close-on-exec.
        QCOMPARE(fcntl(ends[1], F_SETFD, 0), 0);
        QCOMPARE(fcntl(pipeEnds[1], F_SETFD, 0), 0);
        QByteArray text = value.toUtf8();
        if (value == "socket")
            text = QByteArray::number(ends[1]);
        else if (value == "pipe")
            text = QByteArray::number(pipeEnds[1]);
        if (value == "(unset)")
            qunsetenv(updater::kStartedChannelVariable);
        else
            QVERIFY(setenv(updater::kStartedChannelVariable, text.constData(), 1) == 0);
        std::string said;
        QCOMPARE(int(updater::StartedChannel::Adopt(&said)), adoption);
        QVERIFY2(QString::fromStdString(said).contains(why), said.c_str());
        QVERIFY(!qEnvironmentVariableIsSet(updater::kStartedChannelVariable));
        QCOMPARE(updater::StartedChannel::Pending(), adoption == int(updater::StartedChannel::Adoption::kTaken));
        // A refused pipe is left as it was.
        QCOMPARE(fcntl(pipeEnds[1], F_GETFD), 0);
        std::string problem = "unchanged";
        if (updater::StartedChannel::Pending()) {
            QCOMPARE(fcntl(ends[1], F_GETFD), FD_CLOEXEC);
            QVERIFY2(updater::StartedChannel::Tell(&problem), problem.c_str());
            char got[32] = {};
            QCOMPARE(read(ends[0], got, sizeof(got)), ssize_t(updater::kStartedMessageLength));
            QCOMPARE(QByteArray(got), QByteArray("started\n"));
            // Told and closed: the helper's end reads the end.
            QCOMPARE(read(ends[0], got, sizeof(got)), ssize_t(0));
        } else {
            close(ends[1]);
        }
        // Told once, or never: nothing more.
        QVERIFY(!updater::StartedChannel::Tell(&problem));
        QCOMPARE(problem, std::string());
        for (int fd : {ends[0], pipeEnds[0], pipeEnds[1]})
            close(fd);
    }

    // A helper that has gone (its end closed) costs the program nothing: no SIGPIPE, the reason
    // is given, the channel is closed.
    void startedChannelToAGoneHelper()
    {
        int ends[2] = {-1, -1};
        QCOMPARE(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        close(ends[0]);
        QVERIFY(setenv(updater::kStartedChannelVariable, QByteArray::number(ends[1]).constData(), 1) == 0);
        std::string why;
        QCOMPARE(updater::StartedChannel::Adopt(&why), updater::StartedChannel::Adoption::kTaken);
        QVERIFY(!updater::StartedChannel::Tell(&why));
        QVERIFY2(why.find("could not be sent") != std::string::npos, why.c_str());
        QVERIFY(!updater::StartedChannel::Pending());
        QVERIFY(fcntl(ends[1], F_GETFD) < 0);
    }

    // The launcher refuses an incomplete hand-over and hands the helper its options, "--", the
    // program and its arguments.
    void launcherChecksTheHandOver_data()
    {
        QTest::addColumn<QString>("spoil");
        QTest::addColumn<bool>("starts");
        for (const char* row : {"", "package", "folder", "pid", "version", "sha256", "signature", "report", "program",
                                "program with a folder", "missing package"})
            QTest::newRow(*row ? row : "complete") << QString::fromLatin1(row) << (*row == 0);
    }
    void launcherChecksTheHandOver()
    {
        QFETCH(QString, spoil);
        QFETCH(bool, starts);
        QTemporaryDir root;
        const QString package = root.filePath("p.tar.gz");
        WriteText(package, "p");
        desktop::UpdateHandOver h{package, root.path(), 42, "2.0", "ab", "c2ln", root.filePath("r.txt"),
                                  "VeskPro", {"--x"}};
        if (spoil == "package")
            h.package.clear();
        else if (spoil == "folder")
            h.programFolder.clear();
        else if (spoil == "pid")
            h.pid = 0;
        else if (spoil == "version")
            h.version.clear();
        else if (spoil == "sha256")
            h.sha256.clear();
        else if (spoil == "signature")
            h.signature.clear();
        else if (spoil == "report")
            h.reportFile.clear();
        else if (spoil == "program")
            h.program.clear();
        else if (spoil == "program with a folder")
            h.program = "../VeskPro";
        else if (spoil == "missing package")
            h.package = root.filePath("gone.tar.gz");
        desktop::InstallerLauncherDouble launcher;
        QCOMPARE(launcher.Launch(h), starts);
        QCOMPARE(launcher.Starts().size(), starts ? 1 : 0);
        if (starts) {
            QCOMPARE(launcher.Starts().first().program, root.path() + "/veskpro-update");
            QCOMPARE(launcher.Starts().first().arguments,
                     (QStringList{"--package=" + package, "--folder=" + root.path(), "--pid=42", "--version=2.0",
                                  "--sha256=ab", "--signature=c2ln", "--report=" + root.filePath("r.txt"), "--",
                                  "VeskPro", "--x"}));
        }
    }

    // The helper program, as the program starts it: waits, checks the package itself with the
    // installed program's key, checks that the new version holds the program and a signing key,
    // installs (the files without group or other write, whatever the package says) or leaves
    // everything as it was, reports (a reason code for the program, its own words for the log),
    // and starts the program (the new one, or the old one). The new version has started only once
    // it says so over its start channel (the descriptor the variable names; the message may come
    // in pieces): one that does not start, ends first (with any status, 0 too: a crash, a missing
    // library, a quiet exit), stops itself, says something else, closes its channel or says
    // nothing within the stay-up time is ended and swapped back for the old one, which is started
    // without a channel. A new version may take its time on a loaded machine: one that says it
    // started 20 s after its start is kept by the helper's own stay-up time.
    void helperChecksInstallsReportsAndStarts_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("stayUpMs");  // 0: the helper's own
        QTest::newRow("signed and whole") << "" << "" << "" << 0;
        QTest::newRow("started said in pieces, then ended") << "pieces" << "" << "" << 0;
        QTest::newRow("started said 20 s after its start") << "slow" << "" << "" << 0;
        QTest::newRow("spoilt signature") << "signature" << "package-unverified" << "signature does not verify" << 0;
        QTest::newRow("another package") << "sha256" << "package-unverified" << "SHA-256 differs" << 0;
        QTest::newRow("signed by another key") << "key" << "package-unverified" << "signature does not verify" << 0;
        QTest::newRow("no key installed") << "no key" << "no-signing-key" << "no update signing key" << 0;
        QTest::newRow("link through a link") << "links" << "package-not-unpacked" << "passes through another link"
                                             << 0;
        QTest::newRow("no program in the package")
            << "no program" << "package-incomplete" << "the new version holds no program VeskPro" << 0;
        QTest::newRow("a folder in the program's place")
            << "program folder" << "package-incomplete" << "the new version holds no program VeskPro" << 0;
        QTest::newRow("a program that may not run")
            << "not executable" << "package-incomplete" << "program VeskPro cannot be run" << 0;
        QTest::newRow("no signing key in the package")
            << "no new key" << "package-incomplete" << "the new version holds no update signing key" << 0;
        QTest::newRow("a signing key that is no key")
            << "bad new key" << "package-incomplete" << "the new version's update signing key is not a public key"
            << 0;
        QTest::newRow("a new program that does not start")
            << "does not start" << "new-version-failed" << "the new version does not start (cannot start " << 0;
        QTest::newRow("a new program that ends at once with status 127")
            << "ends 127" << "new-version-failed"
            << "ms after its start with exit status 127 before it said it started)" << 0;
        QTest::newRow("a new program that crashes at once")
            << "crashes" << "new-version-failed" << "ms after its start with signal 11" << 0;
        QTest::newRow("a new program that ends at once with status 0")
            << "ends 0" << "new-version-ended" << "ms after its start with exit status 0 before it said it started)"
            << 0;
        QTest::newRow("a new program that stops itself")
            << "stops" << "new-version-stopped" << "ms after its start by signal 19" << 0;
        QTest::newRow("a new program that never says it started")
            << "silent" << "new-version-unresponsive" << "(it did not say it started within 300 ms)" << 300;
        QTest::newRow("a new program that says something else")
            << "other words" << "new-version-unresponsive" << "(it wrote something other than its start message)"
            << 0;
        QTest::newRow("a new program that closes its channel")
            << "closes" << "new-version-unresponsive" << "(it closed its start channel without saying it started)"
            << 0;
    }
    void helperChecksInstallsReportsAndStarts()
    {
        QFETCH(QString, fault);
        QFETCH(QString, code);
        QFETCH(QString, reason);
        QFETCH(int, stayUpMs);
        QTemporaryDir root;
        const QString program = root.filePath("VeskPro");
        QVERIFY(QDir().mkpath(program + "/resources"));
        QCOMPARE(chmod(QFile::encodeName(program).constData(), 0755), 0);
        // The old version notes whether it got a start channel.
        const QByteArray oldProgram =
            StandInProgram("old", "echo \"${VESKPRO_UPDATE_STARTED_FD-none}\" > ../old-channel.txt\n");
        WriteText(program + "/VeskPro", oldProgram, QFile::ExeOwner);
        SigningKey key;
        SigningKey other;
        if (fault != "no key")
            WriteText(program + "/resources/update-signing.pub", key.PublicPem());
        // A new version that goes on running leaves its process number; it must not outlive a
        // failed start.
        const QByteArray notePid = "echo $$ > ../new.pid\n";
        QList<Member> members = {{"README", "new", {}, {}, false}};
        if (fault == "program folder")
            members << Member{"VeskPro", {}, {}, {}, true};
        else if (fault == "not executable")
            members << Member{"VeskPro", StandInProgram("new"), {}, {}, false, false};
        else if (fault == "does not start")
            members << Member{"VeskPro", "no program at all\n", {}, {}, false, true};
        else if (fault == "ends 127")
            members << Member{"VeskPro", StandInProgram("new", "exit 127\n"), {}, {}, false, true};
        else if (fault == "crashes")
            members << Member{"VeskPro", StandInProgram("new", "ulimit -c 0\nkill -SEGV $$\n"), {}, {}, false, true};
        else if (fault == "ends 0")
            members << Member{"VeskPro", StandInProgram("new", "exit 0\n"), {}, {}, false, true};
        else if (fault == "stops")
            members << Member{"VeskPro", StandInProgram("new", notePid + "kill -STOP $$\n"), {}, {}, false, true};
        else if (fault == "silent")
            members << Member{"VeskPro", StandInProgram("new", notePid + "exec sleep 600\n"), {}, {}, false, true};
        else if (fault == "other words")
            members << Member{"VeskPro",
                              StandInProgram("new", notePid + "printf 'starting\\n' >&3\nexec sleep 600\n"),
                              {}, {}, false, true};
        else if (fault == "closes")
            members << Member{"VeskPro", StandInProgram("new", notePid + "exec 3>&-\nexec sleep 600\n"), {}, {},
                              false, true};
        else if (fault == "slow")
            members << Member{"VeskPro", StandInProgram("new", "sleep 20\n" + kSayStarted), {}, {}, false, true, 0777};
        else if (fault == "pieces")
            members << Member{"VeskPro", StandInProgram("new", "printf sta >&3\nread line < ../gate\nprintf 'rted\\n' >&3\n"),
                              {}, {}, false, true, 0777};
        else if (fault != "no program")
            members << Member{"VeskPro", StandInProgram("new", kSayStarted), {}, {}, false, true, 0777};
        if (fault == "bad new key")
            members << Member{"resources/update-signing.pub", "-----BEGIN PUBLIC KEY-----\nbm8=\n", {}, {}, false};
        else if (fault != "no new key")
            members << Member{"resources/update-signing.pub", key.PublicPem(), {}, {}, false, false, 0666};
        if (fault == "links")
            members << Member{"a", {}, ".", {}, false} << Member{"b", {}, "a/README", {}, false};
        const QString package = root.filePath("update.tar.gz");
        QVERIFY(WritePackage(package, members));
        QFile::setPermissions(package, QFile::ReadOwner | QFile::WriteOwner);
        QByteArray sha = Sha256Hex(package);
        QByteArray signature = (fault == "key" ? other : key).Sign("2.0.0\n" + sha);
        if (fault == "signature")
            signature = key.Sign("2.0.1\n" + sha);
        if (fault == "sha256")
            sha = QCryptographicHash::hash("another package", QCryptographicHash::Sha256).toHex();
        const QString report = root.filePath("report.txt");
        // A process that ends by itself stands in for the program.
        QProcess waiter;
        waiter.start(QStringLiteral("sleep"), {QStringLiteral("0.3")});
        QVERIFY(waiter.waitForStarted());
        QStringList arguments = {"--package=" + package, "--folder=" + program,
                                 "--pid=" + QString::number(waiter.processId()), "--version=2.0.0",
                                 "--sha256=" + sha, "--signature=" + signature, "--report=" + report};
        if (stayUpMs > 0)
            arguments << "--stay-up-ms=" + QString::number(stayUpMs);
        // The message in two pieces: the second once the first is sent.
        Gate gate(root.filePath("gate"));
        if (fault == "pieces")
            QVERIFY(gate.Make());
        QProcess helper;
        helper.start(QStringLiteral(UPDATE_HELPER), arguments + QStringList{"--", "VeskPro", "first", "second"});
        QVERIFY(waiter.waitForFinished(10000));
        if (fault == "pieces")
            QTRY_VERIFY_WITH_TIMEOUT(gate.Release(), 30000);
        QVERIFY(helper.waitForFinished(180000));
        const QByteArray err = helper.readAllStandardError();
        QVERIFY2(helper.exitCode() == (reason.isEmpty() ? 0 : 1), err.constData());
        QVERIFY(!QFileInfo::exists(package));
        updater::UpdateReport written;
        QVERIFY(updater::ReadReport(report.toStdString(), &written));
        QCOMPARE(written.installed, reason.isEmpty());
        QCOMPARE(written.version, std::string("2.0.0"));
        QCOMPARE(QString::fromStdString(written.code), code);
        QVERIFY2(QString::fromStdString(written.reason).contains(reason), written.reason.c_str());
        QVERIFY2(reason.isEmpty() || err.contains(reason.toUtf8()), err.constData());
        if (code.startsWith("new-version-"))
            QVERIFY2(QString::fromStdString(written.reason).endsWith("; the previous version was put back"),
                     written.reason.c_str());
        // A new version that did not start does not outlive the helper.
        if (QFileInfo::exists(root.filePath("new.pid")))
            QVERIFY(!ProcessRuns(Read(root.filePath("new.pid")).trimmed().toLongLong()));
        // The program started from its folder with its arguments: the new one, or the old one.
        QTRY_COMPARE_WITH_TIMEOUT(Read(root.filePath("started.txt")),
                                  QByteArray(reason.isEmpty() ? "new" : "old") + " first second\n", 30000);
        if (reason.isEmpty()) {
            QCOMPARE(Read(program + "/README"), QByteArray("new"));
            QCOMPARE(Read(program + "/resources/update-signing.pub"), key.PublicPem());
            QStringList left = {"VeskPro", "VeskPro.previous", "report.txt", "started.txt"};
            if (fault == "pieces")
                left.insert(2, "gate");
            QCOMPARE(Entries(root.path()), left);
            // Packaged 0777 and 0666: nobody but the owner may change them.
            QCOMPARE(Mode(program + "/VeskPro"), 0755);
            QCOMPARE(Mode(program + "/resources/update-signing.pub"), 0644);
            QVERIFY2(err.contains("version 2.0.0 started"), err.constData());
        } else {
            // The old version, without a start channel.
            QTRY_COMPARE_WITH_TIMEOUT(Read(root.filePath("old-channel.txt")), QByteArray("none\n"), 30000);
            QStringList left = {"VeskPro", "old-channel.txt", "report.txt", "started.txt"};
            if (QFileInfo::exists(root.filePath("new.pid")))
                left << "new.pid";
            left.sort();
            QCOMPARE(Entries(root.path()), left);
            QCOMPARE(Entries(program), (QStringList{"VeskPro", "resources"}));
            QCOMPARE(Read(program + "/VeskPro"), oldProgram);
            if (fault != "no key")
                QCOMPARE(Read(program + "/resources/update-signing.pub"), key.PublicPem());
        }
    }

    // Once the new version has said it started, the helper leaves it running on its own at once
    // (it does not wait out the stay-up time, the longest there is here) and keeps it installed,
    // whatever the new version does later.
    void aNewVersionThatSaysItStartedStaysInstalled()
    {
        QTemporaryDir root;
        const QString program = root.filePath("VeskPro");
        QVERIFY(QDir().mkpath(program + "/resources"));
        WriteText(program + "/VeskPro", StandInProgram("old"), QFile::ExeOwner);
        SigningKey key;
        WriteText(program + "/resources/update-signing.pub", key.PublicPem());
        // The new version says it started, waits at the gate, then ends with a failure status.
        Gate gate(root.filePath("gate"));
        QVERIFY(gate.Make());
        const QByteArray newProgram =
            StandInProgram("new", kSayStarted + "read line < ../gate\necho ended > ../ended.txt\nexit 3\n");
        const QString package = root.filePath("update.tar.gz");
        QVERIFY(WritePackage(package, {{"VeskPro", newProgram, {}, {}, false, true},
                                       {"resources/update-signing.pub", key.PublicPem(), {}, {}, false}}));
        const QByteArray sha = Sha256Hex(package);
        const QString report = root.filePath("report.txt");
        // The program the helper waits for has ended already.
        QProcess ended;
        ended.start(QStringLiteral("true"), QStringList());
        QVERIFY(ended.waitForStarted());
        const qint64 pid = ended.processId();
        QVERIFY(ended.waitForFinished(10000));
        QProcess helper;
        helper.start(QStringLiteral(UPDATE_HELPER),
                     {"--package=" + package, "--folder=" + program, "--pid=" + QString::number(pid),
                      "--version=2.0.0", "--sha256=" + sha, "--signature=" + key.Sign("2.0.0\n" + sha),
                      "--report=" + report, "--stay-up-ms=600000", "--", "VeskPro", "first"});
        QVERIFY(helper.waitForFinished(60000));
        QVERIFY2(helper.exitCode() == 0, helper.readAllStandardError().constData());
        // The new version still waits at the gate: the helper did not wait for its end.
        QVERIFY(!QFileInfo::exists(root.filePath("ended.txt")));
        updater::UpdateReport written;
        QVERIFY(updater::ReadReport(report.toStdString(), &written));
        QVERIFY(written.installed);
        QCOMPARE(written.code, std::string());
        QTRY_COMPARE_WITH_TIMEOUT(Read(root.filePath("started.txt")), QByteArray("new first\n"), 30000);
        // Its failure after it said it started changes nothing.
        QTRY_VERIFY_WITH_TIMEOUT(gate.Release(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(Read(root.filePath("ended.txt")), QByteArray("ended\n"), 30000);
        QCOMPARE(Read(program + "/VeskPro"), newProgram);
        QCOMPARE(Entries(root.path()),
                 (QStringList{"VeskPro", "VeskPro.previous", "ended.txt", "gate", "report.txt", "started.txt"}));
        QVERIFY(updater::ReadReport(report.toStdString(), &written));
        QVERIFY(written.installed);
    }

    // The program does not end while the helper waits for it: the helper changes nothing,
    // starts nothing (the program still runs), keeps the package for the next offer, and leaves
    // its report for the program's next start.
    void helperWhoseWaitRunsOutReportsAndKeepsThePackage()
    {
        QTemporaryDir root;
        const QString program = root.filePath("VeskPro");
        QVERIFY(QDir().mkpath(program + "/resources"));
        WriteText(program + "/VeskPro", StandInProgram("old"), QFile::ExeOwner);
        SigningKey key;
        WriteText(program + "/resources/update-signing.pub", key.PublicPem());
        const QString package = root.filePath("update.tar.gz");
        QVERIFY(WritePackage(package, {{"VeskPro", StandInProgram("new"), {}, {}, false, true},
                                       {"resources/update-signing.pub", key.PublicPem(), {}, {}, false}}));
        const QByteArray packageBytes = Read(package);
        const QByteArray sha = Sha256Hex(package);
        const QString report = root.filePath("report.txt");
        // The program that does not end: a process that outlives the helper's wait.
        QProcess running;
        running.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(running.waitForStarted());
        QProcess helper;
        helper.start(QStringLiteral(UPDATE_HELPER),
                     {"--package=" + package, "--folder=" + program, "--pid=" + QString::number(running.processId()),
                      "--version=2.0.0", "--sha256=" + sha, "--signature=" + key.Sign("2.0.0\n" + sha),
                      "--report=" + report, "--wait-ms=300", "--", "VeskPro", "first"});
        QVERIFY(helper.waitForFinished(60000));
        const QByteArray err = helper.readAllStandardError();
        QCOMPARE(running.state(), QProcess::Running);
        running.kill();
        QVERIFY(running.waitForFinished(10000));
        QCOMPARE(helper.exitCode(), 1);
        QVERIFY2(err.contains("is still running; nothing changed"), err.constData());
        updater::UpdateReport written;
        QVERIFY(updater::ReadReport(report.toStdString(), &written));
        QVERIFY(!written.installed);
        QCOMPARE(written.version, std::string("2.0.0"));
        QCOMPARE(written.reason, std::string("the program did not end; nothing changed"));
        QCOMPARE(written.code, std::string("program-still-running"));
        // Nothing changed or started; the package is still there, as it was.
        QCOMPARE(Read(package), packageBytes);
        QCOMPARE(Entries(root.path()), (QStringList{"VeskPro", "report.txt", "update.tar.gz"}));
        QCOMPARE(Entries(program), (QStringList{"VeskPro", "resources"}));
        QCOMPARE(Read(program + "/VeskPro"), StandInProgram("old"));
    }

    void helperRefusesABadCommandLine()
    {
        for (const QStringList& args :
             {QStringList{}, QStringList{"--package=p", "--folder=f", "--pid=0", "--version=1", "--sha256=a",
                                         "--signature=b", "--report=r", "--", "VeskPro"},
              QStringList{"--package=p", "--folder=f", "--pid=5", "--version=1", "--sha256=a", "--signature=b",
                          "--report=r", "--", "bin/VeskPro"},
              QStringList{"--package=p", "--folder=f", "--pid=5", "--version=1", "--sha256=a", "--signature=b",
                          "--report=r"},
              QStringList{"p", "f", "5"},
              QStringList{"--package=p", "--folder=f", "--pid=5", "--version=1", "--sha256=a", "--signature=b",
                          "--report=r", "--wait-ms=0", "--", "VeskPro"},
              QStringList{"--package=p", "--folder=f", "--pid=5", "--version=1", "--sha256=a", "--signature=b",
                          "--report=r", "--wait-ms=1s", "--", "VeskPro"},
              QStringList{"--package=p", "--folder=f", "--pid=5", "--version=1", "--sha256=a", "--signature=b",
                          "--report=r", "--stay-up-ms=0", "--", "VeskPro"}}) {
            QProcess bad;
            bad.start(QStringLiteral(UPDATE_HELPER), args);
            QVERIFY(bad.waitForFinished(10000));
            QCOMPARE(bad.exitCode(), 2);
        }
    }
};

QTEST_GUILESS_MAIN(UpdateHelperTest)
#include "UpdateHelperTest.moc"
