// The two name editors and their rules: admissible characters, the 20-unit limit, refused
// punctuation, names set by the program (cut in one pass, however long), IsEdited, and the
// nickname box's edit, commit and escape.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QValidator>

#include "Common/EditTextBox.h"
#include "Common/LineEditPopup.h"
#include "Common/NameRules.h"
#include "KitTestSupport.h"

namespace {

// Counted as two units by NameRules, so ten of them fill the 20-unit limit and an eleventh makes
// 22.
const QString kIdeograph = QString(QChar(0x4E2D));  // an ideograph of the counted range

// Types each character as a key press with that text (QTest::keyClicks knows ASCII only).
void Type(QWidget* widget, const QString& text)
{
    // One press and release per QChar, with key code 0, so the line edit has only the event's text
    // to go by. sendEvent delivers at once, so the caller can compare the text straight after Type
    // returns.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Both editors name their line edit edtTextEdit, so one lookup serves both. findChild gives null
// when no child has that name, and the tests use the result without a check.
QLineEdit* Edit(QWidget& editor)
{
    return editor.findChild<QLineEdit*>(QStringLiteral("edtTextEdit"));
}

}  // namespace

// Works upward from the rules to the widgets: NameRules is called on plain strings first, then the
// popup and the nickname box are driven by program calls, keys and button clicks. Each test builds
// its own editor, so no text or edited state passes from one to the next.
class NameEditorsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fitsTextLikeRepeatedBackspace_data()
    {
        // A row gives the text, the cursor and the selection before fitting, then the text and
        // cursor expected after it. A selStart of -1 with length 0 means that nothing is selected.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("fitted");
        QTest::addColumn<int>("fittedCursor");
        QTest::newRow("fits") << "abc" << 3 << -1 << 0 << "abc" << 3;
        QTest::newRow("25 letters") << QString(25, 'a') << 25 << -1 << 0 << QString(20, 'a') << 20;
        // 21 units with the cursor after the X: one step back removes the X, not the last b, and
        // the cursor goes from 11 to 10.
        QTest::newRow("21st typed in the middle") << (QString(10, 'a') + "X" + QString(10, 'b')) << 11 << -1 << 0
                                                  << (QString(10, 'a') + QString(10, 'b')) << 10;
        // 11 ideographs are 22 units; removing one gives exactly 20, which is allowed.
        QTest::newRow("eleventh ideograph") << QString(11, kIdeograph.at(0)) << 11 << -1 << 0
                                            << QString(10, kIdeograph.at(0)) << 10;
        // 10 x 2 + 1 = 21 units, so the single letter goes although the text has only 11
        // characters.
        QTest::newRow("ten ideographs and a letter") << (QString(10, kIdeograph.at(0)) + "a") << 11 << -1 << 0
                                                     << QString(10, kIdeograph.at(0)) << 10;
        // Length is no problem here, but the comma is refused. Going back from cursor 5 removes d,
        // c and then the comma, so admissible characters behind a refused one are lost as well.
        QTest::newRow("full-width comma") << (QStringLiteral("ab") + QChar(0xFF0C) + QStringLiteral("cd")) << 5 << -1
                                          << 0 << "ab" << 2;
        // The selection covers just the refused full stop at index 2. The first step deletes the
        // selection, which leaves an admissible text, so c and d survive and the cursor ends at 2.
        QTest::newRow("selection first") << (QStringLiteral("ab") + QChar(0x3002) + QStringLiteral("cd")) << 5 << 2
                                         << 1 << "abcd" << 2;
        // With the cursor at 0 there is nothing to step back over, so fitting has to end with the
        // refused character still in the text.
        QTest::newRow("nothing before the cursor") << (QChar(0x3002) + QStringLiteral("abc")) << 0 << -1 << 0
                                                   << (QChar(0x3002) + QStringLiteral("abc")) << 0;
    }
    void fitsTextLikeRepeatedBackspace()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, fitted);
        QFETCH(int, fittedCursor);
        const NameRules::Fitted result = NameRules::Fit(text, cursor, selStart, selLength);
        QCOMPARE(result.text, fitted);
        QCOMPARE(result.cursor, fittedCursor);
    }

    void countsAndRefuses()
    {
        // Two letters at one unit each and two ideographs at two: 2 + 4 = 6.
        QCOMPARE(NameRules::DisplayLength(QStringLiteral("ab") + kIdeograph + kIdeograph), 6);
        QRegExpValidator validator(NameRules::AdmissibleExpression());
        int pos = 0;
        // validate takes its text and position by non-const reference, hence the copy of the text
        // and the shared pos.
        const auto acceptable = [&](QString text) { return validator.validate(text, pos) == QValidator::Acceptable; };
        QVERIFY(acceptable(QStringLiteral("Cam-01 @hall_2") + kIdeograph));
        // The empty text must be acceptable, or the validator would stand in the way of emptying
        // the box.
        QVERIFY(acceptable(QString()));
        QVERIFY(!acceptable(QString(QChar(0x0416))));   // Cyrillic
        QVERIFY(!acceptable(QString(QChar(0x30A2))));   // kana
        QVERIFY(!acceptable(QString(QChar(0xFF0C))));   // full-width comma
        QVERIFY(!acceptable(QStringLiteral("a.b")));
        // IsForbidden is a check of its own beside the expression, so its characters are tested
        // one by one.
        for (char16_t c : {0xFFE5, 0xFF01, 0x2026, 0x3010, 0x3011, 0xFF1F})
            QVERIFY(NameRules::IsForbidden(QChar(c)));
        QVERIFY(!NameRules::IsForbidden(QChar('a')));
    }

    void popupCutsNamesSetByTheProgram()
    {
        LineEditPopup popup;
        QLineEdit* edit = Edit(popup);
        popup.SetText(QString(25, 'n'));
        QCOMPARE(edit->text(), QString(20, 'n'));
        // The cut must leave the remaining text selected, so that the first key typed replaces the
        // whole name.
        QCOMPARE(edit->selectedText(), QString(20, 'n'));
        popup.SetText(QStringLiteral("ab") + QChar(0xFF0C) + QStringLiteral("cd"));
        QCOMPARE(edit->text(), QStringLiteral("ab"));
        // GetText trims the ends and keeps the inner space.
        popup.SetText(QStringLiteral("  Gate 2  "));
        QCOMPARE(popup.GetText(), QStringLiteral("Gate 2"));
        QVERIFY(popup.IsInitialised());
    }

    void popupCutsAHugeNameInOnePass()
    {
        LineEditPopup popup;
        QSignalSpy changes(Edit(popup), &QLineEdit::textChanged);
        // Taking away one character at a time would need 99,980 steps; the spy, attached before
        // SetText, would count each step that emitted textChanged.
        popup.SetText(QString(100000, 'x'));
        QCOMPARE(Edit(popup)->text(), QString(20, 'x'));
        QCOMPARE(Edit(popup)->selectedText(), QString(20, 'x'));
        // One change for the program's text; the cut itself is silent.
        QCOMPARE(changes.count(), 1);
        QVERIFY(!popup.IsEdited());
    }

    void popupIsEditedOnlyByTheUser()
    {
        LineEditPopup popup;
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        popup.SetText(QStringLiteral("Lobby"));
        QVERIFY(!popup.IsEdited());
        // A key that changes no text is no edit. End also drops any selection SetText left, so
        // that the 2 is added to Lobby and does not replace it.
        QTest::keyClick(Edit(popup), Qt::Key_End);
        QVERIFY(!popup.IsEdited());
        QTest::keyClicks(Edit(popup), QStringLiteral("2"));
        QVERIFY(popup.IsEdited());
        QCOMPARE(popup.GetText(), QStringLiteral("Lobby2"));
        // Text from the program also clears an edited state left by earlier typing.
        popup.SetText(QStringLiteral("Hall"));
        QVERIFY(!popup.IsEdited());
        // The clear button counts as the user's edit, although no key was typed.
        popup.findChild<QPushButton*>(QStringLiteral("btnClear"))->click();
        QVERIFY(popup.IsEdited());
        QCOMPARE(popup.GetText(), QString());
    }

    void popupRefusesTypingPastTheRules()
    {
        LineEditPopup popup;
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        popup.SetText(QString());
        QTest::keyClicks(Edit(popup), QString(21, 'k'));
        QCOMPARE(Edit(popup)->text(), QString(20, 'k'));
        popup.SetText(QString());
        // Eleven characters would pass a plain limit of 20 characters; the eleventh is refused
        // because it would bring the units to 22.
        Type(Edit(popup), QString(11, kIdeograph.at(0)));
        QCOMPARE(Edit(popup)->text(), QString(10, kIdeograph.at(0)));
        // Characters outside the set never get in; the lenticular bracket key is swallowed.
        popup.SetText(QStringLiteral("ab"));
        QTest::keyClick(Edit(popup), Qt::Key_End);
        Type(Edit(popup), QString(QChar(0x0416)) + QChar(0xFF0C));
        QKeyEvent bracket(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0x3010)));
        QApplication::sendEvent(Edit(popup), &bracket);
        QCOMPARE(Edit(popup)->text(), QStringLiteral("ab"));
        kit_test::Shot(&popup, "LineEditPopup");
    }

    void textBoxEditsAndCommits()
    {
        // Records the toasts in place of showing them, so the refusal at the end can be checked
        // for text, parent and success flag.
        kit_test::ScriptedPresenter prompts;
        QWidget host;
        EditTextBox box(&host);
        host.resize(300, 60);
        box.resize(256, 52);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QSignalSpy modified(&box, &EditTextBox::SignalTextModify);
        auto* label = box.findChild<QLabel*>(QStringLiteral("lblTextLabel"));
        auto* edit = Edit(box);
        auto* editButton = box.findChild<QPushButton*>(QStringLiteral("btnBtn_1"));
        auto* clearButton = box.findChild<QPushButton*>(QStringLiteral("btnBtn_2"));
        QVERIFY(!box.IsEditing());
        QVERIFY(edit->isHidden());
        QVERIFY(clearButton->isHidden());
        QCOMPARE(editButton->toolTip(), QStringLiteral("Modify Nickname"));
        QCOMPARE(clearButton->toolTip(), QStringLiteral("Clear"));
        // maxLength counts characters, not units: eleven ideographs get past it and are caught
        // only on commit.
        QCOMPARE(edit->maxLength(), 20);

        const QString longName = QStringLiteral("A very long nickname that does not fit");
        box.SetText(longName);
        QCOMPARE(label->toolTip(), longName);
        // The label shows a shortened form, and its tool tip keeps the whole name.
        QVERIFY(label->text() != longName);

        editButton->click();
        QVERIFY(box.IsEditing());
        // Editing starts from the whole name, not the label's shortened text, cut to its first 20
        // characters: "A very long nickname".
        QCOMPARE(edit->text(), longName.left(20));
        QVERIFY(!edit->isHidden());
        QVERIFY(label->isHidden());
        QVERIFY(editButton->isHidden());
        QVERIFY(!clearButton->isHidden());
        kit_test::Shot(&host, "EditTextBox-editing");
        // The commit trims the name, so the signal carries Neo without the spaces.
        edit->setText(QStringLiteral("  Neo  "));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(!box.IsEditing());
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.first().first().toString(), QStringLiteral("Neo"));
        QCOMPARE(label->toolTip(), longName);  // the owner updates the label

        // Spaces only: leaves the edit state, says nothing.
        editButton->click();
        edit->setText(QStringLiteral("   "));
        // Enter on the keypad is a separate key code from Return, and both must commit.
        QTest::keyClick(edit, Qt::Key_Enter);
        QVERIFY(!box.IsEditing());
        QCOMPARE(modified.count(), 1);

        // Escape: cleared, left, nothing said.
        editButton->click();
        edit->setText(QStringLiteral("Other"));
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!box.IsEditing());
        QCOMPARE(modified.count(), 1);

        // Eleven ideographs: a toast on the parent, and still editing.
        editButton->click();
        // 11 characters fit maxLength, but 22 units break the rule, so Return must keep the edit
        // state and emit nothing.
        edit->setText(QString(11, kIdeograph.at(0)));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(box.IsEditing());
        QCOMPARE(prompts.toasts.size(), 1);
        QCOMPARE(prompts.toasts.first().text, QStringLiteral("Can't be more than 20 characters."));
        QCOMPARE(prompts.toasts.first().parent, &host);
        QVERIFY(!prompts.toasts.first().success);
        QCOMPARE(modified.count(), 1);
        // After a refusal the clear button still works, so the user can start the name again.
        clearButton->click();
        QCOMPARE(edit->text(), QString());
    }
};

QTEST_MAIN(NameEditorsTest)
#include "NameEditorsTest.moc"
