// The image-code round of the sign-in dialog over the real logic library against devcloud
// (started as run.sh starts it: a code is demanded after three wrong passwords in a row):
// two wrong passwords are refused, the third meets the demand and the dialog shows the code row
// with devcloud's picture; a wrong code gives its toast and a
// new picture; the code devcloud issued last, typed in, signs in without another click.
// One start-up per process: the library object cannot come back after UnInstance.
#include <QCheckBox>

#include "LoginCloudFixture.h"
#include "MainFrame/LoginDlg.h"

using namespace login_test;

namespace {

constexpr int kWaitMs = 120000;  // bounds a broken build; a loaded machine takes its time

QString Journal(devcloudtest::DevCloudFixture& cloud)
{
    QStringList calls;
    for (const devcloudtest::DevCloudCall& call : cloud.Journal())
        calls << QStringLiteral("%1 %2").arg(QString::fromStdString(call.operation)).arg(call.code);
    return calls.join(QStringLiteral(", "));
}

QStringList LoginCodes(devcloudtest::DevCloudFixture& cloud)
{
    QStringList codes;
    for (const devcloudtest::DevCloudCall& call : cloud.Journal()) {
        if (call.operation == "LoginAccount")
            codes << QString::number(call.code);
    }
    return codes;
}

}  // namespace

class LoginImageCodeDevCloudTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void threeWrongPasswordsThenTheImageCodeSignsIn()
    {
        LoginCloudFixture f;
        QVERIFY2(f.Ready(), f.Error());
        devcloudtest::DevCloudFixture& cloud = f.cloud;
        PromptAnswerer& prompts = *f.prompts;

        const QString account = QString::fromStdString(cloud.DemoAccount());
        const QString password = QString::fromStdString(cloud.DemoPassword());
        {
            LoginDlg dialog(nullptr);
            dialog.show();
            auto* codeRow = Child<QWidget>(&dialog, "wgtImgCode");
            auto* codePicture = Child<QLabel>(&dialog, "labVerifyCode");
            Child<QLineEdit>(&dialog, "leUser")->setText(account);
            for (int attempt = 1; attempt <= 2; ++attempt) {
                Child<QLineEdit>(&dialog, "lePwd")->setText(password + "x");
                Child<QPushButton>(&dialog, "btnLogin")->click();
                QTRY_COMPARE_WITH_TIMEOUT(Text(&dialog, "labTip"), QStringLiteral("Username or password is error!"),
                                          kWaitMs);
                QCOMPARE(Page(&dialog), 0);
                QVERIFY2(codeRow->isHidden(), qPrintable(QStringLiteral("attempt %1").arg(attempt)));
                Child<QLabel>(&dialog, "labTip")->clear();
            }

            // The third wrong password meets devcloud's demand for a code.
            Child<QLineEdit>(&dialog, "lePwd")->setText(password + "x");
            Child<QPushButton>(&dialog, "btnLogin")->click();
            QTRY_VERIFY_WITH_TIMEOUT(codeRow->isVisible(), kWaitMs);
            QCOMPARE(Page(&dialog), 0);
            QCOMPARE(Text(&dialog, "labTip"), QStringLiteral("Client IP is locked."));
            QCOMPARE(Text(&dialog, "lePwd"), QString());
            QCOMPARE(LoginCodes(cloud), (QStringList{"10002", "10002", "10004"}));
            QTRY_VERIFY_WITH_TIMEOUT(!codePicture->pixmap(Qt::ReturnByValue).isNull(), kWaitMs);
            const devcloudtest::DevCloudImageCode first = cloud.LatestImageCode();
            QVERIFY(!first.code.empty());
            const QImage firstPicture = codePicture->pixmap(Qt::ReturnByValue).toImage();
            // The digits are drawn inside the picture, not just its background.
            QVERIFY(firstPicture.convertToFormat(QImage::Format_RGB32) != [&firstPicture] {
                QImage plain(firstPicture.size(), QImage::Format_RGB32);
                plain.fill(firstPicture.pixel(0, 0));
                return plain;
            }());

            // A wrong code: the toast, an empty code field and a new picture.
            const QString wrong = first.code == "0000" ? QStringLiteral("0001") : QStringLiteral("0000");
            // Login needs the password again besides the code.
            Child<QLineEdit>(&dialog, "leVerifyCode")->setText(wrong);
            QVERIFY(!Child<QPushButton>(&dialog, "btnLogin")->isEnabled());
            Child<QLineEdit>(&dialog, "lePwd")->setText(password);
            Child<QPushButton>(&dialog, "btnLogin")->click();
            // A failed read of devcloud's code (empty) is no new code.
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             const std::string id = cloud.LatestImageCode().imageId;
                             return !id.empty() && id != first.imageId;
                         },
                         kWaitMs),
                     qPrintable(Journal(cloud)));
            QTRY_COMPARE_WITH_TIMEOUT(prompts.Toasts().size(), 1, kWaitMs);
            QCOMPARE(prompts.Toasts().first().text, QStringLiteral("Image code is error,please enter again!"));
            QCOMPARE(Text(&dialog, "leVerifyCode"), QString());
            QTRY_VERIFY_WITH_TIMEOUT(codePicture->pixmap(Qt::ReturnByValue).toImage() != firstPicture,
                                     kWaitMs);
            QVERIFY(codeRow->isVisible());

            // The right code signs in without a second click, with the password still typed.
            const devcloudtest::DevCloudImageCode second = cloud.LatestImageCode();
            QCOMPARE(Text(&dialog, "lePwd"), password);
            Child<QLineEdit>(&dialog, "leVerifyCode")->setText(QString::fromStdString(second.code));
            Child<QPushButton>(&dialog, "btnLogin")->click();
            QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), kWaitMs);
            QVERIFY(codeRow->isHidden());
            QCOMPARE(LoginCodes(cloud), (QStringList{"10002", "10002", "10004", "10000"}));
        }
        QVERIFY(theClientApp.m_bLogin);
        QCOMPARE(theClientApp.m_strAccount, account);

        QCOMPARE(f.ShutDown(), 0);
        QCOMPARE(prompts.Unexpected(), QStringList());
    }
};

QTEST_MAIN(LoginImageCodeDevCloudTest)
#include "LoginImageCodeDevCloudTest.moc"
