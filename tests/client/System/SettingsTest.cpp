/*
 * Checks how the program's settings are loaded, repaired, bounded and saved, through the fields of
 * QSystem and the files left on disk. A test that loads settings builds a SettingsSandbox, lays
 * shipped files in the program folder and the person's files in the public folder, and then calls
 * QSystem::Instance() or ReloadSettings(). The singleton, the environment and the current folder
 * belong to the whole process, so the files have to be in place before the load, and a reload
 * stands for the next start of the program. Other tests call the salvage, the login log conversion
 * or the folder lookup directly.
 */
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTest>
#include <QVariant>

#include "Common/QCommon.h"
#include "LogLines.h"
#include "SettingsSandbox.h"
#include "System/IniConfig.h"
#include "System/QSystem.h"
#include "System/SettingsBounds.h"
#include "System/SettingsSalvage.h"
#include "ZRSecurity.h"
#include "vtl/DPrintLog.h"

namespace {

// Gives the SHA-256 of a file as hex text, so that two states of it can be compared. A file that
// can't be opened gives "(missing)", which no hex digest can equal, so a file that vanished
// between two calls shows up as a change.
QByteArray Hash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("(missing)");
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

// Wraps JSON text the way the stored login log is wrapped, as input for
// ConvertLoginLog_RawDataToMap. The length is passed along, so the text is not measured up to a
// zero byte.
QString Base64Of(const QByteArray& text)
{
    return QString::fromStdString(ZRSecurity::Base64Encode(text.constData(), text.size()));
}

}  // namespace

// The slots share no fields: what a test needs it builds in a sandbox of its own, once for each
// data row. Slots that end in _data supply the rows for the slot named without that ending.
class SettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // No settings file is written here, so the values come from the program itself. They matter to
    // other tests too: a rejected RealPlaySplit falls back to the same 4, TourSplitNum to 9,
    // TourIntervalTime to 20 and LogLevel to 5.
    void defaultsWithoutAnyFile()
    {
        SettingsSandbox sandbox;
        QSystem* s = QSystem::Instance();
        QCOMPARE(s->m_strAppPath, sandbox.ProgramDir());
        // Loading the settings makes the program folder the current one.
        // relativeDataFolderStaysWhereTheProgramStarted depends on this side effect.
        QCOMPARE(QDir::currentPath(), sandbox.ProgramDir());
        QCOMPARE(s->Native, true);
        QCOMPARE(s->RealPlaySplit, 4);
        QCOMPARE(s->TourSplitNum, 9);
        QCOMPARE(s->TourIntervalTime, 20);
        QCOMPARE(s->LogLevel, 5);
        QCOMPARE(s->ApiPrefix, QString("https://"));
        QCOMPARE(s->ApiVersion, QString("1.0.0"));
        QCOMPARE(s->Https, true);
        QCOMPARE(s->FromServer, true);
        QCOMPARE(s->MessageVoice, sandbox.ProgramDir() + "/AlarmSounds/1.wav");
        QCOMPARE(s->StyleSheetFile, sandbox.ProgramDir() + "/Skin/theme1/veskPro.qss");  // the shipped one
        QVERIFY(s->AccountList.isEmpty());
        QVERIFY(s->LoginLog.isEmpty());
        QVERIFY(s->m_strVersion.isEmpty());
    }

    // A damaged public file with nothing sound in it is kept aside as it was (never overwritten)
    // and the program starts from the shipped file's values, with one log line naming the damage.
    void damagedFileFallsBackToTheShippedOne_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("damage");
        const QByteArray sound = "[Domain]\nServerAddress=cloud.example\nServerPort=8443\n";
        QTest::newRow("empty") << "Settings.ini" << QByteArray() << "empty";
        QTest::newRow("blank") << "Settings.ini" << QByteArray("\n \n") << "empty";
        // The last line has neither an equals sign nor a line break, which is what tells a cut-off
        // file from one with a stray line. The group line before it holds no setting, so nothing
        // can be kept from the file.
        QTest::newRow("cut off") << "Settings.ini" << QByteArray("[Domain]\nServerAddr") << "cut off";
        QTest::newRow("cut inside a group line") << "Settings.ini" << QByteArray("[Domain]\n[Dom")
                                                 << "cut off";
        // The length is given because the bytes include zeros, and a QByteArray made from the
        // plain literal would end at the first of them.
        QTest::newRow("binary") << "Settings.ini" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\n", 18) << "binary";
        // The byte 0xC0 can't occur in UTF-8 text, so this one value makes the whole file count as
        // binary although its group line is sound.
        QTest::newRow("not UTF-8") << "SystemConfig.ini" << QByteArray("[LoginConfig]\nCurrentAccount=\xC0\xAF\n")
                                   << "binary";
        // 5 << 20 is 5,242,880 bytes in a single value. That is over the file cap, and the one
        // setting in the file is also too long to be kept, so the shipped values are used
        // throughout.
        QTest::newRow("too large") << "SystemConfig.ini"
                                   << QByteArray("[LoginConfig]\nCurrentAccount=") + QByteArray(5 << 20, 'a') + "\n"
                                   << "larger than";
        Q_UNUSED(sound);
    }
    void damagedFileFallsBackToTheShippedOne()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, damage);
        SettingsSandbox sandbox;
        // Both shipped files are written for every row, though only one public file is damaged.
        // The other public file is absent, so its values come from the shipped copy as well, and
        // the same checks hold whichever file the row names.
        sandbox.WriteProgramFile("Settings.ini", "[Domain]\nServerAddress=cloud.example\nServerPort=8443\n");
        sandbox.WriteProgramFile("SystemConfig.ini", "[NormalConfig]\nLogLevel=3\n");
        sandbox.WritePublicFile(file, content);
        LogLines log;
        SettingsSandbox::ReloadSettings();
        QSystem* s = QSystem::Instance();
        QCOMPARE(s->ServerAddress, QStringLiteral("cloud.example"));
        QCOMPARE(s->ServerPort, 8443);
        QCOMPARE(s->LogLevel, 3);
        // The account in the damaged SystemConfig.ini rows must not leak through, neither as bad
        // bytes nor as a shortened text.
        QVERIFY(s->CurrentAccount.isEmpty());
        // The searched text stops after the start of the reason and leaves out the closing
        // bracket, so a reason that goes on, such as "larger than" with a size, still matches.
        QCOMPARE(log.Count(file + " is damaged (" + damage), 1);
        // Kept aside as it was, under a name of its own.
        const QStringList aside = QDir(sandbox.PublicDir()).entryList({file + ".damaged-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile kept(sandbox.PublicDir() + "/" + aside.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
        // The next save writes a sound file from the shipped values; the aside file stays.
        s->SaveSettings(true);
        s->SaveSystemConfig(true);
        // The names are compared, not just their number. A copy replaced by a newer one would keep
        // the count at 1 and still fail here.
        QCOMPARE(QDir(sandbox.PublicDir()).entryList({file + ".damaged-*"}, QDir::Files), aside);
        SettingsSandbox::ReloadSettings();
        QCOMPARE(QSystem::Instance()->ServerAddress, QStringLiteral("cloud.example"));
        QCOMPARE(QDir(sandbox.PublicDir()).entryList({file + ".damaged-*"}, QDir::Files), aside);
    }

    // One flaw costs only its own line: every other setting of the person's file is kept over the
    // shipped one, the file is kept aside as it was, and what is written in its place is read as
    // it is on the next start (no copy set aside again, the same values).
    void flawedFileKeepsEveryOtherSetting_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("damage");
        const QByteArray settings =
            "[Language]\nCurrentLanguage=2\n[Function]\nTourIntervalTime=30\nRealPlaySplit=9\n[Domain]\n"
            "ServerAddress=my.cloud\nServerPort=8443\n";
        const QByteArray system = "[NormalConfig]\nLogLevel=1\n[LoginConfig]\nCurrentAccount=me\nAccountList=me,you\n";
        // The name ApiName arrives without its equals sign, so there is no value to take. The
        // check then expects the shipped ApiName, not an empty one.
        QTest::newRow("a last line cut off before its value") << "Settings.ini" << settings + "ApiName" << "cut off";
        // A flawed group line takes its settings along up to the next sound group line: they
        // never land in the group above it (here [Domain], where the later value would win).
        const QByteArray otherGroup = "ServerPort=1\nApiName=other.api\n[Function]\nTourIntervalTime=30\n";
        QTest::newRow("a bad byte in a group line")
            << "Settings.ini" << settings + "[Domain_en\xC0]\n" + otherGroup << "binary";
        QTest::newRow("a group line not closed")
            << "Settings.ini" << settings + "[Domain_en\n" + otherGroup << "line 9 is neither a group nor a setting";
        QTest::newRow("a control character in a group line")
            << "Settings.ini" << settings + "[Domain\x01_en]\n" + otherGroup << "line 9 holds a control character";
        // The literal is split in two because a hex escape takes as many hex digits as follow it:
        // written in one piece, the "a" of "ain" would become part of the escape. The two lines
        // behind the bad group line have no sound group above them and are dropped with it.
        QTest::newRow("a bad group line before any other")
            << "Settings.ini" << "[Dom\xC0" "ain]\n" + otherGroup + settings << "binary";
        // The line ends are replaced before the byte-order mark is put in front. This row joins
        // three things a reader has to get past at once: the mark, the CRLF ends and the bad group
        // line.
        QTest::newRow("a bad group line, CRLF and a byte-order mark")
            << "Settings.ini"
            << QByteArray("\xEF\xBB\xBF") +
                   QByteArray(settings + "[Domain_en\xC0]\n" + otherGroup).replace("\n", "\r\n")
            << "binary";
        QTest::newRow("a stray line") << "Settings.ini"
                                      << QByteArray("[Language]\nthis is no setting\n") + settings << "line 2";
        QTest::newRow("a Latin-1 byte") << "Settings.ini"
                                        << settings + "[Function]\nCurCopId=caf\xE9\n" << "binary";
        // The length 24 is 11 bytes for the group line and 13 for the setting with its zero byte
        // and line break. Without it the array would end at the zero and the file would just look
        // shorter.
        QTest::newRow("a NUL byte") << "Settings.ini" << QByteArray("[Function]\nCurCopId=a\0b\n", 24) + settings
                                    << "binary";
        QTest::newRow("a control character")
            << "Settings.ini" << settings + "[Function]\nCurCopId=a\x01" "b\n" << "line 10 holds a control character";
        // A carriage return counts as part of a line end when a line feed follows it. Alone inside
        // a value it is treated as a control character.
        QTest::newRow("a lone carriage return")
            << "Settings.ini" << settings + "[Function]\nCurCopId=a\rb\n" << "line 10 holds a control character";
        QTest::newRow("stray line in the sign-in")
            << "SystemConfig.ini" << system + "garbage\n" << "line 6";
        QTest::newRow("sign-in cut off before its value") << "SystemConfig.ini" << system + "AutoLogin" << "cut off";
        // If just the bad group line were dropped, AutoLogin=1 and the other password would land
        // in the sound [LoginConfig] above and sign the person in with values from an unknown
        // group. The check expects AutoLogin off and no password.
        QTest::newRow("a bad group line in the sign-in")
            << "SystemConfig.ini" << system + "[LoginConf\xC0ig]\nAutoLogin=1\nCurrentPassword=other\n" << "binary";
        // The flawed password stands in the first of two [LoginConfig] groups. The account and the
        // list come from the second one, so losing the password must not cost the rest of the
        // group.
        QTest::newRow("a bad byte in the sign-in")
            << "SystemConfig.ini" << QByteArray("[LoginConfig]\nCurrentPassword=\xC0\xAF\n") + system << "binary";
    }
    void flawedFileKeepsEveryOtherSetting()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, damage);
        SettingsSandbox sandbox;
        // Address and port differ from the person's values, so a wrong fall back to the shipped
        // file shows at once. CurCopId and ApiName are set here because the person's file holds
        // them in flawed or dropped lines, or not at all.
        sandbox.WriteProgramFile("Settings.ini", "[Domain]\nServerAddress=shipped.example\nServerPort=443\n"
                                                 "ApiName=shipped.api\n[Function]\nCurCopId=shipped-corp\n");
        // AskExitChoice is 0 here while the program's own default is 1. The check can therefore
        // tell a value filled in from the shipped file from one that was simply never set.
        sandbox.WriteProgramFile("SystemConfig.ini", "[NormalConfig]\nLogLevel=3\nAskExitChoice=0\n");
        sandbox.WritePublicFile(file, content);
        LogLines log;
        SettingsSandbox::ReloadSettings();
        // Holds the expected values in one place, because they must be the same after the salvage,
        // after the program's own saves and after each reload. A failed comparison returns from
        // this lambda alone; Qt Test still marks the row as failed and the test goes on.
        const auto check = [&](QSystem* s) {
            if (file == QLatin1String("Settings.ini")) {
                QCOMPARE(s->CurrentLanguage, 2);
                QCOMPARE(s->TourIntervalTime, 30);
                QCOMPARE(s->RealPlaySplit, 9);
                QCOMPARE(s->ServerAddress, QStringLiteral("my.cloud"));
                QCOMPARE(s->ServerPort, 8443);
                // The flawed line alone is lost: the shipped value stands in for it.
                QCOMPARE(s->CurCopId, QStringLiteral("shipped-corp"));
                QCOMPARE(s->ApiName, QStringLiteral("shipped.api"));
                // Looks at the file and not at the fields: the settings of the dropped group must
                // be gone from the rewritten file too, or a later start could read them under the
                // wrong group.
                QVERIFY(!sandbox.ReadPublicFile(file).contains("other"));
            } else {
                QCOMPARE(s->LogLevel, 1);
                QCOMPARE(s->CurrentAccount, QStringLiteral("me"));
                QCOMPARE(s->AccountList, QStringList({"me", "you"}));
                QVERIFY(!s->AutoLogin);
                QVERIFY(s->CurrentPassword.isEmpty());
                QVERIFY(!s->AskExitChoice);  // the shipped file fills in what the person's lacks
            }
        };
        check(QSystem::Instance());
        QCOMPARE(log.Count(file + " is damaged (" + damage), 1);
        const QStringList aside = QDir(sandbox.PublicDir()).entryList({file + ".damaged-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile kept(sandbox.PublicDir() + "/" + aside.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
        // Written at once as a sound file: the next start reads it as it is, also after a save.
        QCOMPARE(SettingsBounds::Damage(sandbox.ReadPublicFile(file)), QString());
        // The first round saves over the file the salvage wrote and the second over the file the
        // program itself wrote. Both have to load to the same values, so a loss that builds up
        // from save to save would show.
        for (int start = 0; start < 2; ++start) {
            QSystem::Instance()->SaveSettings(true);
            QSystem::Instance()->SaveSystemConfig(true);
            SettingsSandbox::ReloadSettings();
            check(QSystem::Instance());
        }
        // Counted without a file name and over the whole test, so a second report for either file,
        // in any of the reloads, would fail here.
        QCOMPARE(log.Count(" is damaged ("), 1);
        QCOMPARE(QDir(sandbox.PublicDir()).entryList({file + ".damaged-*"}, QDir::Files), aside);
    }

    // Files as editors save them: a UTF-8 byte-order mark at the top, CRLF line ends, no line
    // break after the last line. The settings reader takes them whole, and so does the program:
    // nothing is set aside, the file is read as it stands and every setting it holds is kept, on
    // this start and after the program's own saves.
    void filesAsEditorsSaveThemAreReadWhole_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("byteOrderMark");
        QTest::addColumn<bool>("crlf");
        QTest::addColumn<bool>("lastLineBreak");
        // Two files with six forms each give twelve rows. The file name goes into the row name,
        // because Qt Test reports a failure by that name.
        for (const char* file : {"Settings.ini", "SystemConfig.ini"}) {
            // Returns the row by reference, so that the values streamed in behind the call land in
            // the row Qt Test keeps. The return type has to be written out: without it the lambda
            // would try to copy the row, and a QTestData can't be copied.
            const auto row = [file](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(QString("%1, %2").arg(file, name)));
            };
            row("a byte-order mark") << file << true << false << true;
            row("no line break after the last line") << file << false << false << false;
            row("CRLF") << file << false << true << true;
            row("CRLF without a line break after the last line") << file << false << true << false;
            row("a byte-order mark and CRLF") << file << true << true << true;
            row("a byte-order mark, CRLF, no last line break") << file << true << true << false;
        }
    }
    void filesAsEditorsSaveThemAreReadWhole()
    {
        QFETCH(QString, file);
        QFETCH(bool, byteOrderMark);
        QFETCH(bool, crlf);
        QFETCH(bool, lastLineBreak);
        // The program's own groups first, as an editor may leave them: a byte-order mark would
        // sit before the line of the cloud's group.
        QByteArray content = file == QLatin1String("Settings.ini")
                                 ? QByteArray("[Domain]\nServerAddress=my.cloud\nServerPort=8443\nApiName=my.api\n"
                                              "[Language]\nCurrentLanguage=2\n[Function]\nTourIntervalTime=30\n"
                                              "CurCopId=corp-7\n")
                                 : QByteArray("[LoginConfig]\nCurrentAccount=me\nAccountList=me,you\n[NormalConfig]\n"
                                              "AskExitChoice=1\nLogLevel=1\n");
        // The order of these three steps matters. Cutting one byte removes the whole line end
        // while it is still a single line feed; after the CRLF step it would leave a lone carriage
        // return, which counts as a control character. The byte-order mark comes last so that it
        // stays at the very start.
        if (!lastLineBreak)
            content.chop(1);
        if (crlf)
            content.replace("\n", "\r\n");
        if (byteOrderMark)
            content.prepend("\xEF\xBB\xBF");
        SettingsSandbox sandbox;
        // The shipped files disagree with the person's on every value checked below that they
        // hold. If a file were wrongly set aside, the shipped values would appear.
        sandbox.WriteProgramFile("Settings.ini", "[Domain]\nServerAddress=shipped.example\nServerPort=443\n"
                                                 "ApiName=shipped.api\n[Function]\nCurCopId=shipped-corp\n");
        sandbox.WriteProgramFile("SystemConfig.ini", "[NormalConfig]\nLogLevel=3\nAskExitChoice=0\n");
        sandbox.WritePublicFile(file, content);
        // Asks the damage check directly before any loading, so that a failure here points at the
        // check and a later one at the reader or the writer.
        QCOMPARE(SettingsBounds::Damage(content), QString());
        LogLines log;
        SettingsSandbox::ReloadSettings();
        const auto check = [&](QSystem* s) {
            if (file == QLatin1String("Settings.ini")) {
                QCOMPARE(s->ServerAddress, QStringLiteral("my.cloud"));
                QCOMPARE(s->ServerPort, 8443);
                QCOMPARE(s->CurrentLanguage, 2);
                QCOMPARE(s->TourIntervalTime, 30);
                QCOMPARE(s->CurCopId, QStringLiteral("corp-7"));
                QCOMPARE(s->ApiName, QStringLiteral("my.api"));
            } else {
                QCOMPARE(s->CurrentAccount, QStringLiteral("me"));
                QCOMPARE(s->AccountList, QStringList({"me", "you"}));
                QVERIFY(s->AskExitChoice);
                QCOMPARE(s->LogLevel, 1);
            }
        };
        check(QSystem::Instance());
        // Read as it stands: not rewritten, nothing set aside.
        QCOMPARE(sandbox.ReadPublicFile(file), content);
        for (int start = 0; start < 2; ++start) {
            QSystem::Instance()->SaveSettings(true);
            QSystem::Instance()->SaveSystemConfig(true);
            // The sign-in has a save of its own, so all three saves run in each round. Whichever
            // file the row names is then written by the program before it is read again.
            QSystem::Instance()->SaveLoginConfig(true);
            QCOMPARE(SettingsBounds::Damage(sandbox.ReadPublicFile(file)), QString());
            SettingsSandbox::ReloadSettings();
            check(QSystem::Instance());
        }
        QCOMPARE(log.Count(" is damaged ("), 0);
        QCOMPARE(QDir(sandbox.PublicDir()).entryList({file + ".damaged-*"}, QDir::Files), QStringList());
    }

    // What is kept of a damaged file, line by line: each setting stays in the group it was found
    // in or goes with its flawed group line, a byte-order mark is no part of the first line, and
    // a whole last line is kept with or without its line break.
    void salvageKeepsEachSettingInItsGroup_data()
    {
        // The person's file and the shipped one go in, and the merged text comes out. The count
        // says how many lines of the person's file were dropped. The last column says whether the
        // file ended in the middle of a line.
        QTest::addColumn<QByteArray>("person");
        QTest::addColumn<QByteArray>("shipped");
        QTest::addColumn<QByteArray>("kept");
        QTest::addColumn<int>("linesLeftOut");
        QTest::addColumn<bool>("cutOff");
        const QByteArray bom = "\xEF\xBB\xBF";
        // The kept text starts without the byte-order mark. Were the mark taken as part of the
        // first line, [Domain] would be a flawed group line and the address would be lost with it.
        // The one line left out is the stray one.
        QTest::newRow("a byte-order mark")
            << bom + "[Domain]\nServerAddress=my.cloud\nstray\n" << QByteArray()
            << QByteArray("[Domain]\nServerAddress=my.cloud\n") << 1 << false;
        // The mark stands before a setting outside any group. That setting is kept and stays above
        // [Domain], so it isn't pulled into the group that follows.
        QTest::newRow("a byte-order mark before a setting")
            << bom + "ServerAddress=my.cloud\n[Domain]\nServerPort=8443\nstray\n" << QByteArray()
            << QByteArray("ServerAddress=my.cloud\n[Domain]\nServerPort=8443\n") << 1 << false;
        QTest::newRow("a byte-order mark, CRLF")
            << bom + "[Domain]\r\nServerAddress=my.cloud\r\nstray\r\n" << QByteArray()
            << QByteArray("[Domain]\nServerAddress=my.cloud\n") << 1 << false;
        // The mark is skipped in the shipped file as well. Its [Domain] is added behind the
        // person's own groups, and the count of 1 comes from the person's stray line.
        QTest::newRow("a byte-order mark in the shipped file")
            << QByteArray("[Function]\nRealPlaySplit=9\nstray\n") << bom + "[Domain]\nServerPort=443\n"
            << QByteArray("[Function]\nRealPlaySplit=9\n[Domain]\nServerPort=443\n") << 1 << false;
        // In the middle of the file the mark is just bytes in front of a bracket, so [Function] is
        // no sound group line. It goes together with its one setting, which makes two lines left
        // out.
        QTest::newRow("a byte-order mark past the start is a flaw")
            << QByteArray("[Domain]\nServerPort=8443\n") + bom + "[Function]\nRealPlaySplit=9\n" << QByteArray()
            << QByteArray("[Domain]\nServerPort=8443\n") << 2 << false;
        // Three lines go: the bad group line, ServerPort=1 and ApiName=x. Reading picks up again
        // at [Function]. Since nothing was kept for [Domain_en], the shipped group of that name
        // fills in port 443 at the end.
        QTest::newRow("a bad group line between two groups")
            << QByteArray("[Domain]\nServerPort=8443\n[Domain_en\xC0]\nServerPort=1\nApiName=x\n[Function]\n"
                          "RealPlaySplit=9\n")
            << QByteArray("[Domain_en]\nServerPort=443\n")
            << QByteArray("[Domain]\nServerPort=8443\n[Function]\nRealPlaySplit=9\n[Domain_en]\nServerPort=443\n") << 3
            << false;
        // Two lines count as left out, the group line and ServerPort=1. The note and the blank
        // line behind them also vanish but hold no setting, so they are not counted.
        QTest::newRow("a bad group line first")
            << QByteArray("[Dom\xC0]\nServerPort=1\n; note\n\n[Domain]\nServerPort=8443\n") << QByteArray()
            << QByteArray("[Domain]\nServerPort=8443\n") << 2 << false;
        // The length 78 is the sum of the lines, 9 + 16 + 13 + 13 + 11 + 16, with the zero byte
        // inside the third. It has to change with the text, or the last lines would be cut.
        QTest::newRow("a group line with a NUL byte")
            << QByteArray("[Domain]\nServerPort=8443\n[Dom\0ain_en]\nServerPort=1\n[Function]\nRealPlaySplit=9\n", 78)
            << QByteArray() << QByteArray("[Domain]\nServerPort=8443\n[Function]\nRealPlaySplit=9\n") << 2 << false;
        // A space before the bracket does not turn the line into a stray one. It still counts as a
        // group line, so ServerPort=1 goes with it instead of replacing 8443 in [Domain].
        QTest::newRow("a group line not closed")
            << QByteArray("[Domain]\nServerPort=8443\n [Domain_en \nServerPort=1\n[Function]\nRealPlaySplit=9\n")
            << QByteArray() << QByteArray("[Domain]\nServerPort=8443\n[Function]\nRealPlaySplit=9\n") << 2 << false;
        // With its two brackets the line is two bytes over the limit for one line. A line that is
        // skipped for its length still has to be known as a group line, or ServerPort=1 would land
        // in [Domain].
        QTest::newRow("a group line longer than any setting")
            << QByteArray("[Domain]\nServerPort=8443\n[") + QByteArray(SettingsSalvage::kMaxLineBytes, 'g') +
                   "]\nServerPort=1\n[Function]\nRealPlaySplit=9\n"
            << QByteArray() << QByteArray("[Domain]\nServerPort=8443\n[Function]\nRealPlaySplit=9\n") << 2 << false;
        // The last line has no line break but is a whole setting, so it is kept and the file does
        // not count as cut off.
        QTest::newRow("a group line of a bad byte, CRLF, a byte-order mark")
            << bom + "[Domain]\r\nServerPort=8443\r\n[Domain_en\xC0]\r\nServerPort=1\r\n[Function]\r\nRealPlaySplit=9"
            << QByteArray() << QByteArray("[Domain]\nServerPort=8443\n[Function]\nRealPlaySplit=9\n") << 2 << false;
        // Unlike a bad group line, a bad setting does not end its group: ServerAddress behind it
        // is still kept under [Domain]. Here only the one line is counted.
        QTest::newRow("a bad line stays alone")
            << QByteArray("[Domain]\nServerPort=8443\nApiName=caf\xE9\nServerAddress=my.cloud\n") << QByteArray()
            << QByteArray("[Domain]\nServerPort=8443\nServerAddress=my.cloud\n") << 1 << false;
        // An equals sign makes the last line whole even without a line break. The kept text gets
        // the missing break, so that something appended later starts on a line of its own.
        QTest::newRow("a whole last line without a line break")
            << QByteArray("[Domain]\nServerPort=8443\nstray\nServerAddress=my.cloud") << QByteArray()
            << QByteArray("[Domain]\nServerPort=8443\nServerAddress=my.cloud\n") << 1 << false;
        // Without an equals sign the last line can't be told from one that was cut short, so it is
        // left out and also sets the cut-off flag.
        QTest::newRow("a last line that is no setting")
            << QByteArray("[Domain]\nServerPort=8443\nServerAddr") << QByteArray()
            << QByteArray("[Domain]\nServerPort=8443\n") << 1 << true;
        QTest::newRow("a last group line not closed")
            << QByteArray("[Domain]\nServerPort=8443\n[Func") << QByteArray()
            << QByteArray("[Domain]\nServerPort=8443\n") << 1 << true;
        // The line has an equals sign but also a bad byte and no line break. It is dropped, and
        // because it is the unfinished end of the file the flag is set, while the same flaw in the
        // middle of a file leaves it unset.
        QTest::newRow("a last line with a bad byte")
            << QByteArray("[Domain]\nServerPort=8443\nServerAddress=caf\xE9") << QByteArray()
            << QByteArray("[Domain]\nServerPort=8443\n") << 1 << true;
    }
    // Drives the salvage without QSystem and without files on disk. The order is part of its use:
    // Take() reads the person's file first, Fill() then adds what is lacking from the shipped one,
    // and Finish() gives the result. Were the shipped file read first, its values would be the
    // ones already there.
    void salvageKeepsEachSettingInItsGroup()
    {
        QFETCH(QByteArray, person);
        QFETCH(QByteArray, shipped);
        QFETCH(QByteArray, kept);
        QFETCH(int, linesLeftOut);
        QFETCH(bool, cutOff);
        SettingsSalvage salvage(SettingsKeys::File::kSettings);
        QBuffer personFile(&person);
        QVERIFY(personFile.open(QIODevice::ReadOnly));
        salvage.Take(&personFile);
        QBuffer shippedFile(&shipped);
        QVERIFY(shippedFile.open(QIODevice::ReadOnly));
        salvage.Fill(&shippedFile);
        const SettingsSalvage::Result result = salvage.Finish();
        QCOMPARE(result.text, kept);
        QCOMPARE(result.iLinesLeftOut, linesLeftOut);
        QCOMPARE(result.bCutOff, cutOff);
        // No row holds a page value, so this count has to stay at 0 while other lines are left
        // out. It keeps the two counts apart.
        QCOMPARE(result.iPageValuesLeftOut, 0);
    }

    // What the salvage writes is measured as the writer writes it back: whatever the damaged file
    // held, the file written is under its cap and sound on the next start, after the program's
    // own saves too, and the person's own settings are the ones kept when the bounds force a
    // choice. A file just inside the bounds is sound and kept whole.
    void salvagedFileStaysWithinItsCap_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("damaged");
        const QByteArray settings = "[Language]\nCurrentLanguage=2\n[Domain]\nServerAddress=my.cloud\n";
        const QByteArray system = "[NormalConfig]\nLogLevel=1\n[LoginConfig]\nCurrentAccount=me\n";
        // Builds a group the program does not know, with keys k0, k1 and so on. With values of
        // 60,000 bytes, 80 keys make about 4.8 MB and 40 make about 2.4 MB.
        const auto group = [](const QByteArray& value, int count) {
            QByteArray text = "[Junk]\n";
            for (int i = 0; i < count; ++i)
                text += "k" + QByteArray::number(i) + "=" + value + "\n";
            return text;
        };
        // The person's settings come before the large group here and behind it in the next rows.
        // They have to survive in either place, so the room can't simply go to whatever is read
        // first.
        QTest::newRow("control characters in values")
            << "Settings.ini" << settings + group(QByteArray(60000, '\x01'), 80) << true;
        // In the file each repeat is the three bytes of an escape, a backslash, an x and a 1.
        // 20,000 repeats make a value of 60,000 bytes that reads as far fewer characters.
        QTest::newRow("escaped control characters")
            << "Settings.ini" << group(QByteArray("\\x1").repeated(20000), 80) + settings << true;
        QTest::newRow("lists of empty elements")
            << "Settings.ini" << group(QByteArray(60000, ','), 80) + settings << true;
        QTest::newRow("a large group before the program's own")
            << "SystemConfig.ini" << group(QByteArray(60000, 'j'), 80) + system << true;
        // About 1.8 MB on disk, less than the sound file of the last row with its 2.4 MB, yet this
        // one is damaged. What counts is the size after writing back, and lists of empty elements
        // grow when written.
        QTest::newRow("lists just inside the cap, written twice as large")
            << "SystemConfig.ini" << group(QByteArray(60000, ','), 30) + system << true;
        QTest::newRow("other settings just inside the bounds")
            << "Settings.ini" << group(QByteArray(60000, 'j'), 40) + settings << false;
    }
    void salvagedFileStaysWithinItsCap()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(bool, damaged);
        SettingsSandbox sandbox;
        sandbox.WriteProgramFile("Settings.ini", "[Domain]\nServerAddress=shipped.example\n");
        sandbox.WriteProgramFile("SystemConfig.ini", "[NormalConfig]\nLogLevel=3\n");
        sandbox.WritePublicFile(file, content);
        LogLines log;
        SettingsSandbox::ReloadSettings();
        QVERIFY(QSystem::Instance());
        QCOMPARE(log.Count(file + " is damaged ("), damaged ? 1 : 0);
        const QStringList aside = QDir(sandbox.PublicDir()).entryList({file + ".damaged-*"}, QDir::Files);
        QCOMPARE(aside.size(), damaged ? 1 : 0);
        for (int start = 0; start < 2; ++start) {
            QSystem* s = QSystem::Instance();
            if (file == QLatin1String("Settings.ini")) {
                QCOMPARE(s->ServerAddress, QStringLiteral("my.cloud"));
                QCOMPARE(s->CurrentLanguage, 2);
                // Every page value the bounds take still fits in.
                int stored = 0;
                // Fills the room for page values with control characters, which take more bytes in
                // the file than in memory. This is meant to press the file against its cap while
                // the junk group is still in it. The loop ends at the first refusal or at the
                // bound on keys, whichever comes first.
                while (stored < SettingsBounds::kMaxWebLastingKeys &&
                       s->SetWebLastingValue(QStringLiteral("p%1").arg(stored), QString(16000, QChar(1))))
                    ++stored;
                s->SaveSettings(true);
            } else {
                QCOMPARE(s->LogLevel, 1);
                QCOMPARE(s->CurrentAccount, QStringLiteral("me"));
                s->SaveSystemConfig(true);
                s->SaveLoginConfig(true);
            }
            const QByteArray written = sandbox.ReadPublicFile(file);
            QVERIFY2(written.size() <= SettingsBounds::kMaxFileBytes, qPrintable(QString::number(written.size())));
            QCOMPARE(SettingsBounds::Damage(written), QString());
            // The sound row has keys k0 to k39. Finding the last one after the save shows that a
            // file inside the bounds isn't trimmed.
            if (!damaged)
                QVERIFY(written.contains("k39="));
            SettingsSandbox::ReloadSettings();
        }
        // The same counts as after the first load: neither of the two reloads after a save may
        // find new damage or set another copy aside.
        QCOMPARE(log.Count(file + " is damaged ("), damaged ? 1 : 0);
        QCOMPARE(QDir(sandbox.PublicDir()).entryList({file + ".damaged-*"}, QDir::Files), aside);
    }

    // A file damaged on every start leaves only the newest copies aside, each as it was.
    void damagedStartsKeepTheNewestTwoCopies_data()
    {
        QTest::addColumn<int>("starts");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
        QTest::newRow("five") << 5;
    }
    void damagedStartsKeepTheNewestTwoCopies()
    {
        QFETCH(int, starts);
        SettingsSandbox sandbox;
        // The start number goes into the stray line, so each damaged file has content of its own.
        // Without it the copies would be equal and the test could not tell which ones were kept.
        const auto damagedFile = [](int start) {
            return QByteArray("[Domain]\nServerAddress=my.cloud\nstray line of start ") + QByteArray::number(start) + "\n";
        };
        // Each round puts a damaged file in place of the one the program has just repaired, so
        // every reload has something to set aside.
        for (int start = 0; start < starts; ++start) {
            sandbox.WritePublicFile("Settings.ini", damagedFile(start));
            SettingsSandbox::ReloadSettings();
            QCOMPARE(QSystem::Instance()->ServerAddress, QStringLiteral("my.cloud"));
        }
        const QStringList aside = QDir(sandbox.PublicDir()).entryList({"Settings.ini.damaged-*"}, QDir::Files);
        QCOMPARE(aside.size(), qMin(starts, 2));
        // The copies are compared as a set of contents. Which copy belongs to which start is
        // decided by what it holds, so the test does not depend on how the names sort.
        QSet<QByteArray> kept;
        for (const QString& name : aside) {
            QFile copy(sandbox.PublicDir() + "/" + name);
            QVERIFY(copy.open(QIODevice::ReadOnly));
            kept.insert(copy.readAll());
        }
        QSet<QByteArray> newest;
        // With five starts this begins at 3, so the files of starts 3 and 4 are expected. With a
        // single start, 1 - 2 is below zero and the lower limit of 0 applies.
        for (int start = qMax(0, starts - 2); start < starts; ++start)
            newest.insert(damagedFile(start));
        QCOMPARE(kept, newest);
    }

    // There is no public file, so the shipped one is the last source before the program's own
    // defaults. Its damage is logged under a wording of its own, and the start still succeeds with
    // an empty address and a split of 4.
    void damagedShippedFileGivesTheDefaults()
    {
        SettingsSandbox sandbox;
        sandbox.WriteProgramFile("Settings.ini", QByteArray("\0\0\0\0", 4));
        LogLines log;
        SettingsSandbox::ReloadSettings();
        QSystem* s = QSystem::Instance();
        QVERIFY(s->ServerAddress.isEmpty());
        QCOMPARE(s->RealPlaySplit, 4);
        QCOMPARE(log.Count("the shipped Settings.ini is damaged (binary)"), 1);
    }

    // Every count, size and text read is brought into its range before use.
    void valuesBroughtIntoTheirRange_data()
    {
        // A row sets one value in one file and names the member to look at. The expected value is
        // a QVariant because some members are numbers and others texts.
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("systemConfig");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QVariant>("expected");
        // The largest int is a count no list could be built for. It gives an empty list and not
        // the largest count allowed, so a senseless number isn't taken as a request for many
        // languages.
        QTest::newRow("2147483647 languages") << QByteArray("[Language]\nLanguageCount=2147483647\n") << QByteArray()
                                              << "languages" << QVariant(0);
        QTest::newRow("20000000 languages") << QByteArray("[Language]\nLanguageCount=20000000\n") << QByteArray()
                                            << "languages" << QVariant(0);
        // A count within the range is followed even though the file names no language: the list
        // still has three entries.
        QTest::newRow("3 languages") << QByteArray("[Language]\nLanguageCount=3\n") << QByteArray() << "languages"
                                     << QVariant(3);
        QTest::newRow("split 0") << QByteArray("[Function]\nRealPlaySplit=0\n") << QByteArray() << "RealPlaySplit"
                                 << QVariant(4);
        // Numbers that are no valid split give the default of 4, not the nearest valid one. So 5
        // does not become 4 by rounding: -3 for the cloud split ends at 4 as well, while 16 is
        // kept as it is.
        QTest::newRow("split 5") << QByteArray("[Function]\nRealPlaySplit=5\n") << QByteArray() << "RealPlaySplit"
                                 << QVariant(4);
        QTest::newRow("split 16") << QByteArray("[Function]\nRealPlaySplit=16\n") << QByteArray() << "RealPlaySplit"
                                  << QVariant(16);
        QTest::newRow("cloud split -3") << QByteArray("[Function]\nCloudRecSplit=-3\n") << QByteArray()
                                        << "CloudRecSplit" << QVariant(4);
        QTest::newRow("tour split 0") << QByteArray("[Function]\nTourSplitNum=0\n") << QByteArray() << "TourSplitNum"
                                      << QVariant(9);
        QTest::newRow("tour interval 0") << QByteArray("[Function]\nTourIntervalTime=0\n") << QByteArray()
                                         << "TourIntervalTime" << QVariant(20);
        QTest::newRow("record time -1") << QByteArray("[Function]\nMaxRecordTime=-1\n") << QByteArray()
                                        << "MaxRecordTime" << QVariant(0);
        // 70000 is above 65535, the highest port there is. The result is 0, not the low 16 bits of
        // the number, which would be the real port 4464.
        QTest::newRow("port 70000") << QByteArray("[Domain]\nServerPort=70000\n") << QByteArray() << "ServerPort"
                                    << QVariant(0);
        QTest::newRow("log level 99") << QByteArray() << QByteArray("[NormalConfig]\nLogLevel=99\n") << "LogLevel"
                                      << QVariant(5);
        // A text that is too long is dropped as a whole. A shortened account or address would look
        // real and belong to someone or something else.
        QTest::newRow("huge account") << QByteArray()
                                      << QByteArray("[LoginConfig]\nCurrentAccount=") + QByteArray(300000, 'a') + "\n"
                                      << "CurrentAccount" << QVariant(QString());
        QTest::newRow("huge address") << QByteArray("[Domain]\nServerAddress=") + QByteArray(100000, 'h') + "\n"
                                      << QByteArray() << "ServerAddress" << QVariant(QString());
        // Writes the names u0 to u999 as one quoted list. A list that is too long is cut to 64
        // accounts and not dropped, unlike the long texts above.
        QByteArray accounts = "[LoginConfig]\nAccountList=\"";
        for (int i = 0; i < 1000; ++i)
            accounts += "u" + QByteArray::number(i) + ",";
        accounts += "\"\n";
        QTest::newRow("1000 accounts") << QByteArray() << accounts << "accounts" << QVariant(64);
    }
    void valuesBroughtIntoTheirRange()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, systemConfig);
        QFETCH(QString, member);
        QFETCH(QVariant, expected);
        SettingsSandbox sandbox;
        if (!settings.isEmpty())
            sandbox.WritePublicFile("Settings.ini", settings);
        if (!systemConfig.isEmpty())
            sandbox.WritePublicFile("SystemConfig.ini", systemConfig);
        SettingsSandbox::ReloadSettings();
        QSystem* s = QSystem::Instance();
        // Collects every member the rows may ask for under the name they use. A new row for
        // another member needs an entry here, and the check for the name below turns a misspelt
        // one into a clear failure.
        const QMap<QString, QVariant> got{{"languages", s->m_languageNames.size()},
                                          {"RealPlaySplit", s->RealPlaySplit},
                                          {"CloudRecSplit", s->CloudRecSplit},
                                          {"TourSplitNum", s->TourSplitNum},
                                          {"TourIntervalTime", s->TourIntervalTime},
                                          {"MaxRecordTime", s->MaxRecordTime},
                                          {"ServerPort", s->ServerPort},
                                          {"LogLevel", s->LogLevel},
                                          {"CurrentAccount", s->CurrentAccount},
                                          {"ServerAddress", s->ServerAddress},
                                          {"accounts", s->AccountList.size()}};
        QVERIFY(got.contains(member));
        QCOMPARE(got.value(member), expected);
    }

    // The current language and the list of names are read independently. LanguageCount=1 limits
    // the list to English, while CurrentLanguage=2 still reads the settings numbered 2, from
    // LanguageCode2 to StyleSheetFile2.
    void currentLanguageAndListAreReadByNumber()
    {
        SettingsSandbox sandbox;
        sandbox.WritePublicFile("Settings.ini",
                                "[Language]\nLanguageCount=1\nCurrentLanguage=2\n"
                                "LanguageCode1=en\nLanguageName1=English\n"
                                "LanguageCode2=zh_CN\nLanguageName2=Chinese\nAppLanFile2=app_zh\n"
                                "GuiLanFile2=gui_zh\nQtLanFile2=qt_zh\nStyleSheetFile2=zh.qss\n");
        QSystem* s = QSystem::Instance();
        QCOMPARE(s->LanguageCode, QString("zh_CN"));
        QCOMPARE(s->LanguageName, QString("Chinese"));
        QCOMPARE(s->AppLanFile, QString("app_zh"));
        QCOMPARE(s->GuiLanFile, QString("gui_zh"));
        QCOMPARE(s->QtLanFile, QString("qt_zh"));
        QCOMPARE(s->StyleSheetFile, sandbox.ProgramDir() + "/Skin/theme1/zh.qss");
        QCOMPARE(s->m_languageNames, QStringList{"English"});
    }

    // A file setting holds a plain name of the program's folder; a path, "..", or nothing at all
    // names the shipped file of the language instead.
    void fileSettingsAreNamesOfTheProgramsFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kept");
        QTest::newRow("plain name") << "mine" << true;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("up and out") << "../../../tmp/fifo" << false;
        QTest::newRow("absolute") << "/dev/zero" << false;
        QTest::newRow("backslash") << "..\\x" << false;
        QTest::newRow("empty") << "" << false;
    }
    void fileSettingsAreNamesOfTheProgramsFolder()
    {
        QFETCH(QString, name);
        QFETCH(bool, kept);
        SettingsSandbox sandbox;
        // One call of arg() replaces every %1, so the same name goes into all four file settings.
        // The language code zh_CN is set because the shipped names that replace a refused one are
        // built from it.
        sandbox.WritePublicFile("Settings.ini",
                                QString("[Language]\nLanguageCount=1\nCurrentLanguage=1\nLanguageCode1=zh_CN\n"
                                        "AppLanFile1=%1\nGuiLanFile1=%1\nQtLanFile1=%1\nStyleSheetFile1=%1\n")
                                    .arg(name)
                                    .toUtf8());
        QSystem* s = QSystem::Instance();
        QCOMPARE(s->AppLanFile, kept ? name : QString("veskPro_zh_CN"));
        QCOMPARE(s->GuiLanFile, kept ? name : QString("KTGui_zh_CN"));
        QCOMPARE(s->QtLanFile, kept ? name : QString("qtbase_zh_CN"));
        // The style sheet is given with its folder in front, whether the name was kept or
        // replaced. A refused name such as ".." must therefore not show up anywhere in the path.
        QCOMPARE(s->StyleSheetFile, sandbox.ProgramDir() + "/Skin/theme1/" + (kept ? name : QString("veskPro.qss")));
    }

    void editionPicksServerGroupAndVersion_data()
    {
        QTest::addColumn<bool>("native");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("p2p");
        QTest::addColumn<int>("p2pPort");
        QTest::addColumn<QString>("apiVersion");
        QTest::addColumn<QString>("version");
        QTest::newRow("domestic") << true << "cn.example" << "relay.cn" << 7000 << "1.0.0" << "3.1.0";
        QTest::newRow("international") << false << "en.example" << "relay.en" << 7100 << "2.1.0" << "3.1.0-en";
    }
    // The file holds the groups of both editions at once, and Native decides which one is read.
    // ApiVersion stands in neither file, so its two values come from the program and change with
    // the edition.
    void editionPicksServerGroupAndVersion()
    {
        QFETCH(bool, native);
        QFETCH(QString, server);
        QFETCH(QString, p2p);
        QFETCH(int, p2pPort);
        QFETCH(QString, apiVersion);
        QFETCH(QString, version);
        SettingsSandbox sandbox;
        // P2PSvr=wrong is a decoy in [Domain_en]. The international edition has to read P2PSvr_en,
        // so reading the right group with the key of the other edition would give "wrong".
        sandbox.WritePublicFile("Settings.ini",
                                QByteArray("[Native]\nNative=") + (native ? "1" : "0") +
                                    "\n[Domain]\nServerAddress=cn.example\nP2PSvr=relay.cn\nP2PPort=7000\n"
                                    "[Domain_en]\nServerAddress=en.example\nP2PSvr_en=relay.en\nP2PPort_en=7100\n"
                                    "P2PSvr=wrong\nrealm_name=realm\n");
        sandbox.WriteProgramFile("Version.ini", "[Version]\nVersion=3.1.0\n[Version_en]\nVersion_en=3.1.0-en\n");
        QSystem* s = QSystem::Instance();
        QCOMPARE(s->Native, native);
        QCOMPARE(s->ServerAddress, server);
        QCOMPARE(s->P2PSvr, p2p);
        QCOMPARE(s->P2PPort, p2pPort);
        QCOMPARE(s->ApiVersion, apiVersion);
        QCOMPARE(s->m_strVersion, version);
        // realm_name is set just in [Domain_en]. In the domestic edition it has to stay empty
        // although the file holds a value.
        QCOMPARE(s->realm_name, native ? QString() : QString("realm"));
    }

    void numbersReadAsFlags_data()
    {
        QTest::addColumn<QByteArray>("https");
        QTest::addColumn<QByteArray>("fromServer");
        QTest::addColumn<bool>("httpsFlag");
        QTest::addColumn<bool>("fromServerFlag");
        QTest::newRow("two") << QByteArray("2") << QByteArray("2") << true << true;
        QTest::newRow("zero") << QByteArray("0") << QByteArray("0") << false << false;
        // This row tells the two flags apart. Any of the tested numbers except 0 turns Https on,
        // but -1 leaves FromServer off, so one rule can't serve both.
        QTest::newRow("minus one") << QByteArray("-1") << QByteArray("-1") << true << false;
    }
    void numbersReadAsFlags()
    {
        QFETCH(QByteArray, https);
        QFETCH(QByteArray, fromServer);
        QFETCH(bool, httpsFlag);
        QFETCH(bool, fromServerFlag);
        SettingsSandbox sandbox;
        sandbox.WritePublicFile("Settings.ini", "[Domain]\nHttps=" + https + "\nFromServer=" + fromServer + "\n");
        QCOMPARE(QSystem::Instance()->Https, httpsFlag);
        QCOMPARE(QSystem::Instance()->FromServer, fromServerFlag);
    }

    // The quotes make the list one text with commas in it. Its empty middle element is an entry
    // like the others: dropping it would give two accounts instead of three.
    void accountListKeepsEmptyAccounts()
    {
        SettingsSandbox sandbox;
        sandbox.WritePublicFile("SystemConfig.ini", "[LoginConfig]\nAccountList=\"a,,b\"\n");
        // The outer brackets are needed because the preprocessor splits macro arguments at commas
        // and does not treat braces as grouping.
        QCOMPARE(QSystem::Instance()->AccountList, (QStringList{"a", "", "b"}));
    }

    void serverKeysAreWrittenOnlyInTestBuilds_data()
    {
        QTest::addColumn<bool>("testVersion");
        QTest::newRow("release") << false;
        QTest::newRow("test build") << true;
    }
    // Two settings are changed before the same save. RealPlaySplit has to come back as 9 in both
    // builds, which proves that the save took place, while the new address comes back just in a
    // test build.
    void serverKeysAreWrittenOnlyInTestBuilds()
    {
        QFETCH(bool, testVersion);
        SettingsSandbox sandbox;
        sandbox.WritePublicFile("Settings.ini", QByteArray("[Function]\nTestVersion=") + (testVersion ? "1" : "0") +
                                                    "\n[Domain]\nServerAddress=old.example\n");
        QSystem* s = QSystem::Instance();
        s->ServerAddress = "new.example";
        s->RealPlaySplit = 9;
        s->SaveSettings(true);
        SettingsSandbox::ReloadSettings();
        s = QSystem::Instance();
        QCOMPARE(s->RealPlaySplit, 9);
        QCOMPARE(s->ServerAddress, testVersion ? QString("new.example") : QString("old.example"));
        QCOMPARE(s->TestVersion, testVersion);  // never written, read as it was
    }

    // The two saves run one after the other with different arguments, and everything set above has
    // to be there after the reload. The reload matters: without it the comparisons would look at
    // the values just assigned.
    void saveWritesEveryListedKeyAndTheLoginLogEncoded()
    {
        SettingsSandbox sandbox;
        QSystem* s = QSystem::Instance();
        s->AutoLogin = true;
        s->CurrentAccount = "bob";
        s->CurrentPassword = "cipher-text";
        s->AccountList = QStringList{"bob", "alice"};
        s->LoginLog = {{"bob", 1700000000u}, {"alice", 5u}};
        s->CapturePath = "/media/caps";
        s->SaveSystemConfig(false);
        s->SaveLoginConfig(true);
        SettingsSandbox::ReloadSettings();
        s = QSystem::Instance();
        QCOMPARE(s->AutoLogin, true);
        QCOMPARE(s->CurrentAccount, QString("bob"));
        QCOMPARE(s->CurrentPassword, QString("cipher-text"));
        QCOMPARE(s->AccountList, (QStringList{"bob", "alice"}));
        // The numbers and accounts come back through the whole path of the login log, from map to
        // stored text and back, and not through a plain setting.
        QCOMPARE(s->LoginLog.value("bob"), 1700000000u);
        QCOMPARE(s->LoginLog.value("alice"), 5u);
        QCOMPARE(s->CapturePath, QString("/media/caps"));
        const QByteArray text = sandbox.ReadPublicFile("SystemConfig.ini");
        // The test never sets these two. They have to be written with their defaults all the same,
        // so that the file is complete after a save.
        QVERIFY(text.contains("AskExitChoice=1"));
        QVERIFY(text.contains("LogLevel=5"));
    }

    // The program folder's files are only read: when the public folder has no copy, their
    // values are used and saves go to the public folder.
    void programFolderFilesAreNeverWritten()
    {
        SettingsSandbox sandbox;
        sandbox.WriteProgramFile("Settings.ini", "[Function]\nRealPlaySplit=16\n");
        sandbox.WriteProgramFile("SystemConfig.ini", "[NormalConfig]\nLogLevel=3\n");
        sandbox.WriteProgramFile("Version.ini", "[Version]\nVersion=2.0.0\n");
        // The public folder exists but is empty. The values therefore have to come from the
        // program folder, while the saves have a place to go.
        QDir().mkpath(sandbox.PublicDir());
        const QStringList files{"Settings.ini", "SystemConfig.ini", "Version.ini"};
        QMap<QString, QByteArray> before;
        // Taken before the first use of QSystem, so that a write during loading would be noticed
        // as well as one during saving.
        for (const QString& f : files)
            before[f] = Hash(sandbox.ProgramDir() + "/" + f);

        QSystem* s = QSystem::Instance();
        QCOMPARE(s->RealPlaySplit, 16);
        QCOMPARE(s->LogLevel, 3);
        QCOMPARE(s->m_strVersion, QString("2.0.0"));
        s->RealPlaySplit = 25;
        s->CurrentPassword = "secret-cipher";
        s->SaveSettings(true);
        s->SaveSystemConfig(true);
        SettingsSandbox::ReloadSettings();

        for (const QString& f : files)
            QCOMPARE(Hash(sandbox.ProgramDir() + "/" + f), before[f]);
        // The hashes cover the three known files. The count also catches a new file left beside
        // them, such as a copy set aside or a temporary one.
        QCOMPARE(QDir(sandbox.ProgramDir()).entryList(QDir::Files).size(), files.size());
        QVERIFY(sandbox.ReadPublicFile("Settings.ini").contains("RealPlaySplit=25"));
        // The level was read from the shipped file and never changed here. The save carries it
        // into the public copy, which from then on stands in front of the shipped one.
        QVERIFY(sandbox.ReadPublicFile("SystemConfig.ini").contains("LogLevel=3"));
        QCOMPARE(QSystem::Instance()->RealPlaySplit, 25);
        // The version belongs to the installed program. A public copy would go on naming the old
        // version after an update.
        QVERIFY(!QFile::exists(sandbox.PublicDir() + "/Version.ini"));
    }

    void publicFolderFollowsTheEnvironment_data()
    {
        QTest::addColumn<int>("mode");
        // The mode travels as an int, so the enum does not have to be made known to Qt's type
        // system. The test casts it back before it builds the sandbox.
        QTest::newRow("VESKPRO_DATA_DIR") << int(SettingsSandbox::DataFolder::kVariable);
        QTest::newRow("XDG_DATA_HOME") << int(SettingsSandbox::DataFolder::kXdgDataHome);
        QTest::newRow("home only") << int(SettingsSandbox::DataFolder::kHomeOnly);
    }
    // The sandbox sets up the environment for the chosen mode and works out the folder it expects,
    // and the program has to arrive at the same one. The second check keeps the public folder out
    // of the program folder in every mode.
    void publicFolderFollowsTheEnvironment()
    {
        QFETCH(int, mode);
        SettingsSandbox sandbox(static_cast<SettingsSandbox::DataFolder>(mode));
        QCOMPARE(QCommon::GetPublicConfigPath(), sandbox.PublicDir());
        QVERIFY(!QCommon::GetPublicConfigPath().startsWith(sandbox.ProgramDir()));
    }

    // A relative folder is taken from where the program started, even after the settings made
    // the program folder the current one.
    void relativeDataFolderStaysWhereTheProgramStarted()
    {
        SettingsSandbox sandbox;
        QDir::setCurrent(sandbox.Home());
        qputenv("VESKPRO_DATA_DIR", "run-data");
        // Asked before QSystem is loaded, while the home folder is still the current one. The load
        // then moves the current folder to the program folder, and resolving "run-data" again from
        // there would send later saves to another place.
        const QString first = QCommon::GetPublicConfigPath();
        QCOMPARE(first, sandbox.Home() + "/run-data");
        QSystem::Instance();  // changes the current folder
        QCOMPARE(QDir::currentPath(), sandbox.ProgramDir());
        QCOMPARE(QCommon::GetPublicConfigPath(), first);
    }

    // Starts from the sandbox mode in which the home folder alone decides. A relative
    // XDG_DATA_HOME then has to change nothing, and the folder under .local/share is used.
    void relativeXdgDataHomeIsIgnored()
    {
        SettingsSandbox sandbox(SettingsSandbox::DataFolder::kHomeOnly);
        qputenv("XDG_DATA_HOME", "relative/data");
        QCOMPARE(QCommon::GetPublicConfigPath(), sandbox.Home() + "/.local/share/VeskPro");
        // The environment belongs to the whole process, so the variable is taken away before the
        // next test runs.
        qunsetenv("XDG_DATA_HOME");
    }

    // The limits are tested from both sides: 128 characters are accepted in a key and 129 refused,
    // 65,536 bytes in a value accepted and 65,537 refused.
    void webLastingKeysAndValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("valueBytes");
        QTest::addColumn<bool>("stored");
        QTest::newRow("plain") << "theme" << 5 << true;
        QTest::newRow("all allowed characters") << "A-z_0.9" << 5 << true;
        QTest::newRow("128 characters") << QString(128, 'k') << 5 << true;
        QTest::newRow("129 characters") << QString(129, 'k') << 5 << false;
        QTest::newRow("empty") << "" << 5 << false;
        // A slash parts group and key in settings names. Accepted as it is, this key would let a
        // page write the server address of the program instead of a value of its own.
        QTest::newRow("group escape") << "Domain/ServerAddress" << 5 << false;
        QTest::newRow("space") << "a b" << 5 << false;
        QTest::newRow("non-ASCII") << QStringLiteral("clé") << 5 << false;
        QTest::newRow("64 KiB value") << "big" << 64 * 1024 << true;
        QTest::newRow("value over 64 KiB") << "big" << 64 * 1024 + 1 << false;
    }
    void webLastingKeysAndValues()
    {
        QFETCH(QString, key);
        QFETCH(int, valueBytes);
        QFETCH(bool, stored);
        SettingsSandbox sandbox;
        QSystem* s = QSystem::Instance();
        const QString value(valueBytes, QLatin1Char('v'));
        QCOMPARE(s->SetWebLastingValue(key, value), stored);
        // A refused value must not be half stored either: reading the key gives an empty text, as
        // if it had never been set.
        QCOMPARE(s->GetWebLastingValue(key), stored ? value : QString());
        s->SaveSettings(true);
        const QByteArray text = sandbox.ReadPublicFile("Settings.ini");
        // ServerAddress could get into the file in one way here, through the key with the slash.
        // The save itself leaves the server settings out, since this is no test build.
        QVERIFY(!text.contains("ServerAddress"));
    }

    // What pages keep stays within its bounds however much a page stores: the file never
    // comes near its cap, and the next start finds every setting where it was and the values
    // stored as they were (the first ones; the rest were refused).
    void webLastingValuesStayWithinTheirBounds_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("value");
        // 100 values of 60,000 make 6 MB in all, though each one alone is below the limit of 64
        // KiB. It takes the bound on the sum to stop them.
        QTest::newRow("100 values of 60 KB") << 100 << QString(60000, QLatin1Char('v'));
        // The opposite case: the values are tiny, so the number of keys is what has to run out.
        QTest::newRow("2,000 small values") << 2000 << QStringLiteral("online 2024-05-01");
        QTest::newRow("control characters") << 100 << QString(16000, QChar(1));
        // After a control character the writer escapes every hex digit too.
        QTest::newRow("hex digits after a control character")
            << 100 << QString(QChar(1)) + QStringLiteral("0123456789abcdef").repeated(1000);
        QTest::newRow("quotes and backslashes") << 100 << QStringLiteral("\\\"").repeated(10000);
        // Each character takes three bytes in UTF-8, so 20,000 of them are 60,000 bytes.
        QTest::newRow("non-ASCII") << 100 << QString(20000, QChar(0x4E2D));
    }
    void webLastingValuesStayWithinTheirBounds()
    {
        QFETCH(int, count);
        QFETCH(QString, value);
        SettingsSandbox sandbox;
        sandbox.WritePublicFile("Settings.ini", "[Domain]\nServerAddress=my.cloud\nServerPort=8443\n");
        SettingsSandbox::ReloadSettings();
        QSystem* s = QSystem::Instance();
        int stored = 0;
        // Stops at the first refusal, so stored is both the number of values taken and the index
        // of the first one refused. The checks after the reload build on that.
        while (stored < count && s->SetWebLastingValue(QStringLiteral("page.value.%1").arg(stored), value))
            ++stored;
        QVERIFY2(stored > 0 && stored <= SettingsBounds::kMaxWebLastingKeys, qPrintable(QString::number(stored)));
        // Every later value has the same size, so once the room is used up none of them may slip
        // in.
        for (int i = stored; i < count; ++i)
            QVERIFY(!s->SetWebLastingValue(QStringLiteral("page.value.%1").arg(i), value));
        s->SaveSettings(true);
        const QByteArray text = sandbox.ReadPublicFile("Settings.ini");
        const int pageGroup = text.indexOf("[WebLastingMap]\n");
        QVERIFY(pageGroup >= 0);
        // Measures from the page group to the end of the file, so the size counted is the one
        // really written, with escapes. The 64 bytes on top are slack, more than the 16 bytes of
        // the group line.
        QVERIFY2(text.size() - pageGroup <= SettingsBounds::kMaxWebLastingBytes + 64,
                 qPrintable(QString::number(text.size())));

        SettingsSandbox::ReloadSettings();
        s = QSystem::Instance();
        QCOMPARE(s->ServerAddress, QStringLiteral("my.cloud"));
        QCOMPARE(s->ServerPort, 8443);
        QVERIFY(QDir(sandbox.PublicDir()).entryList({"Settings.ini.damaged-*"}, QDir::Files).isEmpty());
        // The first value, the last one taken and the first one refused are enough to find the
        // border: the kept values run from 0 to stored - 1.
        QCOMPARE(s->GetWebLastingValue(QStringLiteral("page.value.0")), value);
        QCOMPARE(s->GetWebLastingValue(QStringLiteral("page.value.%1").arg(stored - 1)), value);
        QCOMPARE(s->GetWebLastingValue(QStringLiteral("page.value.%1").arg(stored)), QString());
    }

    // Full bounds still take a value that needs no more room than the one it replaces, and an
    // empty value frees its key's room.
    void webLastingRoomIsFreedByAnEmptyValue_data()
    {
        QTest::addColumn<bool>("bytes");
        QTest::newRow("keys") << false;
        QTest::newRow("bytes") << true;
    }
    void webLastingRoomIsFreedByAnEmptyValue()
    {
        QFETCH(bool, bytes);
        SettingsSandbox sandbox;
        QSystem* s = QSystem::Instance();
        // First part, the bound on keys. The values are three characters long, so it is the number
        // of keys that runs out and not the room.
        if (!bytes) {
            for (int i = 0; i < SettingsBounds::kMaxWebLastingKeys; ++i)
                QVERIFY(s->SetWebLastingValue(QStringLiteral("k%1").arg(i), QStringLiteral("abc")));
            QVERIFY(!s->SetWebLastingValue(QStringLiteral("one.more"), QStringLiteral("abc")));
            // A known key can be replaced while the bound is reached, because the number of keys
            // stays the same. Emptying k8 then frees one place, which "one.more" takes, and
            // "two.more" is refused again.
            QVERIFY(s->SetWebLastingValue(QStringLiteral("k7"), QStringLiteral("xyz")));
            QVERIFY(s->SetWebLastingValue(QStringLiteral("k8"), QString()));
            QCOMPARE(s->GetWebLastingValue(QStringLiteral("k8")), QString());
            QVERIFY(s->SetWebLastingValue(QStringLiteral("one.more"), QStringLiteral("abc")));
            QVERIFY(!s->SetWebLastingValue(QStringLiteral("two.more"), QStringLiteral("abc")));
            return;
        }
        // Second part, the bound on bytes. Large values fill most of the room and small ones of
        // 1,000 characters fill the rest, so that what is left is too little for another small
        // one.
        const QString big(60000, QLatin1Char('b'));
        // Each loop ends at the first refusal (within the count bound).
        int stored = 0;
        while (stored < SettingsBounds::kMaxWebLastingKeys &&
               s->SetWebLastingValue(QStringLiteral("big%1").arg(stored), big))
            ++stored;
        int small = 0;
        while (small < SettingsBounds::kMaxWebLastingKeys &&
               s->SetWebLastingValue(QStringLiteral("small%1").arg(small), QString(1000, QLatin1Char('s'))))
            ++small;
        // Makes sure that the loops ended for lack of bytes. Had they ended at the number of keys,
        // the checks below would test the wrong bound.
        QVERIFY(stored > 1 && small > 0 && stored + small < SettingsBounds::kMaxWebLastingKeys);
        QVERIFY(s->SetWebLastingValue(QStringLiteral("big0"), QString(60000, QLatin1Char('c'))));
        // The value would have 62,000 characters, still below the 65,536 allowed for one value. So
        // the refusal comes from the sum: the 2,000 more do not fit into a rest that had no room
        // for 1,000.
        QVERIFY(!s->SetWebLastingValue(QStringLiteral("big1"), big + QString(2000, QLatin1Char('m'))));
        // Emptying big1 gives back its 60,000 bytes, and the next line uses them for a new key.
        QVERIFY(s->SetWebLastingValue(QStringLiteral("big1"), QString()));
        QVERIFY(s->SetWebLastingValue(QStringLiteral("other"), big));
    }

    // A file grown past its cap (a page stored values before they were bounded) is kept aside,
    // and what fits the bounds is read from it over the shipped file: the person's cloud
    // address, language and sign-in stay; of the page values the first ones within their
    // bounds are kept.
    void oversizedFileKeepsThePersonsSettings_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("tail");
        // 100 page values of 60,000 bytes make about 6 MB, over the cap without any help from the
        // other settings.
        QByteArray pages = "[WebLastingMap]\n";
        for (int i = 0; i < 100; ++i)
            pages += "page.value." + QByteArray::number(i) + "=" + QByteArray(60000, 'v') + "\n";
        const QByteArray own = "[Domain]\nServerAddress=my.cloud\nServerPort=8443\n[Language]\nCurrentLanguage=2\n";
        QTest::newRow("page values after the settings") << "Settings.ini" << own + pages << QByteArray();
        // The person's settings stand behind the 6 MB of page values. They are found only if the
        // salvage reads on to the end of the file and does not stop at the cap.
        QTest::newRow("page values before the settings") << "Settings.ini" << pages << own;
        // One line of 5 MiB has to be skipped, and reading has to go on behind it: the page value
        // in the tail must be found. The split falls back to its default of 4, as a line that long
        // gives no number.
        QTest::newRow("a line longer than any setting")
            << "Settings.ini" << own + "[Function]\nRealPlaySplit=" + QByteArray(5 << 20, '9') + "\n"
            << QByteArray("[WebLastingMap]\npage.value.0=") + QByteArray(60000, 'v') + "\n";
        // The junk line is 6 MiB long and has no equals sign. The level in [NormalConfig] behind
        // it has to be read all the same.
        QTest::newRow("sign-in") << "SystemConfig.ini"
                                 << QByteArray("[LoginConfig]\nCurrentAccount=me\nAutoLogin=1\n[Junk]\n") +
                                        QByteArray(6 << 20, 'j') + "\n"
                                 << QByteArray("[NormalConfig]\nLogLevel=2\n");
    }
    void oversizedFileKeepsThePersonsSettings()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, tail);
        SettingsSandbox sandbox;
        sandbox.WriteProgramFile("Settings.ini", "[Domain]\nServerAddress=shipped.example\nServerPort=443\n");
        sandbox.WriteProgramFile("SystemConfig.ini", "[NormalConfig]\nLogLevel=3\n");
        const QByteArray content = head + tail;
        // Guards the rows: should the cap be raised above their size, this fails and shows that
        // they no longer test an oversized file.
        QVERIFY(content.size() > SettingsBounds::kMaxFileBytes);
        sandbox.WritePublicFile(file, content);
        LogLines log;
        SettingsSandbox::ReloadSettings();
        QSystem* s = QSystem::Instance();
        QCOMPARE(log.Count(file + " is damaged (larger than"), 1);
        const QStringList aside = QDir(sandbox.PublicDir()).entryList({file + ".damaged-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        // The copy is compared by its size. It has to hold the whole file, not just the part that
        // was kept.
        QCOMPARE(QFileInfo(sandbox.PublicDir() + "/" + aside.first()).size(), qint64(content.size()));
        if (file == QLatin1String("Settings.ini")) {
            QCOMPARE(s->ServerAddress, QStringLiteral("my.cloud"));
            QCOMPARE(s->ServerPort, 8443);
            QCOMPARE(s->CurrentLanguage, 2);
            QCOMPARE(s->GetWebLastingValue(QStringLiteral("page.value.0")), QString(60000, QLatin1Char('v')));
            // Value 0 fits and value 99 does not. In the row with the overlong line, value 99 was
            // never in the file and is empty for that reason.
            QCOMPARE(s->GetWebLastingValue(QStringLiteral("page.value.99")), QString());
            QCOMPARE(s->RealPlaySplit, 4);
        } else {
            QCOMPARE(s->CurrentAccount, QStringLiteral("me"));
            QVERIFY(s->AutoLogin);
            QCOMPARE(s->LogLevel, 2);
            // This row writes no public Settings.ini, so the address comes from the shipped file.
            QCOMPARE(s->ServerAddress, QStringLiteral("shipped.example"));
        }
        // Written again at once, sound and under the cap: the next start reads it as it is.
        const QByteArray written = sandbox.ReadPublicFile(file);
        QVERIFY(written.size() <= SettingsBounds::kMaxFileBytes);
        SettingsSandbox::ReloadSettings();
        // The same list as before the reload: the rewritten file was read as sound and not set
        // aside in turn.
        QCOMPARE(QDir(sandbox.PublicDir()).entryList({file + ".damaged-*"}, QDir::Files), aside);
        if (file == QLatin1String("Settings.ini"))
            QCOMPARE(QSystem::Instance()->ServerAddress, QStringLiteral("my.cloud"));
        else
            QCOMPARE(QSystem::Instance()->CurrentAccount, QStringLiteral("me"));
    }

    // Pins the stored form as well as the way there and back. The accounts are put in as zed,
    // adam, müller and come out sorted by QMap, so the same log gives the same text each time.
    void loginLogRoundTripsInAccountOrder()
    {
        QMap<QString, uint> log{{"zed", 30u}, {"adam", 10u}, {QStringLiteral("müller"), 20u}};
        const QString raw = QSystem::ConvertLoginLog_MapToRawData(log);
        // Base64 holds three bytes in four characters, so the decoded text is shorter than the
        // encoded one and a buffer of that length is enough. It is cut to the real length below,
        // or the comparison would see the zeros behind the text.
        QByteArray json(raw.size(), '\0');
        int length = 0;
        QCOMPARE(ZRSecurity::Base64Decode(raw.toLatin1().constData(), raw.size(),
                                          reinterpret_cast<unsigned char*>(json.data()), &length),
                 ZRSecurity::kOk);
        json.truncate(length);
        // The ü is expected as its two UTF-8 bytes and not as a JSON escape.
        QCOMPARE(json, QByteArray("[{\"Account\":\"adam\",\"LastLoginUtc\":10},{\"Account\":\"m\xc3\xbcller\","
                                  "\"LastLoginUtc\":20},{\"Account\":\"zed\",\"LastLoginUtc\":30}]"));
        QMap<QString, uint> back;
        QSystem::ConvertLoginLog_RawDataToMap(raw, back);
        QCOMPARE(back, log);

        // A time of 0 is a valid entry and must not be taken for a missing one. The map still
        // holds the three accounts from before, so this also shows that the conversion replaces
        // its contents.
        QMap<QString, uint> zero{{"only", 0u}};
        QSystem::ConvertLoginLog_RawDataToMap(QSystem::ConvertLoginLog_MapToRawData(zero), back);
        QCOMPARE(back, zero);
        // An empty log gives an empty text, not the encoding of an empty JSON array.
        QCOMPARE(QSystem::ConvertLoginLog_MapToRawData({}), QString());
    }

    void loginLogKeepsTheWellFormedElements_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("accounts");
        QTest::newRow("all good") << QByteArray("[{\"Account\":\"a\",\"LastLoginUtc\":1},"
                                                "{\"Account\":\"b\",\"LastLoginUtc\":2}]")
                                  << QStringList{"a", "b"};
        // Seven elements are wrong in one way each: a number as account, a text as time, a bare
        // text, an array, a negative time, no time, and a time with a fraction. They are skipped
        // one by one, and the good element behind them is still reached.
        QTest::newRow("wrong types skipped")
            << QByteArray("[{\"Account\":5,\"LastLoginUtc\":1},{\"Account\":\"b\",\"LastLoginUtc\":\"x\"},"
                          "\"text\",[1],{\"Account\":\"c\",\"LastLoginUtc\":-4},{\"Account\":\"d\"},"
                          "{\"Account\":\"e\",\"LastLoginUtc\":1.5},{\"Account\":\"ok\",\"LastLoginUtc\":7}]")
            << QStringList{"ok"};
        QTest::newRow("later replaces earlier")
            << QByteArray("[{\"Account\":\"a\",\"LastLoginUtc\":1},{\"Account\":\"a\",\"LastLoginUtc\":9}]")
            << QStringList{"a"};
        QTest::newRow("comments allowed") << QByteArray("/* log */ [{\"Account\":\"a\",\"LastLoginUtc\":1}]")
                                          << QStringList{"a"};
        // The object would be a good element inside an array. Alone it is refused, so the result
        // is empty and not one account.
        QTest::newRow("object, not array") << QByteArray("{\"Account\":\"a\",\"LastLoginUtc\":1}") << QStringList{};
        QTest::newRow("not JSON") << QByteArray("[{") << QStringList{};
    }
    void loginLogKeepsTheWellFormedElements()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, accounts);
        // Starts with an entry that is in none of the rows. It has to be gone afterwards, also
        // when the text can't be read at all, so that old accounts do not mix with a new log.
        QMap<QString, uint> map{{"stale", 1u}};
        QSystem::ConvertLoginLog_RawDataToMap(Base64Of(json), map);
        // keys() gives the accounts in sorted order, so the expected lists have to be written
        // sorted.
        QCOMPARE(map.keys(), accounts);
        if (json.contains("later"))
            QCOMPARE(map.value("a"), 9u);
    }

    // The text fails before any JSON is reached. Here too the old entry has to go: a log that
    // can't be read counts as empty and not as unchanged.
    void loginLogThatIsNotBase64IsEmpty()
    {
        QMap<QString, uint> map{{"stale", 1u}};
        QSystem::ConvertLoginLog_RawDataToMap(QStringLiteral("%%% not base64"), map);
        QVERIFY(map.isEmpty());
    }

    // The login log holds the accounts: no account reaches the log file.
    void loginLogDecodingLogsNoAccount()
    {
        QStringList lines;
        vtl::DPrintLog::instance()->SetLevel(0);
        // The sink keeps a reference to the local list. It is taken off again right after the
        // call, since a line logged after this test would otherwise be written to a list that is
        // gone.
        vtl::DPrintLog::instance()->SetCaptureSink(
            [&lines](int, const std::string& line) { lines.append(QString::fromStdString(line)); });
        QMap<QString, uint> map;
        QSystem::ConvertLoginLog_RawDataToMap(
            Base64Of("[{\"Account\":\"secret.person@example.com\",\"LastLoginUtc\":1}]"), map);
        vtl::DPrintLog::instance()->SetCaptureSink({});
        QCOMPARE(map.size(), 1);
        // Without this the test would pass when nothing was logged or captured at all. Together
        // with the map holding one account it shows that the decoding ran, logged something and
        // left the account out.
        QVERIFY(!lines.isEmpty());
        QVERIFY(!lines.join("\n").contains("secret.person"));
    }

    void styleSheetFont_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<QString>("family");
        QTest::newRow("size and family") << "QWidget { font-size: 13px; font-family: \"Arial\"; }" << 13 << "Arial";
        // The size is taken and the family is not, so each of the two is matched by itself. A
        // family of two words leaves the font at "Start".
        QTest::newRow("two-word family kept")
            << "QWidget{font-size:15px;font-family:\"Noto Sans\";}" << 15 << "Start";
        // Only the first QWidget block is looked at. It holds no size, and the 20 pixels of the
        // second one are not used.
        QTest::newRow("size only in a later block")
            << "QWidget { color: red; }\nQWidget { font-size: 20px; }" << 11 << "Start";
        QTest::newRow("no QWidget block") << "QLabel { font-size: 20px; font-family: \"Arial\"; }" << 11 << "Start";
        QTest::newRow("points are not pixels") << "QWidget { font-size: 20pt; }" << 11 << "Start";
        QTest::newRow("unquoted family") << "QWidget { font-family: Arial; }" << 11 << "Start";
        // A block without its closing brace still gives its size, and the line does not need a
        // semicolon.
        QTest::newRow("block without end") << "QWidget { font-size: 18px" << 18 << "Start";
    }
    void styleSheetFont()
    {
        QFETCH(QString, sheet);
        QFETCH(int, pixelSize);
        QFETCH(QString, family);
        SettingsSandbox sandbox;
        QSystem* s = QSystem::Instance();
        // The font gets a family and a size that no sheet in the rows uses. A value that is still
        // "Start" or 11 afterwards was therefore left alone by the parser.
        s->m_font = QFont(QStringLiteral("Start"));
        s->m_font.setPixelSize(11);
        s->ParseStyleSheetFont(sheet);
        QCOMPARE(s->m_font.pixelSize(), pixelSize);
        QCOMPARE(s->m_font.family(), family);
    }
};

// Needs a GUI application, since styleSheetFont builds a QFont. The variant without a GUI would
// not do here.
QTEST_MAIN(SettingsTest)
#include "SettingsTest.moc"
