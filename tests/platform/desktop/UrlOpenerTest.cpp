// UrlOpener: which addresses and folders may leave the program, checked through the double
// (the checks are the real ones; only the hand-over to the desktop is recorded).
#include "UrlOpenerDouble.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Runs the address and folder checks against a fresh double in each test run, then compares the
// returned answers with the list of URLs that reached the hand-over. A target refused by the
// checks leaves that list unchanged, while one refused by the desktop still appears in it.
class UrlOpenerTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with webAddresses() by the _data suffix and runs that test once per
    // row.
    void webAddresses_data();
    void webAddresses();
    void folders();
    void aRefusingDesktopIsReported();
};

void UrlOpenerTest::webAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://example.com/help?x=1#top" << true;
    QTest::newRow("http with port") << "http://127.0.0.1:8080/a" << true;
    // QUrl lowercases the scheme while parsing, so this row must pass like plain https.
    QTest::newRow("scheme in capitals") << "HTTPS://Example.com/" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    // Has a host, so a host alone must not be enough: the scheme decides too.
    QTest::newRow("file with host") << "file://localhost/etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
    QTest::newRow("mailto") << "mailto:someone@example.com" << false;
    QTest::newRow("ftp") << "ftp://example.com/file" << false;
    QTest::newRow("custom handler") << "vesk://open" << false;
    // The third slash starts the path, leaving the host empty despite an accepted scheme.
    QTest::newRow("no host") << "https:///path" << false;
    QTest::newRow("relative") << "/static/index.html" << false;
    QTest::newRow("empty") << "" << false;
}

void UrlOpenerTest::webAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, opened);
    desktop::UrlOpenerDouble opener;
    const QUrl url(address);
    QCOMPARE(opener.OpenWebAddress(url), opened);
    QCOMPARE(desktop::UrlOpener::IsWebAddress(url), opened);
    QCOMPARE(opener.Opened().size(), opened ? 1 : 0);
    // first() needs a non-empty list, so refused rows must skip it.
    if (opened)
        QCOMPARE(opener.Opened().first(), url);
}

void UrlOpenerTest::folders()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath("shots");
    QVERIFY(QDir().mkpath(folder));
    const QString file = dir.filePath("note.txt");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const QString link = dir.filePath("link-to-shots");
    QVERIFY(QFile::link(folder, link));

    desktop::UrlOpenerDouble opener;
    QVERIFY(opener.OpenFolder(folder));
    QVERIFY(opener.OpenFolder(link));
    QVERIFY(!opener.OpenFolder(file));
    QVERIFY(!opener.OpenFolder(dir.filePath("missing")));
    QVERIFY(!opener.OpenFolder(QString()));
    // A folder is never taken for a web address, nor a web address for a folder.
    QVERIFY(!opener.OpenWebAddress(QUrl::fromLocalFile(folder)));
    QVERIFY(!opener.OpenFolder(QStringLiteral("https://example.com/")));

    // Resolves symbolic links, including any in the temporary path itself; the folder must still
    // exist, or the result is empty.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // The folder and its link give two equal entries, so repeats are kept; the five refused calls
    // add none.
    QCOMPARE(opener.Opened(), (QList<QUrl>{QUrl::fromLocalFile(canonical), QUrl::fromLocalFile(canonical)}));
}

void UrlOpenerTest::aRefusingDesktopIsReported()
{
    desktop::UrlOpenerDouble opener;
    opener.SetDesktopAnswer(false);
    QVERIFY(!opener.OpenWebAddress(QUrl(QStringLiteral("https://example.com/"))));
    QVERIFY(!opener.OpenFolder(QDir::tempPath()));
    // Both calls returned false yet were recorded, which shows the refusal came from the desktop's
    // answer and not from the checks.
    QCOMPARE(opener.Opened().size(), 2);
}

QTEST_GUILESS_MAIN(UrlOpenerTest)
#include "UrlOpenerTest.moc"
