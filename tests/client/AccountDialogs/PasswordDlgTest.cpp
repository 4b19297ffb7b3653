// The password dialog: its rules (edition and old length; the new password's length, forbidden
// characters, kinds, runs, weak-password list and nickname), Confirm's enabling, the swallowed
// clipboard keys, the reset on every hide, and the refusal when the weak-password list is missing.
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ClientAppReset.h"
#include "MainFrame/QGRTClientApp.h"
#include "PromptAnswerer.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"
#include "userinfo/ModifyUserPasswordDlg.h"

namespace {

// The tests compare whole messages, so these must match the dialog's texts to the letter. One
// message, kSimple, answers for several rules: kinds, runs, the list and the nickname.
const char* const kShort6 = "Password length can not be less than 6.";
const char* const kShort8 = "Password length can not be less than 8.";
const char* const kSymbol = "Password contains not support symbol.";
const char* const kSimple = "The password is too simple!";
const char* const kNoList = "The weak password check is unavailable, the password cannot be changed now.";
const char* const kNick = "Tiger2024x";

// Has to say loaded, since a default WeakList counts as an unavailable list and refuses new
// passwords. The second line begins with k7m2p9q4, the password that other tests accept, so those
// tests also show that a list line is matched whole and not by its beginning.
ModifyUserPasswordDlg::WeakList Fixture()
{
    ModifyUserPasswordDlg::WeakList list;
    list.loaded = true;
    list.lines = {QStringLiteral("Summer2024x"), QStringLiteral("k7m2p9q4zz")};
    return list;
}

// Ends the program when the child is missing, so callers may use the result without a null check.
template <typename T>
T* Child(QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// Asks for the row's own hidden flag and not for isVisible(), which would also be false for a
// shown row in a dialog that is not on screen.
bool TipShown(QWidget* dlg, const char* row)
{
    return !Child<QWidget>(dlg, row)->isHidden();
}

}  // namespace

// The weak-password list and the edition flag are shared by the whole process, not kept in the
// dialog, so each test starts by setting both.
class PasswordDlgTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The nickname is set after ResetClientApp(), so the reset cannot wipe it. The shared list is
    // replaced by the small fixture, which keeps the dialog tests independent of the list file on
    // disk.
    void init()
    {
        m_sandbox = std::make_unique<SettingsSandbox>();
        m_prompts = std::make_unique<PromptAnswerer>();
        ResetClientApp();
        theClientApp.m_strNickName = QString::fromLatin1(kNick);
        QSystem::Instance()->Native = true;
        ModifyUserPasswordDlg::SetSharedWeakList(Fixture());
    }
    // The shared list is dropped first, so that a test that replaced it leaves nothing behind for
    // the next one, even if the check for unexpected prompts fails and ends the function.
    void cleanup()
    {
        ModifyUserPasswordDlg::ResetSharedWeakList();
        QCOMPARE(m_prompts->Unexpected(), QStringList());
        ResetClientApp();
        m_prompts.reset();
        m_sandbox.reset();
    }

    // The rows sit on both sides of each limit: 6 characters for the native edition, 8 otherwise,
    // so "abcdef" passes in one and fails in the other. The last row shows that only the length
    // counts: ten equal letters pass here, though a new password like that is refused.
    void oldPasswordLengthByEdition_data()
    {
        QTest::addColumn<bool>("native");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("domestic, 5") << true << "abcde" << kShort6;
        QTest::newRow("domestic, 6") << true << "abcdef" << "";
        QTest::newRow("domestic, 7") << true << "abcdefg" << "";
        QTest::newRow("international, 6") << false << "abcdef" << kShort8;
        QTest::newRow("international, 7") << false << "abcdefg" << kShort8;
        QTest::newRow("international, 8") << false << "abcdefgh" << "";
        QTest::newRow("simple old passwords are not judged") << true << "aaaaaaaaaa" << "";
    }
    void oldPasswordLengthByEdition()
    {
        QFETCH(bool, native);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QCOMPARE(ModifyUserPasswordDlg::CheckOldPassword(password, native), message);
    }

    // Each row is built so that the rule it is about is the one that decides. Several rules share
    // a message, so a new row needs the same care: a password that breaks two rules would not show
    // which one refused it.
    void newPasswordRules_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("7 characters") << "ab1!cd2" << kShort8;
        QTest::newRow("7 letters, short before simple") << "abcdefg" << kShort8;
        // Six characters are forbidden, the blank among them. Each goes into a password of 9
        // characters, such as abc;12345, which is long enough and mixes letters with digits, so
        // only the symbol rule can object. The code point in the row name keeps blanks and quotes
        // readable: the semicolon gives U+003b.
        for (QChar c : QStringLiteral("';:&\" ")) {
            const QString row = QStringLiteral("forbidden U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            QTest::newRow(row.toLatin1().constData()) << "abc" + QString(c) + "12345" << kSymbol;
        }
        // Letters, digits and symbols are the three kinds, and two of them are enough. These three
        // rows hold one kind each at exactly 8 characters; the next three hold each possible pair.
        QTest::newRow("letters only") << "abcdefgh" << kSimple;
        QTest::newRow("digits only") << "13572468" << kSimple;
        QTest::newRow("symbols only") << "!@#$%^*(" << kSimple;
        QTest::newRow("letters and digits") << "k7m2p9q4" << "";
        QTest::newRow("letters and symbols") << "kmpq!@#$" << "";
        QTest::newRow("digits and symbols") << "1357!@#$" << "";
        // Six equal characters in a row are still allowed and the seventh is too many. The row
        // after next puts the run in the middle, so looking at the start alone would not be
        // enough.
        QTest::newRow("run of 6") << "aaaaaa12" << "";
        QTest::newRow("run of 7") << "aaaaaaa1" << kSimple;
        QTest::newRow("run of 7 in the middle") << "x1bbbbbbbz" << kSimple;
        // A list line counts only as the whole password in the same case: one changed letter case
        // or one added character passes.
        QTest::newRow("list line") << "Summer2024x" << kSimple;
        QTest::newRow("list line, case changed") << "summer2024X" << "";
        QTest::newRow("list line inside a longer one") << "Summer2024xy" << "";
        // The nickname is refused forwards and backwards, again with the case taken as it stands.
        QTest::newRow("nickname") << kNick << kSimple;
        QTest::newRow("nickname reversed") << "x4202regiT" << kSimple;
        QTest::newRow("nickname case changed") << "tiger2024X" << "";
        // Both of the last rows have 32 characters, the most the field accepts. The first has
        // letters and digits and still fails through its run of 16; the second shows that the
        // length itself is no reason to refuse.
        QTest::newRow("32 characters, a run of 16") << "aaaaaaaaaaaaaaaa1234567812345678" << kSimple;
        QTest::newRow("32 mixed") << "a1b2c3d4e5f6g7h8i9j0k1l2m3n4o5p6" << "";
    }
    void newPasswordRules()
    {
        QFETCH(QString, password);
        QFETCH(QString, message);
        QCOMPARE(ModifyUserPasswordDlg::CheckNewPassword(password, QString::fromLatin1(kNick), Fixture()), message);
    }

    // A list that could not be loaded refuses an otherwise good password and does not skip the
    // check. The second call has 5 characters and gets the length message, so the list is asked
    // about only after the length.
    void withoutTheListEveryNewPasswordIsRefused()
    {
        ModifyUserPasswordDlg::WeakList none;
        QCOMPARE(ModifyUserPasswordDlg::CheckNewPassword(QStringLiteral("k7m2p9q4"), QString(), none),
                 QString::fromLatin1(kNoList));
        // Earlier rules still speak first.
        QCOMPARE(ModifyUserPasswordDlg::CheckNewPassword(QStringLiteral("short"), QString(), none),
                 QString::fromLatin1(kShort8));
    }

    void listFileIsReadAsWholeTrimmedLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("WeakPwdLib"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // This line is 71 characters long with its final 1. It must come back whole, and its first
        // 63 characters must not appear as an entry of their own.
        const QByteArray longLine(70, 'q');
        // One file holds the awkward cases together: blanks around a word, a Windows line end, an
        // empty line, and a last line with no line end.
        file.write("  padded1234 \r\n\nplain5678\n" + longLine + "1\nlast9999");
        // Closing writes out the buffered bytes, without which the load below could find an
        // incomplete file.
        file.close();
        const auto list = ModifyUserPasswordDlg::LoadWeakList(path);
        QVERIFY(list.loaded);
        QVERIFY(list.lines.contains(QStringLiteral("padded1234")));
        QVERIFY(list.lines.contains(QStringLiteral("plain5678")));
        QVERIFY(list.lines.contains(QStringLiteral("last9999")));
        QVERIFY(list.lines.contains(QString::fromLatin1(longLine + "1")));
        QVERIFY(!list.lines.contains(QString::fromLatin1(longLine.left(63))));
        // An entry for the empty line would put the empty password on the list.
        QVERIFY(!list.lines.contains(QString()));
        // A missing file has to be told apart from an empty list, as only the loaded flag makes
        // the dialog refuse.
        QVERIFY(!ModifyUserPasswordDlg::LoadWeakList(dir.filePath(QStringLiteral("missing"))).loaded);
    }

    void shippedListIsBesideTheProgram()
    {
        // The build writes the list beside the programs; the dialog looks beside the program,
        // not in the current folder.
        QSystem::SetProgramFolder(QCoreApplication::applicationDirPath());
        // The path is built from the program folder set just above, so that call has to come
        // first.
        QCOMPARE(ModifyUserPasswordDlg::WeakListPath(),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/resources/WeakPwdLib"));
        const auto list = ModifyUserPasswordDlg::LoadWeakList(ModifyUserPasswordDlg::WeakListPath());
        QVERIFY2(list.loaded, "resources/WeakPwdLib was not built beside the program");
        for (const char* weak : {"1q2w3e4r", "qwerty123", "Password2024", "admin@2023", "abcd1234", "11111111",
                                 "12341234", "asdfghjkl", "Welcome123"})
            QVERIFY2(list.lines.contains(QString::fromLatin1(weak)), weak);
        // The password that the other tests treat as good must not be on the real list either.
        QVERIFY(!list.lines.contains(QStringLiteral("k7m2p9q4")));
    }

    // Confirm follows the text of both fields at each change, whether by typing, by Backspace or
    // by the clear button. The dialog is shown first because isVisible() on its buttons would be
    // false in a hidden one.
    void confirmNeedsTextInBothFields()
    {
        ModifyUserPasswordDlg dlg(nullptr);
        dlg.show();
        auto* confirm = Child<QPushButton>(&dlg, "btnConfirm");
        QVERIFY(!confirm->isEnabled());
        QTest::keyClicks(dlg.OldEdit(), QStringLiteral("a"));
        QVERIFY(!confirm->isEnabled());
        QVERIFY(Child<QPushButton>(&dlg, "btnClearOld")->isVisible());
        QVERIFY(!Child<QPushButton>(&dlg, "btnClearNew")->isVisible());
        QTest::keyClicks(dlg.NewEdit(), QStringLiteral("b"));
        QVERIFY(confirm->isEnabled());
        QTest::keyClick(dlg.NewEdit(), Qt::Key_Backspace);
        QVERIFY(!confirm->isEnabled());
        QTest::keyClicks(dlg.NewEdit(), QStringLiteral("c"));
        QVERIFY(confirm->isEnabled());
        QTest::mouseClick(Child<QPushButton>(&dlg, "btnClearOld"), Qt::LeftButton);
        QCOMPARE(dlg.OldEdit()->text(), QString());
        QVERIFY(!Child<QPushButton>(&dlg, "btnClearOld")->isVisible());
        QVERIFY(!confirm->isEnabled());
    }

    // The field's own filter is wider than the password rules: it lets a blank and a double quote
    // in, which CheckNewPassword refuses later with a message.
    void fieldsTakeOnlyAsciiUpTo32AndSwallowClipboardKeys()
    {
        ModifyUserPasswordDlg dlg(nullptr);
        dlg.show();
        QLineEdit* field = dlg.NewEdit();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("ab"));
        // A CJK character, an accented letter and the DEL code all lie outside printable ASCII.
        // The event carries them as text with key code 0, since keyClicks is made for plain ASCII.
        for (QChar c : {QChar(0x4E2D), QChar(0xE9), QChar(0x7F)}) {  // typed through an input of its own
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &key);
        }
        QTest::keyClicks(field, QStringLiteral(" \"c"));
        QCOMPARE(field->text(), QStringLiteral("ab \"c"));
        // The field already holds 5 characters, so 27 of the 40 fit.
        QTest::keyClicks(field, QString(40, QLatin1Char('x')));
        QCOMPARE(field->text().size(), 32);

        // The clipboard is given a text first; with an empty one, a paste that works would look
        // the same as one that is swallowed.
        QApplication::clipboard()->setText(QStringLiteral("pasted123"));
        field->clear();
        QTest::keySequence(field, QKeySequence::Paste);
        QCOMPARE(field->text(), QString());
        QTest::keyClicks(field, QStringLiteral("secret12"));
        // A different text is put on the clipboard, so a copy that got through would replace it.
        // Select-all is swallowed too, which the missing selection below shows.
        QApplication::clipboard()->setText(QStringLiteral("untouched"));
        QTest::keySequence(field, QKeySequence::SelectAll);
        QTest::keySequence(field, QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("untouched"));
        QVERIFY(!field->hasSelectedText());
        QCOMPARE(field->contextMenuPolicy(), Qt::NoContextMenu);
        QCOMPARE(field->echoMode(), QLineEdit::Password);
    }

    // The "both fail" row expects both tips, so a bad old password must not end the check early.
    // "old123" has 6 characters and passes natively; "old1234" has 7 and fails where 8 are needed.
    void confirmChecksBothAndEmitsOnlyWhenBothPass_data()
    {
        QTest::addColumn<bool>("native");
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("oldTip");
        QTest::addColumn<QString>("newTip");
        QTest::newRow("both pass") << true << "old123" << "k7m2p9q4" << "" << "";
        QTest::newRow("both fail") << true << "old12" << "abcdefgh" << kShort6 << kSimple;
        QTest::newRow("old fails abroad") << false << "old1234" << "k7m2p9q4" << kShort8 << "";
        QTest::newRow("nickname") << true << "old123" << kNick << "" << kSimple;
    }
    void confirmChecksBothAndEmitsOnlyWhenBothPass()
    {
        QFETCH(bool, native);
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, oldTip);
        QFETCH(QString, newTip);
        // Set before the dialog exists, so it holds whenever the dialog reads it. init() turns it
        // back to true for the next row.
        QSystem::Instance()->Native = native;
        ModifyUserPasswordDlg dlg(nullptr);
        QSignalSpy modify(&dlg, &ModifyUserPasswordDlg::SignalModifyPassword);
        dlg.show();
        dlg.OldEdit()->setText(oldPassword);
        dlg.NewEdit()->setText(newPassword);
        QTest::mouseClick(Child<QPushButton>(&dlg, "btnConfirm"), Qt::LeftButton);
        QCOMPARE(TipShown(&dlg, "wgtOldTip"), !oldTip.isEmpty());
        QCOMPARE(TipShown(&dlg, "wgtNewTip"), !newTip.isEmpty());
        if (!oldTip.isEmpty())
            QCOMPARE(Child<QLabel>(&dlg, "lbOldTip")->text(), oldTip);
        if (!newTip.isEmpty())
            QCOMPARE(Child<QLabel>(&dlg, "lbNewTip")->text(), newTip);
        const bool passes = oldTip.isEmpty() && newTip.isEmpty();
        QCOMPARE(modify.count(), passes ? 1 : 0);
        // first() needs a recorded signal, which the count check above has made sure of.
        if (passes)
            QCOMPARE(modify.first(), (QList<QVariant>{oldPassword, newPassword}));
        QVERIFY(dlg.isVisible());  // it neither closes nor clears itself
        QCOMPARE(dlg.NewEdit()->text(), newPassword);
    }

    void missingListRefusesWithATip()
    {
        // Replaces the fixture from init() with a list that is not loaded. The two passwords are
        // those of the "both pass" row, so the list is the only thing that can refuse them.
        ModifyUserPasswordDlg::SetSharedWeakList(ModifyUserPasswordDlg::WeakList());
        ModifyUserPasswordDlg dlg(nullptr);
        QSignalSpy modify(&dlg, &ModifyUserPasswordDlg::SignalModifyPassword);
        dlg.show();
        dlg.OldEdit()->setText(QStringLiteral("old123"));
        dlg.NewEdit()->setText(QStringLiteral("k7m2p9q4"));
        QTest::mouseClick(Child<QPushButton>(&dlg, "btnConfirm"), Qt::LeftButton);
        QCOMPARE(modify.count(), 0);
        QVERIFY(TipShown(&dlg, "wgtNewTip"));
        QCOMPARE(Child<QLabel>(&dlg, "lbNewTip")->text(), QString::fromLatin1(kNoList));
    }

    void leavingAFieldChecksItUnlessEmpty()
    {
        ModifyUserPasswordDlg dlg(nullptr);
        dlg.show();
        // Focus events reach the fields only in an active window, and the checks made on leaving a
        // field hang on them.
        QApplication::setActiveWindow(&dlg);
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.OldEdit()->setFocus();
        dlg.NewEdit()->setFocus();  // the empty old field is left: no tip
        QVERIFY(!TipShown(&dlg, "wgtOldTip"));
        QTest::keyClicks(dlg.NewEdit(), QStringLiteral("abc"));
        dlg.OldEdit()->setFocus();
        QVERIFY(TipShown(&dlg, "wgtNewTip"));
        QCOMPARE(Child<QLabel>(&dlg, "lbNewTip")->text(), QString::fromLatin1(kShort8));
        // The text is set while the old field has the focus, so nothing is checked yet. The new
        // field has to be entered and left once more before its tip goes. "abc12345" has 8
        // characters of two kinds and passes.
        dlg.NewEdit()->setText(QStringLiteral("abc12345"));
        dlg.NewEdit()->setFocus();
        dlg.OldEdit()->setFocus();
        QVERIFY(!TipShown(&dlg, "wgtNewTip"));
        // Emptying a field hides its tip line.
        dlg.ShowTip(QStringLiteral("Old password is invalid!"));
        QVERIFY(TipShown(&dlg, "wgtOldTip"));
        QCOMPARE(Child<QLabel>(&dlg, "lbOldTip")->text(), QStringLiteral("Old password is invalid!"));
        // The field is empty at this point, and clearing an empty field changes no text. A
        // character is put in first so that clear() causes a real change.
        dlg.OldEdit()->setText(QStringLiteral("x"));
        dlg.OldEdit()->clear();
        QVERIFY(!TipShown(&dlg, "wgtOldTip"));
    }

    // Brings each part of the state away from its start value before hiding: texts, readable
    // passwords, pressed eye buttons and both tips. Only then do the checks after the second
    // show() prove a reset.
    void aHideResetsTheDialog()
    {
        ModifyUserPasswordDlg dlg(nullptr);
        dlg.show();
        dlg.OldEdit()->setText(QStringLiteral("old12"));
        dlg.NewEdit()->setText(QStringLiteral("abcdefgh"));
        QTest::mouseClick(Child<QPushButton>(&dlg, "btnVisibleOld"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(&dlg, "btnVisibleNew"), Qt::LeftButton);
        QCOMPARE(dlg.OldEdit()->echoMode(), QLineEdit::Normal);
        QCOMPARE(dlg.NewEdit()->echoMode(), QLineEdit::Normal);
        // "old12" is one character short and "abcdefgh" has letters only, so one click brings up
        // both tips.
        QTest::mouseClick(Child<QPushButton>(&dlg, "btnConfirm"), Qt::LeftButton);
        QVERIFY(TipShown(&dlg, "wgtOldTip") && TipShown(&dlg, "wgtNewTip"));
        QTest::mouseClick(Child<QPushButton>(&dlg, "btnCancel"), Qt::LeftButton);
        QVERIFY(dlg.isHidden());
        dlg.show();
        QCOMPARE(dlg.OldEdit()->text(), QString());
        QCOMPARE(dlg.NewEdit()->text(), QString());
        QCOMPARE(dlg.OldEdit()->echoMode(), QLineEdit::Password);
        QCOMPARE(dlg.NewEdit()->echoMode(), QLineEdit::Password);
        QVERIFY(!Child<QPushButton>(&dlg, "btnVisibleOld")->isChecked());
        QVERIFY(!Child<QPushButton>(&dlg, "btnVisibleNew")->isChecked());
        QVERIFY(!TipShown(&dlg, "wgtOldTip") && !TipShown(&dlg, "wgtNewTip"));
        QVERIFY(!Child<QPushButton>(&dlg, "btnConfirm")->isEnabled());
        QVERIFY(!Child<QPushButton>(&dlg, "btnClearOld")->isVisible());
    }

    void fieldButtonsSitAtTheFieldsRightEnd()
    {
        ModifyUserPasswordDlg dlg(nullptr);
        dlg.show();
        QCOMPARE(dlg.width(), 430);
        QCOMPARE(dlg.OldEdit()->width(), 300);
        // The eye button ends at 274 + 18 = 292, which leaves 8 pixels to the field's end at 300.
        // The clear button ends at 249 + 20 = 269, 5 pixels before the eye. Both are centred on
        // height 20: 11 + 9 and 10 + 10.
        QCOMPARE(Child<QPushButton>(&dlg, "btnVisibleOld")->geometry(), QRect(274, 11, 18, 18));
        QCOMPARE(Child<QPushButton>(&dlg, "btnClearNew")->geometry(), QRect(249, 10, 20, 20));
        QCOMPARE(Child<QPushButton>(&dlg, "btnClose")->geometry(), QRect(390, 23, 20, 20));
    }

private:
    // Held by pointer so that each test gets a new one and cleanup() decides the order in which
    // they go.
    std::unique_ptr<SettingsSandbox> m_sandbox;
    std::unique_ptr<PromptAnswerer> m_prompts;
};

QTEST_MAIN(PasswordDlgTest)
#include "PasswordDlgTest.moc"
