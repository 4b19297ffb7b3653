// The monitor settings page as a person meets it: folders chosen through the folder chooser
// (the account's folder made below the chosen one before it is stored, one level only; a folder
// that cannot be made leaves the setting as it was), folders opened through the desktop, the alarm prompt switch, the tone
// choice with its preview, the version text, and the page following a change made elsewhere.
// SystemConfig.ini and QSystem are checked after each change.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>

#include "Common/LinkOpener.h"
#include "Common/TonePreview.h"
#include "LogCapture.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/MonitorConfig/MonitorConfig.h"
#include "PromptAnswerer.h"
#include "SettingsSandbox.h"
#include "System/IniConfig.h"
#include "System/QSystem.h"
#include "UrlOpenerDouble.h"

namespace {

// Tone players that only write what they are asked into one log.
struct ToneLog {
    // Recorders append here in the order they are called, as a verb and a bare file name such as
    // "play 2.wav", so one comparison checks both what happened and its order.
    QStringList calls;
    TonePreview::Maker previous;
    ToneLog()
    {
        // Install() hands back the maker that was in place, which the destructor puts back. The
        // lambda keeps this object's address, so a ToneLog has to outlive the pages that ask for
        // tones while it is installed.
        previous = TonePreview::Install([this](const QString& file, QObject* parent) -> TonePreview* {
            return new Recorder(file, parent, this);
        });
    }
    ~ToneLog() { TonePreview::Install(previous); }

    // A player that makes no sound. It writes to the log from its destructor too, which lets a
    // test see when the page lets go of a preview.
    class Recorder : public TonePreview {
    public:
        Recorder(const QString& file, QObject* parent, ToneLog* log) : TonePreview(file, parent), m_log(log) {}
        // FileName() can still be called here because the TonePreview part is destroyed after this
        // body. The log must still exist at this point.
        ~Recorder() override { m_log->calls << "gone " + QFileInfo(FileName()).fileName(); }
        void Play() override { m_log->calls << "play " + QFileInfo(FileName()).fileName(); }
        void Stop() override { m_log->calls << "stop " + QFileInfo(FileName()).fileName(); }

    private:
        // Not owned; it points at the ToneLog whose maker made this recorder.
        ToneLog* m_log;
    };
};

// Looks through the whole widget tree below the page. A missing name, or the right name on a
// widget of another type, ends the program through qFatal(), so callers use the result without a
// null check.
template <typename T>
T* Child(QWidget& page, const char* name)
{
    T* child = page.findChild<T*>(QLatin1String(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// Reads a setting back through a QSettings of its own instead of trusting the fields of QSystem.
// Sync() comes first so that the file is up to date when it is read. A key that is not in the file
// gives an invalid QVariant, which callers use to tell "not stored" from an empty value.
QVariant StoredValue(const QString& key)
{
    QSystem::Instance()->m_pSystemConfigIni->Sync();
    QSettings file(QSystem::Instance()->m_pSystemConfigIni->FileName(), QSettings::IniFormat);
    return file.value(key);
}

}  // namespace

// Qt Test runs init() and cleanup() around every test function and every data row, so a row starts
// from the same settings whatever the row before it chose. Pages are built inside the tests, after
// init(), because they take their first state from QSystem.
class MonitorConfigTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // A fixed locale keeps texts that depend on it the same on every machine; the tests
        // compare English wording.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // Comes before the paths below, which are built from its Root().
        m_sandbox = std::make_unique<SettingsSandbox>();
        // This hash is the last part of the account's folder: with "H", a chosen /tmp/x becomes
        // /tmp/x/H.
        theClientApp.m_strAccountHash = QStringLiteral("H");
        QSystem* sys = QSystem::Instance();
        // Sets the path strings without making the folders. Tests that need a folder on disk make
        // it themselves, and the missing-folder row of openFolder() relies on that.
        sys->strCurCapPath = m_sandbox->Root() + "/Capture/H";
        sys->strCurRecPath = m_sandbox->Root() + "/Record/H";
        sys->MessagePrompt = true;
        // Matches btnTone1, so a new page starts with the first tone checked.
        sys->MessageVoice = sys->m_strAlarmSoundsPath + "/1.wav";
    }
    void cleanup()
    {
        // The client object is global and outlives the test, so the hash is taken back by hand.
        theClientApp.m_strAccountHash.clear();
        m_sandbox.reset();
    }

    void currentFolder_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("current");
        QTest::newRow("folder") << "/tmp/x" << "/tmp/x/H";
        QTest::newRow("folder with a slash") << "/tmp/x/" << "/tmp/x/H";
        // A root that already ends in a slash gets no second one: "/" gives "/H", not "//H". The
        // drive root row checks the same for "D:/".
        QTest::newRow("root") << "/" << "/H";
        QTest::newRow("drive folder") << "D:/Video" << "D:/Video/H";
        QTest::newRow("drive root") << "D:/" << "D:/H";
    }
    void currentFolder()
    {
        QFETCH(QString, root);
        QFETCH(QString, current);
        QCOMPARE(MonitorConfig::CurrentFolder(root, QStringLiteral("H")), current);
    }

    // Checks the state a new page takes from the values set in init(), and which parts of the form
    // stay hidden.
    void formAsShown()
    {
        MonitorConfig page;
        page.resize(1029, 760);
        page.show();
        // isVisible() is false for every child of a window that is not shown, so the checks for
        // hidden widgets mean something only after this.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.objectName(), QStringLiteral("MonitorConfig"));
        QVERIFY(!Child<QRadioButton>(page, "btnTone4")->isVisible());
        QVERIFY(!Child<QWidget>(page, "widget_6")->isVisible());
        QVERIFY(!Child<QWidget>(page, "frame")->isVisible());
        QVERIFY(!Child<QPushButton>(page, "btnUserAgreement")->isVisible());
        // The label is a single private-use character, which shows as a picture only with a font
        // that has a glyph for it.
        QCOMPARE(Child<QPushButton>(page, "btnBrowserCapture")->text(), QString(QChar(0xE691)));
        QCOMPARE(Child<QPushButton>(page, "btnBrowserRecord")->text(), QString(QChar(0xE691)));
        QVERIFY(Child<QRadioButton>(page, "btnTone1")->isChecked());
        QCOMPARE(Child<QLineEdit>(page, "edtCapture")->text(), m_sandbox->Root() + "/Capture/H");
        QCOMPARE(Child<QLineEdit>(page, "edtRecord")->text(), m_sandbox->Root() + "/Record/H");
        // Typing cannot change the path; it changes through the folder chooser.
        QVERIFY(Child<QLineEdit>(page, "edtCapture")->isReadOnly());
        QVERIFY(Child<QCheckBox>(page, "ckbNewMessage")->isChecked());
        QVERIFY(Child<QWidget>(page, "wgtSound")->isEnabled());
        page.grab().save(QStringLiteral("monitor_config.png"));
    }

    // With the program's style sheet the labels of the page's rows start at the same x.
    void rowLabelsLineUp()
    {
        QFile sheet(QCoreApplication::applicationDirPath() + QStringLiteral("/Skin/theme1/veskPro.qss"));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        // Set on the whole application before the page is made, so the page is laid out with the
        // sheet's sizes.
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        MonitorConfig page;
        page.resize(1029, 760);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The labels may have different parents, so their own x values cannot be compared. mapTo()
        // turns each into page coordinates.
        const int x = Child<QLabel>(page, "lblMessagePrompt")->mapTo(&page, QPoint(0, 0)).x();
        QStringList starts;
        for (const char* name : {"lblStoragePath", "lblAppName"})
            starts << QString::number(Child<QLabel>(page, name)->mapTo(&page, QPoint(0, 0)).x());
        // Cleared before the comparison, because a failing QCOMPARE returns from the function at
        // once and would leave the sheet on for later tests.
        qApp->setStyleSheet(QString());
        QCOMPARE(starts, QStringList({QString::number(x), QString::number(x)}));
    }

    void versionText_data()
    {
        QTest::addColumn<bool>("testBuild");
        QTest::addColumn<QString>("text");
        QTest::newRow("test build") << true << "Current Version: 3.1.7_2020-05-23";
        QTest::newRow("normal build") << false << "Current Version: 3.1.7";
    }
    void versionText()
    {
        QFETCH(bool, testBuild);
        QFETCH(QString, text);
        // Both fields are set before the page is made, since the label is read straight after
        // construction with no refresh in between.
        QSystem::Instance()->TestVersion = testBuild;
        QSystem::Instance()->m_strVersion = QStringLiteral("3.1.7");
        MonitorConfig page;
        QCOMPARE(Child<QLabel>(page, "labelCurrentVersion")->text(), text);
    }

    // A chosen folder: the root is stored, the account's folder below it shown and made (that
    // level only: a chosen folder that is gone by then is not made again); cancelling changes
    // nothing; a folder that cannot be made keeps the old setting.
    void chooseFolder_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("chosen");  // below the sandbox; "" cancels
        QTest::addColumn<bool>("exists");     // whether the chosen folder exists (the chooser's usual answer)
        QTest::addColumn<bool>("made");
        // The trailing slash is kept in the stored root ("x/") while the shown folder has one
        // separator ("x/H").
        QTest::newRow("snapshots, folder with a slash") << "btnBrowserCapture" << "x/" << true << true;
        QTest::newRow("recordings, new folder") << "btnBrowserRecord" << "Video" << true << true;
        QTest::newRow("snapshots, existing folder") << "btnBrowserCapture" << "Capture" << true << true;
        QTest::newRow("recordings, chosen folder gone") << "btnBrowserRecord" << "Video" << false << false;
        // Neither "new" nor "new/deep" exists, so making the account's folder would need its
        // parents made as well, which must not happen.
        QTest::newRow("recordings, missing parents") << "btnBrowserRecord" << "new/deep/Video" << false << false;
        QTest::newRow("cancelled") << "btnBrowserCapture" << "" << false << false;
        QTest::newRow("below a file") << "btnBrowserRecord" << "plain-file/Video" << false << false;
    }
    void chooseFolder()
    {
        QFETCH(QString, button);
        QFETCH(QString, chosen);
        QFETCH(bool, exists);
        QFETCH(bool, made);
        const bool capture = button == QLatin1String("btnBrowserCapture");
        const QString root = m_sandbox->Root();
        // Puts the account's folder in place beforehand for the "Capture" row, where the page then
        // has nothing to make.
        QDir(root).mkpath(QStringLiteral("Capture/H"));
        if (exists)
            QVERIFY(QDir(root).mkpath(chosen));
        // A regular file, so no folder can be made below it; the last data row chooses such a
        // path.
        QFile file(root + "/plain-file");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QSystem* sys = QSystem::Instance();
        const QString oldCurrent = capture ? sys->strCurCapPath : sys->strCurRecPath;
        const QString oldRoot = capture ? sys->CapturePath : sys->RecordPath;

        const QString key = capture ? "FileConfig/CapturePath" : "FileConfig/RecordPath";
        const QVariant storedBefore = StoredValue(key);
        MonitorConfig page;
        PromptAnswerer prompts;
        // Made after the page, so lines logged while the page was being built are not counted.
        LogCapture lines;
        // Cancelling is passed as a null string. Joining the empty name to the root would give
        // "<root>/", which is a real folder and not a cancel.
        const QString chosenPath = chosen.isEmpty() ? QString() : root + "/" + chosen;
        // The answer has to be waiting before the click, because click() runs the page's handler
        // before it returns.
        prompts.ExpectFolder(chosenPath);
        Child<QPushButton>(page, button.toLatin1().constData())->click();
        // Nothing left pending shows that the chooser was really opened; without this, the rows
        // that expect no change could pass on a button that does nothing.
        QCOMPARE(prompts.Pending(), 0);

        QLineEdit* edit = Child<QLineEdit>(page, capture ? "edtCapture" : "edtRecord");
        if (made) {
            const QString current = MonitorConfig::CurrentFolder(chosenPath, "H");
            // Checks CurrentFolder() against a path put together here, as the expected value above
            // comes from the same function: "x/" must end in "x/H" and "Video" in "Video/H".
            QVERIFY(current.endsWith(chosen.endsWith('/') ? chosen + "H" : chosen + "/H"));
            QVERIFY(QDir(current).exists());
            QCOMPARE(edit->text(), current);
            QCOMPARE(capture ? sys->strCurCapPath : sys->strCurRecPath, current);
            QCOMPARE(capture ? sys->CapturePath : sys->RecordPath, chosenPath);
            QCOMPARE(StoredValue(key).toString(), chosenPath);  // the root, not the account's folder
            QCOMPARE(prompts.Toasts().size(), 1);
            QCOMPARE(prompts.Toasts().front().text, QStringLiteral("Setting is updated"));
            QVERIFY(prompts.Toasts().front().success);
            // Capture/H existed before the click, so that row has no mkdir line to expect. The
            // other successful rows log exactly one.
            if (chosen != QLatin1String("Capture"))
                QCOMPARE(lines.With(capture ? "mkdir: dirCap[" : "mkdir: dirRec[").size(), size_t(1));
        } else {
            QCOMPARE(edit->text(), oldCurrent);
            QCOMPARE(capture ? sys->strCurCapPath : sys->strCurRecPath, oldCurrent);
            QCOMPARE(capture ? sys->CapturePath : sys->RecordPath, oldRoot);
            // Compared as QVariant, not as text, so a key that was absent before must still be
            // absent: an invalid value is not turned into an empty string.
            QCOMPARE(StoredValue(key), storedBefore);
            if (chosen.isEmpty()) {
                QVERIFY(prompts.Toasts().isEmpty());
            } else {
                QVERIFY(!QFileInfo::exists(chosenPath));  // no missing parent made
                QCOMPARE(prompts.Toasts().size(), 1);
                QVERIFY(!prompts.Toasts().front().success);
                QCOMPARE(prompts.Toasts().front().text, QStringLiteral("The folder could not be created."));
                // The prefix can be fixed to dirRec because the failing rows that choose a folder
                // all use the recordings button. A failing snapshots row would need the prefix
                // picked by button.
                const auto failed = lines.With("mkdir failed: dirRec[");
                QCOMPARE(failed.size(), size_t(1));
                // LogCapture puts the level and a space before the line. Comparing the space too
                // keeps a level such as 60 from passing as 6.
                QCOMPARE(failed.front().substr(0, 2), std::string("6 "));
            }
        }
    }

    // A chosen folder whose account folder another user planted (their link, their folder), or
    // one every user may change: refused with its reason naming the folder, the old setting kept,
    // and nothing made or written where the planted name leads. Just inside: the person's own
    // folder already at the name is taken.
    void plantedAccountFolderIsRefused_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("needsRoot");
        QTest::newRow("another user's link to their folder") << "their-link" << true << true;
        QTest::newRow("another user's folder") << "their-folder" << true << true;
        QTest::newRow("a chosen folder every user may write") << "open-chosen" << true << false;
        QTest::newRow("the person's own folder") << "own-folder" << false << false;
    }
    void plantedAccountFolderIsRefused()
    {
        QFETCH(QString, planted);
        QFETCH(bool, refused);
        QFETCH(bool, needsRoot);
        // Giving a file to another user needs root, so without it these rows are reported as
        // skipped, not failed.
        if (needsRoot && ::geteuid() != 0)
            QSKIP("another user's folder or link can be made only by root");
        // It only has to differ from the user running the test, which is root in the rows that use
        // it.
        constexpr uid_t kOther = 65534;
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString chosen = scratch.path() + "/Shared";
        const QString victim = scratch.path() + "/victim";
        QVERIFY(QDir().mkpath(chosen));
        QVERIFY(QDir().mkpath(victim));
        // 01777 lets everyone write but, through the sticky bit, lets users remove or rename only
        // their own entries, as in /tmp. The planted rows use it so that a refusal comes from the
        // planted name and not from the chosen folder; 0777 without the bit is the open-chosen
        // case. chmod() is used because the mode given to mkdir() is cut by the umask.
        QCOMPARE(::chmod(QFile::encodeName(chosen).constData(), planted == "open-chosen" ? 0777 : 01777), 0);
        const QString account = MonitorConfig::CurrentFolder(chosen, theClientApp.m_strAccountHash);
        const QByteArray accountName = QFile::encodeName(account);
        if (planted == "their-link") {
            QCOMPARE(::chown(QFile::encodeName(victim).constData(), kOther, kOther), 0);
            QCOMPARE(::symlink(QFile::encodeName(victim).constData(), accountName.constData()), 0);
            // lchown() changes the owner of the link itself. chown() would follow it to the victim
            // folder and leave the link belonging to the test's user.
            QCOMPARE(::lchown(accountName.constData(), kOther, kOther), 0);
        } else if (planted == "their-folder") {
            QCOMPARE(::mkdir(accountName.constData(), 0777), 0);
            QCOMPARE(::chown(accountName.constData(), kOther, kOther), 0);
        } else if (planted == "own-folder") {
            // Made by the test's own user and closed to others: the case that must be accepted
            // even though the name is already taken.
            QCOMPARE(::mkdir(accountName.constData(), 0700), 0);
        }
        QSystem* sys = QSystem::Instance();
        const QString oldCurrent = sys->strCurCapPath;
        const QVariant storedBefore = StoredValue("FileConfig/CapturePath");
        MonitorConfig page;
        PromptAnswerer prompts;
        prompts.ExpectFolder(chosen);
        Child<QPushButton>(page, "btnBrowserCapture")->click();
        QCOMPARE(prompts.Pending(), 0);
        QCOMPARE(prompts.Toasts().size(), 1);
        if (refused) {
            QVERIFY(!prompts.Toasts().front().success);
            const QString text = prompts.Toasts().front().text;
            // With an empty folder name, the part before the first colon is the fixed start of the
            // message, so the test follows its wording without repeating it.
            QVERIFY2(text.startsWith(MonitorConfig::FolderRefusedText(QString()).section(QLatin1Char(':'), 0, 0)),
                     qPrintable(text));
            // The message must name the folder at fault: the chosen one when everyone may write to
            // it, otherwise the account's folder below it.
            QVERIFY2(text.contains(planted == "open-chosen" ? chosen : account), qPrintable(text));
            QCOMPARE(sys->strCurCapPath, oldCurrent);
            QCOMPARE(StoredValue("FileConfig/CapturePath"), storedBefore);
            QCOMPARE(Child<QLineEdit>(page, "edtCapture")->text(), oldCurrent);
            // Hidden and System are added so that dot files and broken links would count as
            // something written there too.
            QVERIFY(QDir(victim).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
            if (planted == "open-chosen")
                QVERIFY(!QFileInfo::exists(account));  // nothing made in it
        } else {
            QCOMPARE(prompts.Toasts().front().text, QStringLiteral("Setting is updated"));
            QCOMPARE(sys->strCurCapPath, account);
            // The accepted folder lies in the scratch directory, which is deleted when this
            // function ends, so the path is put back.
            sys->strCurCapPath = oldCurrent;
        }
    }

    void openFolder_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("exists");
        QTest::newRow("snapshots") << "btnOpenCaptureFile" << true;
        QTest::newRow("recordings") << "btnOpenRecordFile" << true;
        QTest::newRow("missing snapshot folder") << "btnOpenCaptureFile" << false;
    }
    void openFolder()
    {
        QFETCH(QString, button);
        QFETCH(bool, exists);
        const bool capture = button == QLatin1String("btnOpenCaptureFile");
        const QString folder = capture ? QSystem::Instance()->strCurCapPath : QSystem::Instance()->strCurRecPath;
        // The row for a missing folder skips this and depends on the new sandbox that init() makes
        // for it.
        if (exists)
            QVERIFY(QDir().mkpath(folder));
        desktop::UrlOpenerDouble opener;
        desktop::UrlOpener* previous = LinkOpener::Install(&opener);
        MonitorConfig page;
        PromptAnswerer prompts;
        Child<QPushButton>(page, button.toLatin1().constData())->click();
        // Put back before the checks: a failing one returns early and would leave LinkOpener
        // pointing at a double that no longer exists.
        LinkOpener::Install(previous);
        if (exists) {
            QCOMPARE(opener.Opened().size(), 1);
            QCOMPARE(opener.Opened().front().toLocalFile(), folder);
            QVERIFY(prompts.Toasts().isEmpty());
        } else {
            QVERIFY(opener.Opened().isEmpty());
            QCOMPARE(prompts.Toasts().size(), 1);
            QCOMPARE(prompts.Toasts().front().text, QStringLiteral("Path is not exist."));
            QVERIFY(!prompts.Toasts().front().success);
        }
    }

    void privacyStatementOpensInTheBrowser()
    {
        desktop::UrlOpenerDouble opener;
        desktop::UrlOpener* previous = LinkOpener::Install(&opener);
        MonitorConfig page;
        // Calls the slot directly, so the page need not be shown or a button found.
        page.OnBtnPrivateLicense();
        LinkOpener::Install(previous);
        QCOMPARE(opener.Opened().size(), 1);
        // Scheme and path are checked but the host is not, so this test holds for whichever host
        // the page uses.
        QCOMPARE(opener.Opened().front().scheme(), QStringLiteral("https"));
        QCOMPARE(opener.Opened().front().path(), QStringLiteral("/VeskPC/agreement/internal/declare_privacy.html"));
    }

    // Turning the prompt off disables the tones, stores it and says so; a change made by the
    // alarm pop-up reaches an open page; other names are ignored.
    void alarmPromptSwitch()
    {
        MonitorConfig page;
        page.show();
        PromptAnswerer prompts;
        QCheckBox* box = Child<QCheckBox>(page, "ckbNewMessage");
        QWidget* tones = Child<QWidget>(page, "wgtSound");
        // The box starts checked because init() turned the prompt on, so one click turns it off.
        box->click();
        QVERIFY(!box->isChecked());
        QVERIFY(!tones->isEnabled());
        QCOMPARE(QSystem::Instance()->MessagePrompt, false);
        QCOMPARE(StoredValue("NormalConfig/MessagePrompt").toInt(), 0);
        QCOMPARE(prompts.Toasts().size(), 1);
        QCOMPARE(prompts.Toasts().front().text, QStringLiteral("Setting is updated"));

        // The field is changed without a signal, then another setting's name is announced. The box
        // staying off shows that the page filters by name, since a refresh at that moment would
        // already have read true.
        QSystem::Instance()->MessagePrompt = true;
        emit QSystem::Instance()->SignalValueChanged(QStringLiteral("MessageVoice"));
        QVERIFY(!box->isChecked());
        emit QSystem::Instance()->SignalValueChanged(QStringLiteral("MessagePrompt"));
        QVERIFY(box->isChecked());
        QVERIFY(tones->isEnabled());
        // Still the one message from the click: following a change made elsewhere does not
        // announce it again.
        QCOMPARE(prompts.Toasts().size(), 1);
    }

    // The tone already chosen: nothing; another: stored, said and previewed; a third while the
    // preview plays: the first preview is stopped and gone before the next one starts.
    void toneChoice()
    {
        // Declared before the page so that it is destroyed after it; the last preview belongs to
        // the page and writes its "gone" line as the page goes away.
        ToneLog tones;
        MonitorConfig page;
        page.show();
        PromptAnswerer prompts;
        const QString folder = QSystem::Instance()->m_strAlarmSoundsPath;

        Child<QRadioButton>(page, "btnTone1")->click();
        QVERIFY(tones.calls.isEmpty());
        QVERIFY(prompts.Toasts().isEmpty());
        // An invalid value means that the key was not written at all, although QSystem holds a
        // tone in memory.
        QVERIFY(!StoredValue("NormalConfig/MessageVoice").isValid());

        Child<QRadioButton>(page, "btnTone2")->click();
        QCOMPARE(QSystem::Instance()->MessageVoice, folder + "/2.wav");
        QCOMPARE(StoredValue("NormalConfig/MessageVoice").toString(), folder + "/2.wav");
        QCOMPARE(prompts.Toasts().size(), 1);
        QCOMPARE(tones.calls, QStringList({"play 2.wav"}));
        // With the page as parent, a preview still playing when the page closes is deleted with
        // it.
        QCOMPARE(page.CurrentTone()->parent(), static_cast<QObject*>(&page));

        Child<QRadioButton>(page, "btnTone3")->click();
        // No event loop runs between the click and this check, so the old preview has to be
        // deleted directly; one left to deleteLater() would have no "gone" line yet.
        QCOMPARE(tones.calls, QStringList({"play 2.wav", "stop 2.wav", "gone 2.wav", "play 3.wav"}));
        QCOMPARE(StoredValue("NormalConfig/MessageVoice").toString(), folder + "/3.wav");
        QCOMPARE(prompts.Toasts().size(), 2);
    }

    // A stored tone that is none of the three leaves the buttons as they were.
    void unknownToneChangesNoButton()
    {
        // Set before the page is made, so the first loop checks construction and the part after it
        // checks RefreshConfig() with a button already chosen.
        QSystem::Instance()->MessageVoice = QStringLiteral("/elsewhere/ring.wav");
        MonitorConfig page;
        for (const char* name : {"btnTone1", "btnTone2", "btnTone3"})
            QVERIFY(!Child<QRadioButton>(page, name)->isChecked());
        Child<QRadioButton>(page, "btnTone2")->setChecked(true);
        page.RefreshConfig();
        QVERIFY(Child<QRadioButton>(page, "btnTone2")->isChecked());
    }

private:
    // Empty between tests; init() fills it and cleanup() destroys it, so two sandboxes do not
    // exist at once.
    std::unique_ptr<SettingsSandbox> m_sandbox;
};

// Supplies main() with a QApplication, which the widgets need. The .moc include below it is
// required because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(MonitorConfigTest)
#include "MonitorConfigTest.moc"
