/*
 * Pins down how IniConfig reads, stores and imports ini values, using real files in a temporary
 * folder. Files are written by hand or through the setters, read through the typed getters, and
 * compared as raw bytes where the stored form or an untouched file matters. Objects that write are
 * synced and closed in a block of their own before the file is looked at. The folder is shared by
 * all the tests, so each uses file names of its own.
 */
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "System/IniConfig.h"

namespace {

// A missing file and an empty one both give an empty result, so a test for absence has to use
// QFile::exists.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file is flushed and closed when f goes out of scope, so an IniConfig made after the call
// sees the whole text.
void WriteFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

}  // namespace

class IniConfigTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(m_dir.isValid()); }

    // Values typed by hand into the file, read through every getter.
    void handWrittenValuesReadAsTheirGetterSays_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("asBool");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<qint64>("asInt64");
        QTest::addColumn<QString>("asString");
        QTest::newRow("one") << QByteArray("1") << true << 1 << qint64(1) << "1";
        QTest::newRow("two") << QByteArray("2") << true << 2 << qint64(2) << "2";
        QTest::newRow("zero") << QByteArray("0") << false << 0 << qint64(0) << "0";
        // Reads as false although the integer is not zero: in these rows only integers above zero
        // are true.
        QTest::newRow("minus one") << QByteArray("-1") << false << -1 << qint64(-1) << "-1";
        // The word is no number, so it reads as false and 0. The defaults are not used, because
        // the key is there.
        QTest::newRow("word true") << QByteArray("true") << false << 0 << qint64(0) << "true";
        QTest::newRow("text") << QByteArray("abc") << false << 0 << qint64(0) << "abc";
        // Too large for an int, whose reading falls to 0 and the bool with it; only the 64-bit
        // getter keeps the value.
        QTest::newRow("big") << QByteArray("9000000000") << false << 0 << qint64(9000000000LL) << "9000000000";
        QTest::newRow("list") << QByteArray("a,b") << false << 0 << qint64(0) << "a,b";
        // QSettings splits an unquoted value at its commas and drops the blank after one, so
        // joining the parts gives "a,b,c" and not the text as typed.
        QTest::newRow("spaced list") << QByteArray("a, b,c") << false << 0 << qint64(0) << "a,b,c";
        // QSettings decodes this form to a byte array, for which GetString gives empty text,
        // neither "xyz" nor the default.
        QTest::newRow("byte array") << QByteArray("@ByteArray(xyz)") << false << 0 << qint64(0) << "";
    }
    void handWrittenValuesReadAsTheirGetterSays()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, asBool);
        QFETCH(int, asInt);
        QFETCH(qint64, asInt64);
        QFETCH(QString, asString);
        // A file of its own for each row: Qt's settings cache takes a file rewritten within the
        // same clock tick with the same size for the one it already read.
        const QString path = m_dir.filePath(QStringLiteral("hand-%1.ini").arg(QTest::currentDataTag()));
        WriteFile(path, "[G]\nK=" + stored + "\n");
        IniConfig ini(path);
        // The defaults 77 and "default" are in no row, and true differs from each false row, so a
        // getter that wrongly fell back on its default would fail.
        QCOMPARE(ini.GetBool("G", "K", true), asBool);
        QCOMPARE(ini.GetInt("G", "K", 77), asInt);
        QCOMPARE(ini.GetInt64("G", "K", 77), asInt64);
        QCOMPARE(ini.GetString("G", "K", "default"), asString);
    }

    void missingKeysGiveDefaultsAndLeaveTheFileAlone()
    {
        const QString path = m_dir.filePath("missing.ini");
        WriteFile(path, "[G]\nOther=1\n");
        const QByteArray before = ReadFile(path);
        {
            IniConfig ini(path);
            QCOMPARE(ini.GetInt("G", "K", 42), 42);
            // This default does not fit an int, so it also shows that the value is passed through
            // in full width.
            QCOMPARE(ini.GetInt64("G", "K", 9000000000LL), 9000000000LL);
            QCOMPARE(ini.GetString("G", "K", "dflt"), QString("dflt"));
            QCOMPARE(ini.GetBool("G", "K", true), true);
            QCOMPARE(ini.GetBool("G", "K", false), false);
            ini.Sync();
        }
        QCOMPARE(ReadFile(path), before);

        IniConfig absent(m_dir.filePath("absent.ini"));
        QCOMPARE(absent.GetInt("G", "K", 5), 5);
        // A sync with nothing set must not leave an empty file behind.
        absent.Sync();
        QVERIFY(!QFile::exists(m_dir.filePath("absent.ini")));
    }

    void writtenValuesReadBackAtOnceAndInTheirStoredForm()
    {
        const QString path = m_dir.filePath("written.ini");
        {
            IniConfig ini(path);
            ini.SetBool("Function", "On", true);
            ini.SetBool("Function", "Off", false);
            ini.SetInt("Function", "RealPlaySplit", 9);
            ini.SetInt64("Function", "Big", 9000000000LL);
            // The comma matters as much as the letters: stored bare, it would make the text read
            // back as a list.
            ini.SetString("Function", "Text", QStringLiteral("Grüße, 世界"));
            ini.SetStringList("LoginConfig", "AccountList", {"a", "b"});
            // Before any sync, the same object reads what was set.
            QCOMPARE(ini.GetBool("Function", "On", false), true);
            QCOMPARE(ini.GetInt("Function", "RealPlaySplit", 0), 9);
            QCOMPARE(ini.GetInt64("Function", "Big", 0), 9000000000LL);
            QCOMPARE(ini.GetString("LoginConfig", "AccountList", QString()), QString("a,b"));
            ini.Sync();
        }
        const QByteArray text = ReadFile(path);
        // Bools are stored as digits because the word "true" would read back as false, as the
        // hand-written rows show.
        QVERIFY2(text.contains("On=1"), text.constData());
        QVERIFY2(text.contains("Off=0"), text.constData());
        QVERIFY(!text.contains("true"));

        IniConfig again(path);
        QCOMPARE(again.GetString("Function", "Text", QString()), QStringLiteral("Grüße, 世界"));
        QCOMPARE(again.GetString("LoginConfig", "AccountList", QString()), QString("a,b"));
        QCOMPARE(again.GetInt64("Function", "Big", 0), 9000000000LL);
        // The default is the opposite of the stored value, so false can only come from the file.
        QCOMPARE(again.GetBool("Function", "Off", true), false);
    }

    void importTakesTheOtherFilesValuesWithoutWritingIt()
    {
        const QString source = m_dir.filePath("source.ini");
        WriteFile(source, "[Function]\nRealPlaySplit=16\n[Domain]\nServerAddress=a.example\n");
        const QByteArray before = ReadFile(source);
        const QString target = m_dir.filePath("target.ini");
        {
            IniConfig ini(target);
            ini.ImportFrom(source);
            // The default is 4, so 16 shows that the import can be read before any sync.
            QCOMPARE(ini.GetInt("Function", "RealPlaySplit", 4), 16);
            ini.SetInt("Function", "RealPlaySplit", 25);
            ini.Sync();
        }
        QCOMPARE(ReadFile(source), before);
        IniConfig written(target);
        QCOMPARE(written.GetInt("Function", "RealPlaySplit", 4), 25);
        // Never set through this object, so it reached the target only by the import; the split
        // above shows that a later set wins over an imported value.
        QCOMPARE(written.GetString("Domain", "ServerAddress", QString()), QString("a.example"));
    }

private:
    // Deletes the folder and the files in it when the test object is destroyed.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(IniConfigTest)
#include "IniConfigTest.moc"
