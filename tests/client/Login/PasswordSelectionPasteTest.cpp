// The password fields on X11, where the middle mouse button pastes the primary selection: the
// sign-in window's password and the password-change dialog's two fields take nothing that way,
// while the sign-in window's account field still does. Runs under Xvfb (the offscreen platform
// has no selection).
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include "LoginFixture.h"
#include "MainFrame/LoginDlg.h"
#include "userinfo/ModifyUserPasswordDlg.h"

using namespace login_test;

namespace {

const QString kSelected = QStringLiteral("selected-secret");

// A middle-button click in the field's middle, as the window system delivers it.
QString MiddleClickInto(QLineEdit* field)
{
    field->clear();
    QGuiApplication::clipboard()->setText(kSelected, QClipboard::Selection);
    QTest::mouseClick(field, Qt::MiddleButton, Qt::NoModifier, field->rect().center());
    return field->text();
}

}  // namespace

class PasswordSelectionPasteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::clipboard()->supportsSelection(), "needs an X server's primary selection");
    }

    void middleButtonPastesNothingIntoAPasswordField()
    {
        Fixture f;
        LoginDlg login(nullptr);
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        auto* account = Child<QLineEdit>(&login, "leUser");
        auto* password = Child<QLineEdit>(&login, "lePwd");
        QCOMPARE(MiddleClickInto(account), kSelected);  // the selection is there to paste
        QCOMPARE(MiddleClickInto(password), QString());

        ModifyUserPasswordDlg change(nullptr);
        change.show();
        QVERIFY(QTest::qWaitForWindowExposed(&change));
        QCOMPARE(MiddleClickInto(change.OldEdit()), QString());
        QCOMPARE(MiddleClickInto(change.NewEdit()), QString());
    }
};

QTEST_MAIN(PasswordSelectionPasteTest)
#include "PasswordSelectionPasteTest.moc"
