// What the build put beside the program: the pictures and tones every table names, the
// default settings files, the translations Settings.ini names, the joined style sheet and
// KTGui's sheets.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QImageReader>
#include <QPushButton>
#include <QRegExp>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>
#include <memory>

#include "BuildInfo.h"
#include "PictureTable.h"
#include "ResourcePaths.h"
#include "SoundTable.h"

namespace {

using testpaths::ReadAll;

// The codec has to be set before any value is read, as Qt 5 otherwise takes INI text for Latin-1
// and the Chinese language name would come out garbled. The object is handed out by pointer
// because QSettings cannot be copied.
std::unique_ptr<QSettings> Ini(const QString& name) {
    auto s = std::make_unique<QSettings>(testpaths::Bin() + QLatin1Char('/') + name, QSettings::IniFormat);
    s->setIniCodec("UTF-8");
    return s;
}

// One entry of a translation source. Context and source together are the key a QTranslator looks
// up, and translation is the text it should return.
struct Message {
    QString context, source, translation;
};

// Walks the XML once and leans on the order of elements in a .ts file: the context's name comes
// before its messages, and in a message the source comes before the translation. The context is
// therefore remembered across messages. Failures end the whole test program through qFatal, since
// a helper with a return value cannot use QVERIFY.
QVector<Message> ReadTs(const QString& path) {
    QVector<Message> messages;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    QXmlStreamReader xml(&f);
    QString context;
    Message m;
    while (!xml.atEnd()) {
        xml.readNext();
        // Only start tags matter; readElementText below consumes the text and the matching end
        // tag.
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            m.source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")) {
            // The translation closes the set, so the message is stored here. An empty translation
            // is stored too, for the caller to report. Child elements inside these texts are not
            // accepted: readElementText then raises an error, which is caught after the loop.
            m.translation = xml.readElementText();
            m.context = context;
            messages.append(m);
        }
    }
    // atEnd is also true after a parse error, so without this check a broken file would pass for a
    // short one.
    if (xml.hasError())
        qFatal("%s: %s", qPrintable(path), qPrintable(xml.errorString()));
    return messages;
}

// Keys a settings file must hold, with how the program reads them.
enum class Type { Bool, Int, Text };
struct Key {
    const char* group;
    const char* key;
    // Bool stands for the digits 0 or 1, Int for any whole number; Text gets no check of its
    // content beyond being a single string.
    Type type;
};

}  // namespace

class BuiltResourcesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyPictureOfEveryTableIsThere() {
        for (const QString& table : testpaths::Tables("pictures", ".json")) {
            QVector<resgen::PictureEntry> entries;
            QStringList errors;
            // A table that does not parse fails with all its collected messages, before any of its
            // entries is used.
            QVERIFY2(
                resgen::ParsePictureTable(ReadAll(table), QFileInfo(table).fileName(), &entries, &errors),
                qPrintable(errors.join('\n')));
            for (const resgen::PictureEntry& e : entries) {
                // An entry may stand for several files, and each of them has to be there with the
                // same size and alpha.
                for (const QString& file : resgen::OutputFiles(e)) {
                    const QString path = testpaths::Bin() + QLatin1Char('/') + file;
                    QVERIFY2(QFile::exists(path), qPrintable(e.where + ": " + file + " was not built"));
                    // The size and alpha checks below are for raster images; for a vector picture
                    // it is enough that it exists.
                    if (file.endsWith(QLatin1String(".svg")))
                        continue;
                    QImageReader reader(path);
                    // Frames lie side by side in one image: four frames of 20 by 20 make a picture
                    // of 80 by 20. The size is asked for before read(), while the reader still
                    // stands at the start of the image.
                    QCOMPARE(reader.size(), QSize(e.width * e.frames, e.height));
                    QCOMPARE(reader.read().hasAlphaChannel(), e.alpha);
                }
            }
        }
    }

    // The files the core opens by name, and every picture, sound or sheet that the program's
    // sources or the joined style sheet name by a path relative to the program folder.
    void everyFileTheProgramNamesIsBuilt() {
        // A trailing slash marks a name that must be a folder; the check further down relies on
        // it.
        QStringList named{"Settings.ini",      "SystemConfig.ini",        "Version.ini",
                          "iconfont.ttf",      "AlarmSounds/1.wav",       "AlarmSounds/2.wav",
                          "AlarmSounds/3.wav", "Skin/theme1/veskPro.qss", "KTGuiRes/CSS/"};
        // Matches a whole string literal that starts with ./ and one of four folders, and captures
        // the path without the ./ part. The closing quote is required and % is not in the
        // character set, so a literal with a placeholder such as "./Skin/%1.png" is left out
        // instead of being looked up as a file.
        const QRegularExpression literal(
            QStringLiteral("\"\\./((?:Skin|KTGuiRes|AlarmSounds|resources)/[A-Za-z0-9_./-]*)\""));
        // Quotes and a leading ./ are optional and stay outside the capture: url("./Skin/a.png")
        // and url(Skin/a.png) both give Skin/a.png, the form the file lookup needs.
        const QRegularExpression url(QStringLiteral("url\\(\\s*[\"']?(?:\\./)?([^)\"']+)"));
        QDirIterator sources(testpaths::ClientSources(), {"*.cpp", "*.h", "*.ui"}, QDir::Files,
                             QDirIterator::Subdirectories);
        // Counts matches, repeats included. If the source folder were wrong, the loop would find
        // nothing and the test would pass with only the fixed names, so a minimum is demanded
        // after it.
        int literals = 0;
        while (sources.hasNext()) {
            const QString text = QString::fromUtf8(ReadAll(sources.next()));
            for (auto it = literal.globalMatch(text); it.hasNext(); ++literals)
                named << it.next().captured(1);
        }
        QVERIFY2(literals > 10, "the client's sources were not found");
        const QString sheet = QString::fromUtf8(ReadAll(testpaths::Bin() + "/Skin/theme1/veskPro.qss"));
        for (auto it = url.globalMatch(sheet); it.hasNext();)
            named << it.next().captured(1);
        named.removeDuplicates();
        // Missing names are collected first, so one run reports all of them instead of stopping at
        // the first.
        QStringList missing;
        for (const QString& name : named) {
            // Names from all three origins are resolved against the program folder, the style
            // sheet's url() paths too, not against the folder the sheet lies in.
            const QFileInfo built(testpaths::Bin() + QLatin1Char('/') + name);
            if (!built.exists() || (name.endsWith(QLatin1Char('/')) && !built.isDir()))
                missing << name;
        }
        QVERIFY2(missing.isEmpty(), qPrintable("not in the program folder: " + missing.join(", ")));
    }

    void everyToneIsTheOneItsTableDescribes() {
        QSet<QByteArray> tones;
        for (const QString& table : testpaths::Tables("sounds", ".json")) {
            QVector<resgen::SoundEntry> entries;
            QStringList errors;
            QVERIFY2(resgen::ParseSoundTable(ReadAll(table), QFileInfo(table).fileName(), &entries, &errors),
                     qPrintable(errors.join('\n')));
            for (const resgen::SoundEntry& e : entries) {
                const QByteArray built = ReadAll(testpaths::Bin() + QLatin1Char('/') + e.path);
                // The file must equal a fresh synthesis byte for byte, so a tone built from an
                // older table fails as well. This needs SynthesizeWav to give the same bytes for
                // the same entry each time.
                QVERIFY2(built == resgen::SynthesizeWav(e), qPrintable(e.path + " is missing or stale"));
                tones.insert(built);
            }
        }
        // The three tones the settings offer exist and sound different.
        QSet<QByteArray> alarms;
        for (const char* name : {"1.wav", "2.wav", "3.wav"}) {
            const QByteArray wav = ReadAll(testpaths::Bin() + "/AlarmSounds/" + name);
            // 44 bytes is the usual WAV header, so the file must hold more than 22050 bytes of
            // sound after it.
            QVERIFY2(wav.startsWith("RIFF") && wav.size() > 44 + 22050, name);
            // The set compares whole contents, so two equal tones would collapse into one and the
            // count below would fall short of three.
            alarms.insert(wav);
        }
        QCOMPARE(alarms.size(), 3);
    }

    void settingsFilesHoldEveryKeyWithItsDefault() {
        // A setting the program comes to depend on belongs in this table, with the type it is
        // parsed as. Group and key must be spelled exactly as in the file, including the _en
        // endings that some keys carry in addition to their group.
        const Key settings[] = {
            {"Native", "Native", Type::Bool},
            {"Language", "LanguageCount", Type::Int},
            {"Language", "CurrentLanguage", Type::Int},
            {"Function", "UpgradeConfigPath", Type::Text},
            {"Function", "MaxStreamTime", Type::Int},
            {"Function", "MaxRecordTime", Type::Int},
            {"Function", "FirstInstalled", Type::Bool},
            {"Function", "FirstSwitchToVideo", Type::Bool},
            {"Function", "FirstSwitchToVideo1", Type::Bool},
            {"Function", "FirstSwitchToVideo2", Type::Bool},
            {"Function", "FirstSwitchToVideo3", Type::Bool},
            {"Function", "FirstSwitchToVideo4", Type::Bool},
            {"Function", "FirstSwitchToVideo5", Type::Bool},
            {"Function", "TestVersion", Type::Bool},
            {"Function", "RealPlaySplit", Type::Int},
            {"Function", "CloudRecSplit", Type::Int},
            {"Function", "DevRecSplit", Type::Int},
            {"Function", "TourSplitNum", Type::Int},
            {"Function", "TourIntervalTime", Type::Int},
            {"Function", "CurCopId", Type::Text},
            {"Domain", "ServerAddress", Type::Text},
            {"Domain", "ServerPort", Type::Int},
            {"Domain", "Https", Type::Bool},
            {"Domain", "ApiPrefix", Type::Text},
            {"Domain", "ApiName", Type::Text},
            {"Domain", "ApiVersion", Type::Text},
            {"Domain", "FromServer", Type::Bool},
            {"Domain", "P2PSvr", Type::Text},
            {"Domain", "P2PPort", Type::Int},
            {"Domain_en", "ServerAddress", Type::Text},
            {"Domain_en", "ServerPort", Type::Int},
            {"Domain_en", "Https", Type::Bool},
            {"Domain_en", "ApiPrefix", Type::Text},
            {"Domain_en", "ApiName", Type::Text},
            {"Domain_en", "ApiVersion", Type::Text},
            {"Domain_en", "FromServer", Type::Bool},
            {"Domain_en", "P2PSvr_en", Type::Text},
            {"Domain_en", "P2PPort_en", Type::Int},
            {"Domain_en", "realm_name", Type::Text},
        };
        const Key systemConfig[] = {
            {"NormalConfig", "AskExitChoice", Type::Bool},
            {"NormalConfig", "DefaultExitChoice", Type::Int},
            {"NormalConfig", "MessageVoice", Type::Text},
            {"NormalConfig", "DefaultVideoScale", Type::Int},
            {"NormalConfig", "DefaultStreamType", Type::Int},
            {"NormalConfig", "MessagePrompt", Type::Bool},
            {"NormalConfig", "UnlimitTipPrompt", Type::Bool},
            {"NormalConfig", "AlarmNoRecordPrompt", Type::Bool},
            {"NormalConfig", "RefreshPrompt", Type::Bool},
            {"NormalConfig", "LogLevel", Type::Int},
            {"FileConfig", "CapturePath", Type::Text},
            {"FileConfig", "RecordPath", Type::Text},
            {"LoginConfig", "AutoLogin", Type::Bool},
            {"LoginConfig", "CurrentAccount", Type::Text},
            {"LoginConfig", "CurrentPassword", Type::Text},
            {"LoginConfig", "AccountList", Type::Text},
            {"LoginConfig", "LoginLog", Type::Text},
        };
        // Takes a pointer range so that both tables, which differ in length, can use it. A failing
        // QVERIFY in here leaves only the lambda, not the test, so the caller has to ask
        // afterwards whether something failed.
        const auto check = [](QSettings& ini, const Key* begin, const Key* end) {
            // This catches a malformed or unreadable file. A file that does not exist gives no
            // error in QSettings; it shows up as the first missing key.
            QCOMPARE(ini.status(), QSettings::NoError);
            for (const Key* k = begin; k != end; ++k) {
                const QString name = QStringLiteral("%1/%2").arg(k->group, k->key);
                QVERIFY2(ini.contains(name), qPrintable(name + " is missing"));
                const QVariant v = ini.value(name);
                // An unquoted comma makes the INI reader return a string list. A value such as a,
                // b therefore has to be quoted in the file to arrive as one string.
                QVERIFY2(v.type() == QVariant::String, qPrintable(name + " is not one plain value"));
                bool number = false;
                const int n = v.toString().toInt(&number);
                // Words such as true do not convert to a number and fail, as does any number other
                // than 0 or 1.
                if (k->type == Type::Bool)
                    QVERIFY2(number && (n == 0 || n == 1), qPrintable(name + " is not 0 or 1"));
                else if (k->type == Type::Int)
                    QVERIFY2(number, qPrintable(name + " is not a whole number"));
            }
        };
        auto s = Ini("Settings.ini");
        check(*s, std::begin(settings), std::end(settings));
        auto c = Ini("SystemConfig.ini");
        check(*c, std::begin(systemConfig), std::end(systemConfig));
        // Stops here after a failure inside the lambda. Otherwise the value checks would go on
        // with missing keys and bury the real message.
        if (QTest::currentTestFailed())
            return;

        // The shipped values that differ from "no file at all", and the local cloud.
        QCOMPARE(s->value("Native/Native").toInt(), 1);
        QCOMPARE(s->value("Function/RealPlaySplit").toInt(), 4);
        QCOMPARE(s->value("Function/TourSplitNum").toInt(), 9);
        QCOMPARE(s->value("Function/TourIntervalTime").toInt(), 20);
        // An absent key would read as 0 as well; the presence check above is what gives this
        // comparison its meaning.
        QCOMPARE(s->value("Function/TestVersion").toInt(), 0);
        // Both language groups must point at the same local server. Only the API version, checked
        // after the loop, differs between them.
        for (const QString& group : {QStringLiteral("Domain"), QStringLiteral("Domain_en")}) {
            QCOMPARE(s->value(group + "/ServerAddress").toString(), QStringLiteral("127.0.0.1"));
            QCOMPARE(s->value(group + "/ServerPort").toInt(), 18443);
            QCOMPARE(s->value(group + "/Https").toInt(), 1);
            QCOMPARE(s->value(group + "/ApiPrefix").toString(), QStringLiteral("http://"));
            QCOMPARE(s->value(group + "/ApiName").toString(), QStringLiteral("127.0.0.1:18080"));
        }
        QCOMPARE(s->value("Domain/ApiVersion").toString(), QStringLiteral("1.0.0"));
        QCOMPARE(s->value("Domain_en/ApiVersion").toString(), QStringLiteral("2.1.0"));
        QCOMPARE(c->value("NormalConfig/LogLevel").toInt(), 5);
        QCOMPARE(c->value("NormalConfig/MessageVoice").toString(), QString());  // the first tone
        QVERIFY(QFile::exists(testpaths::Bin() + "/AlarmSounds/1.wav"));
        QCOMPARE(c->value("LoginConfig/CurrentPassword").toString(), QString());
        QCOMPARE(c->value("LoginConfig/AutoLogin").toInt(), 0);
    }

    void versionFileNamesThisBuild() {
        auto v = Ini("Version.ini");
        // The version must be the one compiled into this build, so a settings file left over from
        // an earlier build fails.
        QCOMPARE(v->value("Version/Version").toString(), BuildInfo::Version());
        // Here the group and the key both carry the _en ending, yet the number is the same as in
        // the plain group.
        QCOMPARE(v->value("Version_en/Version_en").toString(), BuildInfo::Version());
    }

    void everyLanguageNamesFilesThatLoad() {
        auto s = Ini("Settings.ini");
        const int count = s->value("Language/LanguageCount").toInt();
        QVERIFY(count >= 2);
        // Languages are numbered from 1, so the current one has to lie in 1 to LanguageCount; 0
        // would name no entry.
        QVERIFY(s->value("Language/CurrentLanguage").toInt() >= 1);
        QVERIFY(s->value("Language/CurrentLanguage").toInt() <= count);
        QStringList codes;
        // Each language's keys end in its number: the second one is described by LanguageCode2,
        // LanguageName2, QtLanFile2 and so on. The count alone decides how many are looked at, so
        // a new block in the file stays unseen until LanguageCount is raised.
        for (int n = 1; n <= count; ++n) {
            const QString code = s->value(QStringLiteral("Language/LanguageCode%1").arg(n)).toString();
            codes << code;
            QVERIFY2(!s->value(QStringLiteral("Language/LanguageName%1").arg(n)).toString().isEmpty(),
                     qPrintable(code));
            // As start-up loads them: the bare name, relative to the program folder.
            for (const char* key : {"QtLanFile", "GuiLanFile", "AppLanFile"}) {
                // The key name goes into the first placeholder and the number into the second: for
                // n = 2 the first lookup is Language/QtLanFile2.
                const QString file =
                    s->value(QStringLiteral("Language/%1%2").arg(QLatin1String(key)).arg(n)).toString();
                QVERIFY2(!file.isEmpty(), qPrintable(QStringLiteral("%1%2").arg(QLatin1String(key)).arg(n)));
                QTranslator translator;
                // The settings hold the name without its ending because load() tries the .qm
                // suffix by itself. Loading also proves that the file is a real catalogue, which a
                // test for existence would not.
                QVERIFY2(translator.load(file, testpaths::Bin()), qPrintable(file));
            }
            const QString sheet = s->value(QStringLiteral("Language/StyleSheetFile%1").arg(n)).toString();
            QVERIFY2(QFile::exists(testpaths::Bin() + "/Skin/theme1/" + sheet), qPrintable(sheet));
        }
        // This fixes the order and the exact number of languages, so adding one means extending
        // this list as well.
        QCOMPARE(codes, (QStringList{"zh_CN", "en"}));
        // The name comes out right only if the file is UTF-8 and was read with that codec.
        QCOMPARE(s->value("Language/LanguageName1").toString(), QString::fromUtf8("简体中文"));
    }

    void everyTranslatedTextReachesTheProgram() {
        for (const QString& lang : {QStringLiteral("zh_CN"), QStringLiteral("en")}) {
            QTranslator app, gui;
            // The texts of many source files end up in two catalogues per language, one for the
            // program and one for KTGui.
            QVERIFY(app.load(QStringLiteral("veskPro_") + lang, testpaths::Bin()));
            QVERIFY(gui.load(QStringLiteral("KTGui_") + lang, testpaths::Bin()));
            for (const QString& ts :
                 testpaths::Tables("translations", QStringLiteral("_") + lang + QStringLiteral(".ts"))) {
                // The prefix of the source file decides which catalogue its texts must be in. A
                // file for KTGui without the ktgui_ prefix would be looked up in the program's
                // catalogue and fail.
                QTranslator& t = QFileInfo(ts).fileName().startsWith(QLatin1String("ktgui_")) ? gui : app;
                const QVector<Message> messages = ReadTs(ts);
                QVERIFY2(!messages.isEmpty(), qPrintable(ts));
                for (const Message& m : messages) {
                    QVERIFY2(!m.translation.isEmpty(),
                             qPrintable(ts + ": " + m.source + " is not translated"));
                    // A lookup that finds nothing returns a null string, so a message lost while
                    // building the catalogue shows up here, as does one with an outdated
                    // translation.
                    QCOMPARE(t.translate(m.context.toUtf8(), m.source.toUtf8()), m.translation);
                }
            }
        }
        QTranslator zh;
        QVERIFY(zh.load(QStringLiteral("veskPro_zh_CN"), testpaths::Bin()));
        // The English text is the lookup key and must match the program's literal letter by
        // letter. Changing its wording or grammar here alone would make the lookup come back
        // empty.
        const QString running = zh.translate("QObject", "Application had runned!");
        QVERIFY(!running.isEmpty());
        // A translation equal to its source would mean that the Chinese user still sees English.
        QVERIFY(running != QLatin1String("Application had runned!"));
        QTranslator qt;
        // Qt's own texts, such as standard button labels, come from a separate catalogue that also
        // has to lie in the program folder.
        QVERIFY(qt.load(QStringLiteral("qtbase_zh_CN"), testpaths::Bin()));
        QVERIFY(!qt.isEmpty());
    }

    void styleSheetJoinsEveryAreaWithTheCoreFirst() {
        const QString sheet = QString::fromUtf8(ReadAll(testpaths::Bin() + "/Skin/theme1/veskPro.qss"));
        const QStringList sources = testpaths::Tables("qss", ".qss");
        QVERIFY(!sources.isEmpty());
        // Holds the position of the last area other than the core. It starts at -1 so that an area
        // at position 0 would pass.
        int previous = -1;
        QString order;
        for (const QString& file : sources) {
            const QString text = QString::fromUtf8(ReadAll(file));
            // Each source is searched for as a whole, so it must stand in the joined sheet
            // unchanged, down to its spaces and line ends.
            const int at = sheet.indexOf(text);
            QVERIFY2(at >= 0, qPrintable(file + " is not in the joined sheet"));
            // At most one line break may come before the core's text, which leaves room for a
            // single heading line above it.
            if (QFileInfo(file).fileName() == QLatin1String("core.qss"))
                QVERIFY2(sheet.left(at).count('\n') <= 1, "core.qss comes first");
            else
                QVERIFY2(at > previous, qPrintable(file + " is out of name order"));
            // The core stands at the front whatever its place in the name order. Recording its
            // position would reset the mark: with one area at 5000 and the core at 20, the next
            // area would only have to lie after 20.
            if (QFileInfo(file).fileName() != QLatin1String("core.qss"))
                previous = at;
        }
        // The base font as the program reads it: the first QWidget block, size in pixels.
        QRegExp block(QStringLiteral("QWidget\\s*\\{"));
        const int start = block.indexIn(sheet);
        QVERIFY(start >= 0);
        // Cuts out the text between the braces. If a 9-character match starts at 100 and the
        // closing brace is at 150, this takes 41 characters from 109 on.
        const QString first = sheet.mid(start + block.matchedLength(),
                                        sheet.indexOf('}', start) - start - block.matchedLength());
        // Only a size in px matches; one given in pt would fail the next check.
        QRegExp size(QStringLiteral("font-size:\\s*(\\d+)px"));
        QVERIFY(size.indexIn(first) >= 0);
        QCOMPARE(size.cap(1).toInt(), 12);
        QVERIFY(
            first.contains(QStringLiteral("\"Noto Sans CJK SC\", \"WenQuanYi Micro Hei\", \"DejaVu Sans\"")));
    }

    void styleSheetAppliesAndGivesDialogButtonsTheirLook() {
        // The icon font has to be registered before the sheet is applied, or the family it names
        // could not be found and another font would stand in. A negative id means that the font
        // was not loaded.
        QVERIFY(QFontDatabase::addApplicationFont(testpaths::Bin() + "/iconfont.ttf") >= 0);
        QStringList warnings;
        // A Qt message handler is a plain function pointer, so the lambda may not capture
        // anything. A static pointer is the way for it to reach the local list.
        static QStringList* sink = nullptr;
        sink = &warnings;
        // From here until the old handler is back, no check may stand that can return early: it
        // would leave the handler installed with a pointer to a list that no longer exists.
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& m) { sink->append(m); });
        qApp->setStyleSheet(QString::fromUtf8(ReadAll(testpaths::Bin() + "/Skin/theme1/veskPro.qss")));
        QWidget dialog;
        dialog.resize(200, 100);
        // The button's text is one character from Unicode's private use area, which has a picture
        // only in the icon font.
        auto* close = new QPushButton(QString(QChar(0xE696)), &dialog);
        // The sheet picks its rules by object name, so these names must match its selectors
        // exactly.
        close->setObjectName("btnClose");
        close->setGeometry(170, 5, 20, 20);
        auto* ok = new QPushButton("OK", &dialog);
        ok->setObjectName("btnOK");
        ok->setGeometry(10, 50, 80, 30);
        // Polishing applies the style sheet to widgets that have never been shown; before it,
        // their fonts would still be the defaults.
        dialog.ensurePolished();
        close->ensurePolished();
        ok->ensurePolished();
        const QImage shot = dialog.grab().toImage();
        // Fonts and picture are copied before the sheet is taken off again, since removing it
        // changes the widgets' look.
        const QFont closeFont = close->font();
        const QFont okFont = ok->font();
        qInstallMessageHandler(previous);
        // The sheet is set on the whole application, so leaving it on would colour every test that
        // runs afterwards.
        qApp->setStyleSheet(QString());
        // Qt reports a sheet it cannot parse only as a warning and carries on. Messages about
        // other matters are ignored.
        QVERIFY2(warnings.filter("stylesheet", Qt::CaseInsensitive).isEmpty(),
                 qPrintable(warnings.join('\n')));
        QCOMPARE(closeFont.family(), QStringLiteral("iconfont"));
        QCOMPARE(closeFont.pixelSize(), 14);
        QCOMPARE(okFont.pixelSize(), 12);
        // The second family shows that the whole fallback list reached the font, not just its
        // first name. A shorter list gives an empty string and fails.
        QCOMPARE(okFont.families().value(1), QStringLiteral("WenQuanYi Micro Hei"));
        // The primary button is blue; the close glyph is drawn in grey on white.
        QCOMPARE(QColor(shot.pixel(12, 52)).rgb(), QColor("#2454ff").rgb());
        // Counts the darker pixels in the close button's own square, x 170 to 189 and y 5 to 24,
        // which must match the geometry set above. More than 10 of the 400 are enough to tell a
        // drawn glyph from an empty button without fixing its exact shape.
        int ink = 0;
        for (int y = 5; y < 25; ++y)
            for (int x = 170; x < 190; ++x)
                ink += qGray(shot.pixel(x, y)) < 200 ? 1 : 0;
        QVERIFY2(ink > 10, "the close glyph is not drawn");
    }

    void ktguiSheetsAreCopiedAsTheyStand() {
        const QDir source(testpaths::Resources() + "/KTGuiRes/CSS");
        const QDir built(testpaths::Bin() + "/KTGuiRes/CSS");
        QVERIFY(built.exists());
        const QStringList names = source.entryList({"*.css", "*.qss"}, QDir::Files, QDir::Name);
        // The built folder is listed without a name filter, so a stray file of any type fails as
        // much as a missing one. Both lists are sorted by name, which makes them comparable as
        // they are.
        QCOMPARE(built.entryList(QDir::Files, QDir::Name), names);
        for (const QString& name : names)
            QCOMPARE(ReadAll(built.filePath(name)), ReadAll(source.filePath(name)));
    }
};

// The style sheet test needs a full QApplication for its widgets and for qApp->setStyleSheet, and
// this macro provides it.
QTEST_MAIN(BuiltResourcesTest)
#include "BuiltResourcesTest.moc"
