// The pieces of the sign-in and the title bar that stand alone: the account identity and the
// remembered password, the progress avatar's ring, round pictures, the organisation switcher and
// the exit prompt.
#include <QCheckBox>
#include <QListWidget>
#include <QPropertyAnimation>
#include <QRadioButton>

#include "LoginFixture.h"
#include "MainFrame/CorpListDlg.h"
#include "MainFrame/ExitDlg.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/LoginIdentity.h"
#include "MainFrame/LoginingIconLabel.h"

using namespace login_test;

// Exercises small sign-in and title-bar pieces one at a time: static text helpers, a painted
// label, and two dialogs driven through their own controls. The table-driven slots take their rows
// from the slot with the same name plus _data, one run per row. The helper tests need no fixture.
// The organisation switcher and the exit prompt build a Fixture first, because they read shared
// state in theClientApp and QSystem, and they queue or inspect answers rather than waiting for a
// person.
class LoginPartsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows pin the length boundaries. From eight characters on, the first three and last four
    // stay, so "abcdefgh" loses only its d; at seven or fewer only the last four are shown, and
    // "abc" appears whole after the stars. With one @, up to three characters before it and the
    // whole domain stay, while the @ itself is dropped. Two @ signs give an empty result.
    void maskedAccount_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("masked");
        QTest::newRow("phone") << "13812345678" << "138****5678";
        QTest::newRow("eight") << "abcdefgh" << "abc****efgh";
        QTest::newRow("seven") << "abcdefg" << "****defg";
        QTest::newRow("three") << "abc" << "****abc";
        QTest::newRow("mail") << "alice@example.com" << "ali****example.com";
        QTest::newRow("short local part") << "al@example.com" << "al****example.com";
        QTest::newRow("two @") << "a@b@c" << "";
    }
    void maskedAccount()
    {
        QFETCH(QString, account);
        QFETCH(QString, masked);
        QCOMPARE(LoginIdentity::MaskAccount(account), masked);
    }

    // The hash must be 32 lowercase hex digits, the same on each call and sensitive to case, since
    // a changed result would name a different folder for the same account.
    void accountHashNamesFoldersStably()
    {
        const QString hash = LoginIdentity::AccountHash("alice");
        QCOMPARE(hash.size(), 32);
        QVERIFY(QRegExp("[0-9a-f]{32}").exactMatch(hash));
        QCOMPARE(LoginIdentity::AccountHash("alice"), hash);
        QVERIFY(LoginIdentity::AccountHash("Alice") != hash);
        // A replaced login key changes every hash; the empty text restores the built-in one.
        LoginIdentity::SetLoginKey("OtherKey1234");
        QVERIFY(LoginIdentity::AccountHash("alice") != hash);
        // The replaced key outlives the call that set it, so it is put back here; otherwise later
        // hashes in this process would still be made with the other key.
        LoginIdentity::SetLoginKey(QString());
        QCOMPARE(LoginIdentity::AccountHash("alice"), hash);
    }

    // Only the reading side varies: the password is always encrypted for machine 0123... and
    // account alice. A different machine or account must yield an empty string, not garbled text
    // that could land in the password field.
    void rememberedPassword_data()
    {
        QTest::addColumn<QString>("machineForRead");
        QTest::addColumn<QString>("accountForRead");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        const QString m = "0123456789abcdef0123456789abcdef";
        QTest::newRow("same machine and account") << m << "alice" << "s3cret" << "s3cret";
        // A password holding %1 or %2 would be altered if it were put through chained QString::arg
        // calls, so this row checks that such text comes back unchanged.
        QTest::newRow("placeholders kept") << m << "alice" << "a%1b%2" << "a%1b%2";
        QTest::newRow("another machine") << "ffffffffffffffffffffffffffffffff" << "alice" << "s3cret" << "";
        QTest::newRow("another account") << m << "bob" << "s3cret" << "";
    }
    void rememberedPassword()
    {
        QFETCH(QString, machineForRead);
        QFETCH(QString, accountForRead);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        const QString cipher =
            LoginIdentity::EncryptPassword("0123456789abcdef0123456789abcdef", "alice", password);
        QVERIFY(!cipher.isEmpty());
        QVERIFY(!cipher.contains(password));
        QCOMPARE(LoginIdentity::DecryptPassword(machineForRead, accountForRead, cipher), expected);
    }

    void alteredCipherTextGivesNothing()
    {
        const QString m = "0123456789abcdef0123456789abcdef";
        QString cipher = LoginIdentity::EncryptPassword(m, "alice", "s3cret");
        // Swaps one character in the middle for another valid Base64 letter. An A becomes B and
        // anything else becomes A, so the text is certain to differ while its length stays the
        // same.
        cipher[cipher.size() / 2] = cipher[cipher.size() / 2] == QLatin1Char('A') ? 'B' : 'A';
        QCOMPARE(LoginIdentity::DecryptPassword(m, "alice", cipher), QString());
        QCOMPARE(LoginIdentity::DecryptPassword(m, "alice", "not base64 !"), QString());
        QCOMPARE(LoginIdentity::DecryptPassword(m, "alice", QString()), QString());
    }

    // The radius grows from 60 to half the label's width while alpha falls from 114 to 0, both in
    // integers. At 5000 of 10000 and width 175 the radius is halfway from 60 to 87, 73.5, cut to
    // 73, and alpha is 57. The 220 wide row shows that the end radius follows the width: 110
    // instead of 87.
    void progressRing_data()
    {
        QTest::addColumn<int>("progress");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("radius");
        QTest::addColumn<int>("alpha");
        QTest::newRow("start") << 0 << 175 << 60 << 114;
        QTest::newRow("middle") << 5000 << 175 << 73 << 57;
        QTest::newRow("end") << 10000 << 175 << 87 << 0;
        QTest::newRow("end, wider") << 10000 << 220 << 110 << 0;
    }
    void progressRing()
    {
        QFETCH(int, progress);
        QFETCH(int, width);
        QFETCH(int, radius);
        QFETCH(int, alpha);
        LoginingIconLabel label(nullptr);
        // The size is set before the progress because the radius depends on the label's width.
        label.setFixedSize(width, width);
        label.setProperty("m_iLoginingProgress", progress);
        QCOMPARE(label.property("m_iLoginingRadius").toInt(), radius);
        QCOMPARE(label.property("m_iLoginingAlpha").toInt(), alpha);
    }

    void progressAnimationRepeatsEvery1600ms()
    {
        LoginingIconLabel label(nullptr);
        label.setFixedSize(175, 175);
        QPropertyAnimation* animation = label.Animation();
        QCOMPARE(animation->duration(), 1600);
        QCOMPARE(animation->state(), QAbstractAnimation::Running);
        // Jumping to the full duration avoids waiting in real time. An animation with a single
        // loop would stop here; a repeating one enters its next loop at time 0, which gives the
        // start values 60 and 114 again.
        animation->setCurrentTime(1600);  // the end of a cycle: it starts again from 0
        QCOMPARE(animation->state(), QAbstractAnimation::Running);
        QCOMPARE(label.Radius(), 60);
        QCOMPARE(label.Alpha(), 114);
    }

    void roundPixmap()
    {
        QPixmap picture(100, 50);
        picture.fill(Qt::red);
        const QPixmap round = GetRoundPixmap(picture, 30);
        QCOMPARE(round.size(), QSize(30, 30));
        const QImage image = round.toImage();
        // Opposite corners lie outside the circle and must be fully transparent, while the centre
        // keeps the picture's colour.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(29, 29)), 0);
        QCOMPARE(image.pixelColor(15, 15), QColor(Qt::red));
        // Fitting 100x50 into 30 pixels with its proportions kept would give 30x15, and centred
        // that would leave row 1 empty. Red there shows that the height was stretched to fill the
        // square.
        QCOMPARE(image.pixelColor(15, 1).red(), 255);  // the whole picture squeezed, not cropped
        QVERIFY(GetRoundPixmap(QPixmap(), 30).isNull());
    }

    void switcherListsByNameAndAsksOnlyWithModulesOpen()
    {
        Fixture f;
        PromptAnswerer& prompts = f.prompts;
        // The list is given out of order, b, A, c, so the row checks below prove sorting by name.
        // Each row keeps its organisation id under Qt::UserRole, which is how a row is tied to its
        // organisation after it moves.
        theClientApp.m_vecCorpInfo = {Corp("b", "b corp"), Corp("A", "A corp"), Corp("c", "c corp")};
        theClientApp.m_strCurCorpId = "b";
        TestMainWindow window;
        theClientApp.m_pMainFrame = &window;
        QWidget parent;
        // The parent widget owns the popup and deletes it at the end of the test.
        auto* list = new CorpListDlg(&parent);
        list->InitCorpList("b");
        QListWidget* rows = list->List();
        QCOMPARE(rows->count(), 3);
        QCOMPARE(rows->item(0)->text(), QStringLiteral("A corp"));
        QCOMPARE(rows->item(1)->text(), QStringLiteral("b corp"));
        QCOMPARE(rows->item(2)->text(), QStringLiteral("c corp"));
        QCOMPARE(rows->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("b"));
        QCOMPARE(rows->item(0)->sizeHint(), QSize(290, 40));

        QStringList changed;
        int hides = 0;
        connect(list, &CorpListDlg::SignalCorpChanged, list, [&](QString id) { changed << id; });
        connect(list, &CorpListDlg::SignalHide, list, [&] { ++hides; });

        // The current organisation: hides, nothing else.
        list->show();
        list->OnItemDoubleClicked(rows->item(1));
        QVERIFY(!list->isVisible());
        QCOMPARE(changed, QStringList());
        QCOMPARE(hides, 1);

        // Only the workbench: no question.
        list->show();
        // No message box is queued for this switch, because with only the workbench open it must
        // go through without asking.
        list->OnItemDoubleClicked(rows->item(0));
        QCOMPARE(changed, QStringList{"A"});

        // A module open: Cancel keeps the popup open and says nothing; OK switches.
        window.tabs = 2;
        list->show();
        // Each expectation matches a different part of the same question. The first answer
        // refuses, so the count of changes stays at 1; the second accepts and adds "c".
        prompts.ExpectMsgBox("Whether switch toc corp?", ModalPrompts::kRefused);
        list->OnItemDoubleClicked(rows->item(2));
        QVERIFY(list->isVisible());
        QCOMPARE(changed.size(), 1);
        prompts.ExpectMsgBox("After switch, running app will be closed.", ModalPrompts::kAccepted);
        list->OnItemDoubleClicked(rows->item(2));
        QVERIFY(!list->isVisible());
        QCOMPARE(changed, (QStringList{"A", "c"}));
        QCOMPARE(prompts.MsgBoxTexts().at(0),
                 QStringLiteral("Whether switch toc corp?After switch, running app will be closed."));

        // A renamed row moves to its place; a long name is elided in the question only.
        const QString longName = QString(60, QLatin1Char('W'));
        // Renaming sorts the list again: "A corp" was row 0 and as "z corp" it becomes row 2.
        list->SetCorpName("A", "z corp");
        QCOMPARE(rows->item(2)->text(), QStringLiteral("z corp"));
        QVERIFY(CorpListDlg::SwitchQuestion(longName).contains(QChar(0x2026)));
        QVERIFY(!CorpListDlg::SwitchQuestion(longName).contains(longName));
        // An organisation name containing %3 must reach the question literally and not be taken as
        // a placeholder.
        QCOMPARE(CorpListDlg::SwitchQuestion("50%3 off"),
                 QStringLiteral("Whether switch to50%3 off?After switch, running app will be closed."));
        list->SetCorpName("c", longName);
        QListWidgetItem* renamed = nullptr;
        // Looks the row up by id, since the rename may have moved it to another index.
        for (int i = 0; i < rows->count(); ++i)
            renamed = rows->item(i)->data(Qt::UserRole) == "c" ? rows->item(i) : renamed;
        QCOMPARE(renamed->text(), longName);
        QCOMPARE(renamed->toolTip(), longName);
        // The main window is a local object, so the global pointer is cleared before it goes out
        // of scope.
        theClientApp.m_pMainFrame = nullptr;
    }

    // One dialog object is shown several times, so the test separates what lasts between showings
    // from what does not. The chosen controls stay as they were left, the result flags start
    // afresh, and QSystem changes only when OK is pressed with "never notify" checked in the cases
    // here.
    void exitPrompt()
    {
        Fixture f;
        QWidget parent;
        QSystem* system = QSystem::Instance();
        QVERIFY(system->AskExitChoice);
        QCOMPARE(system->DefaultExitChoice, 0);
        auto* dialog = new ExitDlg(&parent);
        QVERIFY(Child<QRadioButton>(dialog, "chkMin")->isChecked());
        QVERIFY(!Child<QCheckBox>(dialog, "chkNeverNotify")->isChecked());
        QCOMPARE(Text(dialog, "labTitle"), QStringLiteral("Ask to exit"));

        // OK with the defaults: accepted, hide in the tray, still asking.
        dialog->show();
        Child<QPushButton>(dialog, "btnOK")->click();
        QVERIFY(dialog->IsAccepted() && !dialog->IsCloseClient() && !dialog->IsNoPrompt());
        QVERIFY(system->AskExitChoice);
        QCOMPARE(system->DefaultExitChoice, 0);

        // The close button after changing the controls stores nothing; the controls stay changed.
        dialog->show();
        Child<QRadioButton>(dialog, "chkQuit")->setChecked(true);
        Child<QCheckBox>(dialog, "chkNeverNotify")->setChecked(true);
        Child<QPushButton>(dialog, "btnClose")->click();
        QVERIFY(!dialog->IsAccepted());
        QVERIFY(system->AskExitChoice);
        dialog->show();
        QVERIFY(Child<QRadioButton>(dialog, "chkQuit")->isChecked());

        // OK now: close the client and ask no more.
        Child<QPushButton>(dialog, "btnOK")->click();
        QVERIFY(dialog->IsAccepted() && dialog->IsCloseClient() && dialog->IsNoPrompt());
        QVERIFY(!system->AskExitChoice);
        QCOMPARE(system->DefaultExitChoice, 1);

        // A showing that the system ends reports nothing from the showing before.
        dialog->show();
        // Hiding without pressing a button stands for the system ending the dialog. The previous
        // showing left all three flags true, so they must have been reset for this one.
        dialog->hide();
        QVERIFY(!dialog->IsAccepted() && !dialog->IsCloseClient() && !dialog->IsNoPrompt());

        // A stored choice of 2 pre-selects "Close client".
        system->DefaultExitChoice = 2;
        system->AskExitChoice = true;
        // A new dialog is needed because the first still has "chkQuit" checked from before and
        // would prove nothing about the stored choice.
        ExitDlg second(&parent);
        QVERIFY(Child<QRadioButton>(&second, "chkQuit")->isChecked());
    }
};

// QTEST_MAIN creates the application object and runs the slots one after another in one process,
// so global state left by one slot is seen by the next. The moc include below is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(LoginPartsTest)
#include "LoginPartsTest.moc"
