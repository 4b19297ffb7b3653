// The sign-in window's account list under a real window manager (openbox on a private X server,
// under-window-manager.sh; the xcb platform), over the real logic library against devcloud: with
// the demo account remembered, the person clicks the account field and types the account
// through the X server (xdotool), which opens the account list over the password field; a click
// on the password field (where the list hangs over it, or below the list) closes the list and
// the password field takes the keyboard: the password typed next goes there (the account field
// keeps the account) and the sign-in is accepted. Pictures of
// the screen round the window stay in the build folder (sign-in-shots/).
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMap>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "LoginCloudFixture.h"
#include "MainFrame/LoginDlg.h"
#include "System/QSystem.h"
#include "WindowManagerProbe.h"

using namespace login_test;
using wm_test::kWaitMs;
using wm_test::WindowManagerRuns;
using wm_test::XDoTool;

namespace {

// Where the X server has `window` on the screen (xdotool getwindowgeometry); an empty rectangle
// when it cannot tell.
QRect XGeometry(QWidget* window)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"),
               {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window->winId())});
    if (!tool.waitForFinished(kWaitMs) || tool.exitCode() != 0)
        return QRect();
    QMap<QString, int> values;
    for (const QString& line : QString::fromLatin1(tool.readAllStandardOutput()).split(QLatin1Char('\n')))
        values[line.section(QLatin1Char('='), 0, 0)] = line.section(QLatin1Char('='), 1).toInt();
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

// Clicks `widget` at `point` (its own coordinates) through the X server, at that place in its
// window.
bool ClickAt(QWidget* widget, const QPoint& point)
{
    const QPoint at = widget->mapTo(widget->window(), point);
    return XDoTool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(widget->window()->winId()),
                    QStringLiteral("--sync"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                    QStringLiteral("1")});
}

// Types `text` through the X server into the window that has the keyboard.
bool Type(const QString& text)
{
    return XDoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

// Clicks the middle of `widget` through the X server.
bool Click(QWidget* widget)
{
    return ClickAt(widget, widget->rect().center());
}

// The object name of the widget that has the keyboard, for a failure's message.
QString FocusName()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->metaObject()->className() + QStringLiteral(" ") + focus->objectName()
                 : QStringLiteral("none");
}

// The screen round `window` (and what shows over it), kept in the build folder.
bool SaveScreen(QWidget* window, const QString& name)
{
    // What the program shows now reaches the X server before its pixels are read.
    for (QWidget* shown : QApplication::topLevelWidgets()) {
        if (shown->isVisible())
            shown->repaint();
    }
    QDir().mkpath(QStringLiteral(VESK_SIGN_IN_SHOTS));
    const QRect round = XGeometry(window).adjusted(-20, -20, 20, 120);
    const QPixmap shot =
        QGuiApplication::primaryScreen()->grabWindow(0, round.x(), round.y(), round.width(), round.height());
    return !shot.isNull() && shot.save(QStringLiteral(VESK_SIGN_IN_SHOTS) + "/" + name + ".png");
}

}  // namespace

class SignInAccountListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QTRY_VERIFY2_WITH_TIMEOUT(WindowManagerRuns(), "a window manager on the display", kWaitMs);
    }

    // Two places a person clicks the password field at: its middle, where the list hangs over it
    // (the click lands on the list's account), and the part of it that shows below the list.
    // The last one then signs in (one sign-in per process).
    void aClickOnThePasswordFieldWithTheAccountListOpenLandsThere()
    {
        LoginCloudFixture f;
        QVERIFY2(f.Ready(), f.Error());
        // The account remembered by an earlier sign-in, with another one; the form starts empty.
        QSystem* system = QSystem::Instance();
        system->AccountList = QStringList{f.Account(), QStringLiteral("second")};
        system->CurrentAccount.clear();
        system->CurrentPassword.clear();
        system->AutoLogin = false;

        const struct {
            const char* name;
            bool overTheList;
            bool signIn;
        } cases[] = {{"middle-under-the-list", true, false}, {"below-the-list", false, true}};
        for (const auto& c : cases) {
            ClickThePasswordField(f, QString::fromLatin1(c.name), c.overTheList, c.signIn);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(theClientApp.m_bLogin);
        QCOMPARE(theClientApp.m_strAccount, f.Account());
    }

private:
    void ClickThePasswordField(LoginCloudFixture& f, const QString& name, bool overTheList, bool signIn)
    {
        const QString account = f.Account();
        const QString password = f.Password();
        LoginDlg dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isActiveWindow(), kWaitMs);
        auto* user = Child<QLineEdit>(&dialog, "leUser");
        auto* secret = Child<QLineEdit>(&dialog, "lePwd");
        QVERIFY(user->text().isEmpty() && secret->text().isEmpty());

        // The account typed again opens the account list.
        QVERIFY(Click(user));
        QTRY_VERIFY2_WITH_TIMEOUT(QApplication::focusWidget() == user, qPrintable(FocusName()), kWaitMs);
        QVERIFY(Type(account));
        QTRY_COMPARE_WITH_TIMEOUT(user->text(), account, kWaitMs);
        QWidget* list = user->completer()->popup();
        QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), kWaitMs);
        QVERIFY(QTest::qWaitForWindowExposed(list->windowHandle(), kWaitMs));
        QVERIFY(SaveScreen(&dialog, name + "-list-open"));

        // The click on the password field: the list closes and the field has the keyboard.
        const QRect listed(list->mapToGlobal(QPoint(0, 0)), list->size());
        const QRect field(secret->mapToGlobal(QPoint(0, 0)), secret->size());
        QPoint at = field.center();
        if (!overTheList) {
            const int top = qMax(field.top(), listed.bottom() + 1);
            QVERIFY2(top < field.bottom() - 2, "the account list covers the whole password field");
            at.setY((top + field.bottom()) / 2);
        }
        QCOMPARE(listed.contains(at), overTheList);
        QVERIFY(ClickAt(secret, at - field.topLeft()));
        QTRY_VERIFY_WITH_TIMEOUT(!list->isVisible(), kWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(QApplication::focusWidget() == secret, qPrintable(name + ": " + FocusName()),
                                  kWaitMs);

        // The password typed next goes into the password field, the account stays as it was.
        QVERIFY(Type(password));
        QTRY_VERIFY_WITH_TIMEOUT(secret->text().size() == password.size() || user->text() != account, kWaitMs);
        QCOMPARE(user->text(), account);
        QCOMPARE(secret->text(), password);
        QVERIFY(SaveScreen(&dialog, name + "-password-typed"));

        if (signIn) {
            QVERIFY(Click(Child<QPushButton>(&dialog, "btnLogin")));
            QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), kWaitMs);
        }
    }
};

QTEST_MAIN(SignInAccountListTest)
#include "SignInAccountListTest.moc"
