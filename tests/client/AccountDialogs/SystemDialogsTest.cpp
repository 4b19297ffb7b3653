// The feedback, cloud-decode and test-configuration dialogs: the feedback's byte counter and
// cut-back (UTF-8), the e-mail check on the whole text, how each dialog is left, and the test
// configuration's fields, presets, saving and the end of the event loops after saving.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include "PromptAnswerer.h"
#include "SettingsSandbox.h"
#include "System/CloudDecodeConfirmDlg.h"
#include "System/FeedbackDlg.h"
#include "System/QSystem.h"
#include "System/TestVersionConfigs.h"

namespace {

// Looks up a descendant widget by object name and type. A missing child ends the whole run through
// qFatal, so callers use the result without a null check. T may be a base class of the real
// widget, as findChild accepts derived types.
template <typename T>
T* Child(QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// Test text whose byte length is three times its character count: Cjk(80) is 80 UTF-16 units but
// exactly 240 bytes.
QString Cjk(int count)
{
    return QString(count, QChar(0x4E2D));  // 中, three bytes in UTF-8
}

// Builds the exact label text for a number of remaining bytes, so a change in the dialog's wording
// has to be made here too.
QString Counter(int remaining)
{
    return QStringLiteral("You can input %1 characters").arg(remaining);
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after. init and cleanup run around each row, not just around each function, so
// a row starts with a new sandbox and a new prompt answerer.
class SystemDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The sandbox comes first because settings have to be in place before a dialog is built;
    // cleanup releases the two in the opposite order.
    void init()
    {
        m_sandbox = std::make_unique<SettingsSandbox>();
        m_prompts = std::make_unique<PromptAnswerer>();
    }
    void cleanup()
    {
        // A prompt that no test announced fails the test here, even if its own checks passed.
        QCOMPARE(m_prompts->Unexpected(), QStringList());
        m_prompts.reset();
        m_sandbox.reset();
    }

    // ---- Feedback ----
    void feedbackCounterCountsUtf8Bytes_data()
    {
        // The remaining count is 240 minus the UTF-8 bytes of the text without blanks at its ends,
        // while the kept text may still hold those blanks. For " \t abc \t" only abc counts: 240 -
        // 3 = 237.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("remaining");
        QTest::newRow("nothing") << QString() << QString() << 240;
        QTest::newRow("three letters") << "abc" << "abc" << 237;
        QTest::newRow("blanks at the ends") << " \t abc \t" << " \t abc \t" << 237;
        QTest::newRow("blanks inside count") << "a b\tc" << "a b\tc" << 235;
        // Line breaks are not blanks for the trimming, so both count: 240 - 4 = 236.
        QTest::newRow("line breaks count") << "\nab\n" << "\nab\n" << 236;
        QTest::newRow("three CJK") << Cjk(3) << Cjk(3) << 231;
        QTest::newRow("80 CJK reach the limit") << Cjk(80) << Cjk(80) << 0;
        QTest::newRow("300 letters pasted") << QString(300, QLatin1Char('a')) << QString(240, QLatin1Char('a')) << 0;
        // The input is 3 + 99 * 3 = 300 bytes. Cutting leaves 3 + 79 * 3 = 240, so the last kept
        // character ends exactly on the limit.
        QTest::newRow("300 bytes ending on the limit") << "xyz" + Cjk(99) << "xyz" + Cjk(79) << 0;
        // After xy and 79 characters the text has 2 + 237 = 239 bytes. The next character would
        // need three more, so it is dropped whole and one byte stays free. The z behind it would
        // fit in that byte but goes as well, because the cut keeps only a leading part.
        QTest::newRow("a character straddling the limit goes whole")
            << "xy" + Cjk(99) + "z" << "xy" + Cjk(79) << 1;
        // Cutting works on the trimmed text. If the two leading blanks took part, only 238 letters
        // would remain instead of 240.
        QTest::newRow("blanks at the ends go when cut")
            << "  " + QString(250, QLatin1Char('b')) << QString(240, QLatin1Char('b')) << 0;
    }
    void feedbackCounterCountsUtf8Bytes()
    {
        QFETCH(QString, input);
        QFETCH(QString, kept);
        QFETCH(int, remaining);
        FeedbackDlg dlg(nullptr);
        // A new dialog has to show the full allowance before a text change has triggered the
        // counter.
        QCOMPARE(Child<QLabel>(&dlg, "labelTip")->text(), Counter(240));
        auto* edit = Child<QTextEdit>(&dlg, "edtFeedback");
        edit->insertPlainText(input);  // as a paste
        QCOMPARE(dlg.GetFeedback(), kept);
        QCOMPARE(Child<QLabel>(&dlg, "labelTip")->text(), Counter(remaining));
        // The limit holds for the trimmed text, not for the raw text, which can be longer by the
        // blanks at its ends.
        QVERIFY(FeedbackDlg::ByteLength(FeedbackDlg::TrimBlank(kept)) <= 240);
    }

    void feedbackCutKeepsWholeCharacters()
    {
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // four bytes, two UTF-16 units
        // The whole text is 2 + 4 = 6 bytes. With a limit of 5 the emoji has to go completely:
        // cutting between its two UTF-16 units would leave half a surrogate pair, which is not
        // valid text.
        QCOMPARE(FeedbackDlg::CutToByteLength("ab" + emoji, 5), QStringLiteral("ab"));
        QCOMPARE(FeedbackDlg::CutToByteLength("ab" + emoji, 6), "ab" + emoji);
        // Two characters need six bytes, so a limit of 5 leaves one character and two unused
        // bytes.
        QCOMPARE(FeedbackDlg::CutToByteLength(Cjk(2), 5), Cjk(1));
        // Trimming removes spaces and tabs only and stops at the first line break from either end,
        // so the blanks beyond the breaks go and the breaks stay.
        QCOMPARE(FeedbackDlg::TrimBlank(" \t\na b\n\t "), QStringLiteral("\na b\n"));
    }

    void feedbackTypingKeepsTheCursor()
    {
        FeedbackDlg dlg(nullptr);
        auto* edit = Child<QTextEdit>(&dlg, "edtFeedback");
        // 240 letters fill the limit exactly, so the single letter inserted below is enough to
        // trigger a cut.
        edit->setPlainText(QString(240, QLatin1Char('a')));
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(10);
        edit->setTextCursor(cursor);
        edit->insertPlainText(QStringLiteral("b"));  // one byte over: the last letter goes
        QCOMPARE(dlg.GetFeedback().size(), 240);
        // The cut takes from the end of the text, not from the place of typing, so the new letter
        // stays at index 10. The cursor has to stand right behind it, at 11, or the next key would
        // land somewhere else.
        QCOMPARE(dlg.GetFeedback().at(10), QLatin1Char('b'));
        QCOMPARE(edit->textCursor().position(), 11);
    }

    // The feedback text is checked before the address, and an empty address is allowed. The toast
    // column therefore holds the first complaint only: the row with no text has a valid address
    // and still expects the feedback message.
    void feedbackSubmitChecksTextAndWholeAddress_data()
    {
        QTest::addColumn<QString>("feedback");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("toast");  // empty: accepted
        QTest::newRow("empty e-mail") << "works" << "" << "";
        QTest::newRow("valid") << "works" << "ab.c_d@mail-1.example.org" << "";
        QTest::newRow("one-letter parts") << "works" << "a@bc.de" << "";
        // Guards the dot in the address pattern: read as a wildcard it would match the X, and
        // a@bcXde would pass.
        QTest::newRow("dot as any character") << "works" << "a@bcXde" << "Please input right email!";
        // This row and the next contain a valid address with text before or after it. They fail
        // only if the check covers the whole input instead of searching inside it.
        QTest::newRow("address inside other text") << "works" << "write to ab@cd.ef" << "Please input right email!";
        QTest::newRow("address with a tail") << "works" << "ab@cd.ef x" << "Please input right email!";
        QTest::newRow("unfinished") << "works" << "ab@cd" << "Please input right email!";
        QTest::newRow("one-character domain name") << "works" << "ab@c.de" << "Please input right email!";
        QTest::newRow("upper case") << "works" << "Ab@cd.ef" << "Please input right email!";
        QTest::newRow("blanks only") << " \t " << "" << "Please input feedback!";
        QTest::newRow("nothing") << "" << "ab@cd.ef" << "Please input feedback!";
        // Accepted, because trimming leaves line breaks alone and the text is therefore not empty.
        QTest::newRow("line breaks only") << "\n\n" << "" << "";
    }
    void feedbackSubmitChecksTextAndWholeAddress()
    {
        QFETCH(QString, feedback);
        QFETCH(QString, email);
        QFETCH(QString, toast);
        FeedbackDlg dlg(nullptr);
        dlg.show();
        Child<QTextEdit>(&dlg, "edtFeedback")->setPlainText(feedback);
        Child<QLineEdit>(&dlg, "edtEmail")->setText(email);  // bypasses the keystroke check
        // IsEmail has to be false for an empty address although submitting accepts one, so the
        // dialog treats empty as a separate case. Rows that expect the feedback message are
        // skipped, since their toast says nothing about the address.
        if (toast != QLatin1String("Please input feedback!"))
            QCOMPARE(FeedbackDlg::IsEmail(email), toast.isEmpty() && !email.isEmpty());
        QTest::mouseClick(Child<QPushButton>(&dlg, "btnSubmit"), Qt::LeftButton);
        if (toast.isEmpty()) {
            QVERIFY(m_prompts->Toasts().isEmpty());
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(dlg.isHidden());
            QCOMPARE(dlg.GetFeedback(), feedback);
            QCOMPARE(dlg.GetEmail(), email);
        } else {
            QCOMPARE(m_prompts->Toasts().size(), 1);
            QCOMPARE(m_prompts->Toasts().first().text, toast);
            QCOMPARE(m_prompts->Toasts().first().success, false);
            QCOMPARE(m_prompts->Toasts().first().parent, static_cast<QWidget*>(&dlg));
            // Rejected is also the result of a dialog that was never closed, so visibility is what
            // shows that a refused submit leaves the dialog open for correction.
            QVERIFY(dlg.isVisible());
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
        }
    }

    void feedbackEmailTakesOnlyKeystrokesThatCanGrowIntoAnAddress()
    {
        FeedbackDlg dlg(nullptr);
        auto* email = Child<QLineEdit>(&dlg, "edtEmail");
        // Each key is judged with the text typed so far, so an unfinished address such as ac@ has
        // to be allowed on the way. The upper-case letters and the blanks are swallowed one by
        // one, and typing goes on after them.
        QTest::keyClicks(email, QStringLiteral("aB c@dXd.e f"));
        QCOMPARE(email->text(), QStringLiteral("ac@dd.ef"));
    }

    void feedbackCancelAndCloseReject()
    {
        for (const char* button : {"btnCancel", "btnClose"}) {
            FeedbackDlg dlg(nullptr);
            dlg.show();
            // This text would pass a submit, so the rejected result cannot come from a failed
            // check.
            Child<QTextEdit>(&dlg, "edtFeedback")->setPlainText(QStringLiteral("fine"));
            // QAbstractButton lets one lookup serve both names, whichever button class each of
            // them has.
            QTest::mouseClick(Child<QAbstractButton>(&dlg, button), Qt::LeftButton);
            QVERIFY2(dlg.isHidden(), button);
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
        }
    }

    // ---- Cloud decode ----
    void cloudDecodeAnswersOkCancelAndClose_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << "btnOK" << int(QDialog::Accepted);
        QTest::newRow("Cancel") << "btnCancel" << int(QDialog::Rejected);
        QTest::newRow("close") << "btnClose" << int(QDialog::Rejected);
    }
    void cloudDecodeAnswersOkCancelAndClose()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        CloudDecodeConfirmDlg dlg(nullptr);
        QCOMPARE(dlg.size(), QSize(328, 235));
        QCOMPARE(Child<QLabel>(&dlg, "labelTip")->text(), QStringLiteral("Are you sure to close cloud decode?"));
        QCOMPARE(Child<QPushButton>(&dlg, "btnClose")->toolTip(), QStringLiteral("Close"));
        // A new dialog already has the result 0, which equals Rejected. Starting from -1 makes the
        // Cancel and close rows prove that the click really set the result.
        dlg.setResult(-1);
        dlg.show();
        QTest::mouseClick(Child<QPushButton>(&dlg, button.toLatin1().constData()), Qt::LeftButton);
        QVERIFY(dlg.isHidden());
        QCOMPARE(dlg.result(), result);
    }

    // ---- Test configuration ----
    void testConfigShowsDefaultsWithoutKeys()
    {
        // No domain keys and an empty system configuration, so the values below are defaults.
        WriteSettings(true, QByteArray());
        TestVersionConfigs dlg(nullptr);
        QCOMPARE(dlg.size(), QSize(900, 552));
        QCOMPARE(Text(&dlg, "edtServer"), QString());
        QCOMPARE(Text(&dlg, "edtPort"), QStringLiteral("0"));
        QCOMPARE(Child<QComboBox>(&dlg, "cmbProtocol")->currentText(), QStringLiteral("HTTPS"));
        QVERIFY(Child<QCheckBox>(&dlg, "chkFromServer")->isChecked());
        QCOMPARE(Text(&dlg, "edtJsServerPrefix"), QStringLiteral("https://"));
        QCOMPARE(Text(&dlg, "edtJsServer"), QString());
        QCOMPARE(Text(&dlg, "edtJsServerVersion"), QStringLiteral("1.0.0"));
        QCOMPARE(Text(&dlg, "P2PAddrEdit"), QString());
        QCOMPARE(Text(&dlg, "P2PPortEdit"), QStringLiteral("0"));
        QVERIFY(Child<QRadioButton>(&dlg, "rbtnError")->isChecked());
        QVERIFY(Child<QRadioButton>(&dlg, "rbtnNative")->isChecked());
        // The edition buttons show the Native setting but cannot be changed in this dialog.
        QVERIFY(!Child<QRadioButton>(&dlg, "rbtnNative")->isEnabled());
        QVERIFY(!Child<QRadioButton>(&dlg, "rbtnOverseas")->isEnabled());
    }

    void testConfigShowsStoredValues()
    {
        // With Native=0 the values come from the section Domain_en, and the P2P keys carry the
        // suffix _en. The native tests use the section Domain instead.
        WriteSettings(false, "[Domain_en]\nServerAddress=cloud.test.invalid\nServerPort=8443\nHttps=0\n"
                             "FromServer=0\nApiName=pages.test.invalid\nP2PSvr_en=p2p.test.invalid\nP2PPort_en=7000\n",
                      "[NormalConfig]\nLogLevel=0\n");
        TestVersionConfigs dlg(nullptr);
        QCOMPARE(Text(&dlg, "edtServer"), QStringLiteral("cloud.test.invalid"));
        QCOMPARE(Text(&dlg, "edtPort"), QStringLiteral("8443"));
        QCOMPARE(Child<QComboBox>(&dlg, "cmbProtocol")->currentText(), QStringLiteral("HTTP"));
        QVERIFY(!Child<QCheckBox>(&dlg, "chkFromServer")->isChecked());
        QCOMPARE(Text(&dlg, "edtJsServer"), QStringLiteral("pages.test.invalid"));
        // No version was written above, so this is the default of the international edition; the
        // native edition starts with 1.0.0.
        QCOMPARE(Text(&dlg, "edtJsServerVersion"), QStringLiteral("2.1.0"));
        QCOMPARE(Text(&dlg, "P2PAddrEdit"), QStringLiteral("p2p.test.invalid"));
        QCOMPARE(Text(&dlg, "P2PPortEdit"), QStringLiteral("7000"));
        // A stored log level of 0 selects the button for all logs; the tests below pair 5 with the
        // error button.
        QVERIFY(Child<QRadioButton>(&dlg, "rbtnAll")->isChecked());
        QVERIFY(Child<QRadioButton>(&dlg, "rbtnOverseas")->isChecked());
    }

    void testConfigPresetsFillHostsAndLogLevel_data()
    {
        QTest::addColumn<bool>("native");
        QTest::addColumn<bool>("testing");
        QTest::newRow("domestic test") << true << true;
        QTest::newRow("domestic production") << true << false;
        QTest::newRow("international test") << false << true;
        QTest::newRow("international production") << false << false;
    }
    void testConfigPresetsFillHostsAndLogLevel()
    {
        QFETCH(bool, native);
        QFETCH(bool, testing);
        // The stored level is the opposite of what the preset selects, 5 before a testing preset
        // and 0 before a production one, so the button checked afterwards must come from the
        // preset.
        WriteSettings(native, QByteArray(), testing ? "[NormalConfig]\nLogLevel=5\n" : "[NormalConfig]\nLogLevel=0\n");
        TestVersionConfigs dlg(nullptr);
        // Every field is moved away from the preset's value first, so a field the preset forgets
        // to fill shows up. The version and the P2P fields get marks of their own because the
        // preset must leave them alone.
        Set(&dlg, "edtPort", "1");
        Child<QComboBox>(&dlg, "cmbProtocol")->setCurrentIndex(1);
        Child<QCheckBox>(&dlg, "chkFromServer")->setChecked(false);
        Set(&dlg, "edtJsServerPrefix", "http://");
        Set(&dlg, "edtJsServerVersion", "9.9.9");
        Set(&dlg, "P2PAddrEdit", "p2p.keep.invalid");
        Set(&dlg, "P2PPortEdit", "1234");
        QTest::mouseClick(Child<QPushButton>(&dlg, testing ? "btnLoadTestingSettings" : "btnLoadOnlineSettings"),
                          Qt::LeftButton);
        const TestVersionConfigs::Preset preset = TestVersionConfigs::PresetOf(native, testing);
        QCOMPARE(Text(&dlg, "edtServer"), QString::fromLatin1(preset.server));
        // The top-level domain .invalid is reserved and does not resolve, so a preset cannot lead
        // to a real server.
        QVERIFY(Text(&dlg, "edtServer").endsWith(QLatin1String(".invalid")));
        QCOMPARE(Text(&dlg, "edtPort"), QStringLiteral("443"));
        QCOMPARE(Child<QComboBox>(&dlg, "cmbProtocol")->currentIndex(), 0);
        QVERIFY(Child<QCheckBox>(&dlg, "chkFromServer")->isChecked());
        QCOMPARE(Text(&dlg, "edtJsServerPrefix"), QStringLiteral("https://"));
        // The native edition adds a path to the preset's web host, while the international edition
        // uses the host as it stands.
        QCOMPARE(Text(&dlg, "edtJsServer"),
                 native ? QString::fromLatin1(preset.web) + QStringLiteral("/webFront/PCWeb_Enterprise")
                        : QString::fromLatin1(preset.web));
        QVERIFY(QString::fromLatin1(preset.web).endsWith(QLatin1String(".invalid")));
        QCOMPARE(Child<QRadioButton>(&dlg, "rbtnAll")->isChecked(), testing);
        QCOMPARE(Child<QRadioButton>(&dlg, "rbtnError")->isChecked(), !testing);
        // The edition stays as it was.
        QCOMPARE(Child<QRadioButton>(&dlg, "rbtnNative")->isChecked(), native);
        QCOMPARE(Child<QRadioButton>(&dlg, "rbtnOverseas")->isChecked(), !native);
        QCOMPARE(Text(&dlg, "edtJsServerVersion"), QStringLiteral("9.9.9"));
        QCOMPARE(Text(&dlg, "P2PAddrEdit"), QStringLiteral("p2p.keep.invalid"));
        QCOMPARE(Text(&dlg, "P2PPortEdit"), QStringLiteral("1234"));
        // The four presets differ.
        QVERIFY(QString::fromLatin1(TestVersionConfigs::PresetOf(native, !testing).server) != Text(&dlg, "edtServer"));
        QVERIFY(QString::fromLatin1(TestVersionConfigs::PresetOf(!native, testing).server) != Text(&dlg, "edtServer"));
    }

    void testConfigRefusedConfirmationStoresNothing()
    {
        WriteSettings(true, "[Domain]\nServerAddress=before.invalid\n", "[NormalConfig]\nLogLevel=5\n");
        TestVersionConfigs dlg(nullptr);
        dlg.show();
        Set(&dlg, "edtServer", "after.invalid");
        Child<QRadioButton>(&dlg, "rbtnAll")->setChecked(true);
        // The answer is arranged before the click, because the question appears while the click is
        // being handled. The text asks whether to save and close the client.
        m_prompts->ExpectMsgBox(QStringLiteral("确定保存，并关闭客户端？"), ModalPrompts::kRefused);
        QTest::mouseClick(Child<QPushButton>(&dlg, "btnOk"), Qt::LeftButton);
        // Nothing pending means the question really was asked; without this check a button that
        // did nothing would pass too.
        QCOMPARE(m_prompts->Pending(), 0);
        QVERIFY(dlg.isVisible());
        QCOMPARE(QSystem::Instance()->ServerAddress, QStringLiteral("before.invalid"));
        QCOMPARE(QSystem::Instance()->LogLevel, 5);
        // The first two comparisons look at the values in memory. Reloading repeats them against
        // the files, which catches a save that wrote to disk without touching memory.
        SettingsSandbox::ReloadSettings();
        QCOMPARE(QSystem::Instance()->ServerAddress, QStringLiteral("before.invalid"));
        QCOMPARE(QSystem::Instance()->LogLevel, 5);
    }

    // Cancel hides the dialog without resetting its fields. Code that shows the same instance
    // again gets the abandoned edits back, while the settings keep the old address.
    void testConfigCancelKeepsEditsInTheSameInstance()
    {
        WriteSettings(true, "[Domain]\nServerAddress=before.invalid\n");
        TestVersionConfigs dlg(nullptr);
        dlg.show();
        Set(&dlg, "edtServer", "edited.invalid");
        QTest::mouseClick(Child<QPushButton>(&dlg, "btnCancel"), Qt::LeftButton);
        QVERIFY(dlg.isHidden());
        dlg.show();
        QCOMPARE(Text(&dlg, "edtServer"), QStringLiteral("edited.invalid"));
        QCOMPARE(QSystem::Instance()->ServerAddress, QStringLiteral("before.invalid"));
    }

    // A port has to be a number as a whole once blanks are trimmed: " 443 " gives 443, but "44x"
    // gives 0, not 44. The log level stored is 0 for all logs and 5 otherwise.
    void testConfigSavesTrimmedValuesAndEndsTheEventLoops_data()
    {
        QTest::addColumn<bool>("native");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("storedPort");
        QTest::addColumn<bool>("all");
        QTest::addColumn<int>("logLevel");
        QTest::newRow("port in blanks, all logs") << true << " 443 " << 443 << true << 0;
        QTest::newRow("letters as port, default logs") << true << "abc" << 0 << false << 5;
        QTest::newRow("international, digits and letters") << false << "44x" << 0 << true << 0;
    }
    void testConfigSavesTrimmedValuesAndEndsTheEventLoops()
    {
        QFETCH(bool, native);
        QFETCH(QString, port);
        QFETCH(int, storedPort);
        QFETCH(bool, all);
        QFETCH(int, logLevel);
        // Again the stored level is the opposite of the choice made below, so the final value can
        // only come from the save.
        WriteSettings(native, QByteArray(), all ? "[NormalConfig]\nLogLevel=5\n" : "[NormalConfig]\nLogLevel=0\n");
        TestVersionConfigs dlg(nullptr);
        dlg.show();
        Set(&dlg, "edtServer", "  cloud.saved.invalid ");
        Set(&dlg, "edtPort", port);
        Child<QComboBox>(&dlg, "cmbProtocol")->setCurrentIndex(1);
        Child<QCheckBox>(&dlg, "chkFromServer")->setChecked(false);
        Set(&dlg, "edtJsServerPrefix", " http:// ");
        Set(&dlg, "edtJsServer", " pages.saved.invalid/path ");
        Set(&dlg, "edtJsServerVersion", " 3.0.1 ");
        Set(&dlg, "P2PAddrEdit", " p2p.saved.invalid ");
        Set(&dlg, "P2PPortEdit", " 7001 ");
        Child<QRadioButton>(&dlg, all ? "rbtnAll" : "rbtnError")->setChecked(true);
        m_prompts->ExpectMsgBox(QStringLiteral("确定保存，并关闭客户端？"), ModalPrompts::kAccepted);

        // Saving ends every running event loop: the program's main loop below returns with 0.
        QTimer::singleShot(0, &dlg, [&] { QTest::mouseClick(Child<QPushButton>(&dlg, "btnOk"), Qt::LeftButton); });
        QTimer failSafe;
        failSafe.setSingleShot(true);
        // The code 99 tells a timeout from a proper end: if saving does not stop the loop, exec
        // returns 99 after ten seconds and the comparison fails instead of the test hanging.
        connect(&failSafe, &QTimer::timeout, this, [] { QCoreApplication::exit(99); });
        failSafe.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
        failSafe.stop();
        QVERIFY(dlg.isHidden());

        // Reading the files again makes the checks below cover what was written, not what the
        // dialog left in memory.
        SettingsSandbox::ReloadSettings();
        QSystem* system = QSystem::Instance();
        QCOMPARE(system->Native, native);
        QCOMPARE(system->ServerAddress, QStringLiteral("cloud.saved.invalid"));
        QCOMPARE(system->ServerPort, storedPort);
        QCOMPARE(system->Https, false);
        QCOMPARE(system->FromServer, false);
        QCOMPARE(system->ApiPrefix, QStringLiteral("http://"));
        QCOMPARE(system->ApiName, QStringLiteral("pages.saved.invalid/path"));
        QCOMPARE(system->ApiVersion, QStringLiteral("3.0.1"));
        QCOMPARE(system->P2PSvr, QStringLiteral("p2p.saved.invalid"));
        QCOMPARE(system->P2PPort, 7001);
        QCOMPARE(system->LogLevel, logLevel);
    }

    void portTextTable()
    {
        QCOMPARE(TestVersionConfigs::PortFromText(QStringLiteral(" 443 ")), 443);
        QCOMPARE(TestVersionConfigs::PortFromText(QStringLiteral("abc")), 0);
        // Hexadecimal notation is not understood, so the text counts as no number and gives 0, as
        // empty text does.
        QCOMPARE(TestVersionConfigs::PortFromText(QStringLiteral("0x10")), 0);
        QCOMPARE(TestVersionConfigs::PortFromText(QString()), 0);
    }

private:
    // Writes both settings files and reloads them. Call it before building a dialog, which takes
    // its fields from the loaded settings. The domain text is appended behind the section
    // Function, so it must start with a section header of its own, or its keys would end up in
    // that section.
    void WriteSettings(bool native, const QByteArray& domain, const QByteArray& systemConfig = QByteArray())
    {
        QByteArray settings = "[Native]\nNative=" + QByteArray(native ? "1" : "0")
                              + "\n[Function]\nTestVersion=1\n" + domain;
        m_sandbox->WriteProgramFile(QStringLiteral("Settings.ini"), settings);
        m_sandbox->WriteProgramFile(QStringLiteral("SystemConfig.ini"), systemConfig);
        SettingsSandbox::ReloadSettings();
    }
    static QString Text(QWidget* dlg, const char* name) { return Child<QLineEdit>(dlg, name)->text(); }
    // Works on line edits only. setText replaces the whole content and, unlike typing, is not held
    // back by a validator.
    static void Set(QWidget* dlg, const char* name, const QString& text) { Child<QLineEdit>(dlg, name)->setText(text); }

    std::unique_ptr<SettingsSandbox> m_sandbox;
    // Declared after the sandbox, so it is also destroyed before it if cleanup stops early at its
    // comparison.
    std::unique_ptr<PromptAnswerer> m_prompts;
};

// Supplies a main function with a QApplication, which the widgets need, and runs the test slots in
// it.
QTEST_MAIN(SystemDialogsTest)
#include "SystemDialogsTest.moc"
