// The sign-in dialog over the real logic library against devcloud: a wrong password is refused
// with its message, then the demo account signs in and the dialog ends accepted with the demo
// organisations in the application object. One start-up per process: the library object cannot
// come back after UnInstance.
#include <QCheckBox>

#include "LoginCloudFixture.h"
#include "MainFrame/ILogicAccess.h"
#include "MainFrame/LoginDlg.h"
#include "MainFrame/LoginIdentity.h"

using namespace login_test;

class LoginDevCloudTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void demoAccountSignsInAfterAWrongPassword()
    {
        LoginCloudFixture f;
        QVERIFY2(f.Ready(), f.Error());
        devcloudtest::DevCloudFixture& cloud = f.cloud;
        SettingsSandbox& sandbox = f.sandbox;
        PromptAnswerer& prompts = *f.prompts;

        const QString account = QString::fromStdString(cloud.DemoAccount());
        const QString password = QString::fromStdString(cloud.DemoPassword());
        {
            LoginDlg dialog(nullptr);
            Child<QLineEdit>(&dialog, "leUser")->setText(account);
            Child<QLineEdit>(&dialog, "lePwd")->setText(password + "x");
            Child<QPushButton>(&dialog, "btnLogin")->click();
            QCOMPARE(Page(&dialog), 1);
            QTRY_COMPARE_WITH_TIMEOUT(Text(&dialog, "labTip"), QStringLiteral("Username or password is error!"),
                                      30000);
            QCOMPARE(Page(&dialog), 0);
            QCOMPARE(Text(&dialog, "lePwd"), QString());

            Child<QLineEdit>(&dialog, "lePwd")->setText(password);
            Child<QCheckBox>(&dialog, "cbAutoLogin")->setChecked(true);
            Child<QPushButton>(&dialog, "btnLogin")->click();
            QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 30000);
            QCOMPARE(Text(&dialog, "labTip"), QString());
        }
        QVERIFY(theClientApp.m_bLogin);
        QCOMPARE(theClientApp.m_strAccount, account);
        QCOMPARE(theClientApp.m_strAccountHash, LoginIdentity::AccountHash(account));
        QVERIFY(!theClientApp.m_strSessionId.isEmpty());
        QStringList names;
        for (const ZRLogic::CorpInfo_t& corp : theClientApp.m_vecCorpInfo)
            names << QString::fromStdString(corp.strCorpName);
        QVERIFY2(names.contains("Demo Security Ltd"), qPrintable(names.join(", ")));
        QVERIFY(names.contains("Corner Shops"));

        // The journal saw one refused and one accepted sign-in, then the organisation list.
        int refused = 0;
        int accepted = 0;
        bool listed = false;
        for (const devcloudtest::DevCloudCall& call : cloud.Journal()) {
            if (call.operation == "LoginAccount")
                (call.code == 10000 ? accepted : refused)++;
            listed = listed || call.operation == "CorpMiniAppList";
        }
        QCOMPARE(refused, 1);
        QCOMPARE(accepted, 1);
        QVERIFY(listed);

        // The remembered login is owner-only and holds no clear password.
        const QString file = sandbox.PublicDir() + "/SystemConfig.ini";
        QCOMPARE(Mode(file), 0600);
        QVERIFY(!sandbox.ReadPublicFile("SystemConfig.ini").contains(password.toUtf8()));

        QCOMPARE(f.ShutDown(), 0);
        QCOMPARE(prompts.Unexpected(), QStringList());
    }
};

QTEST_MAIN(LoginDevCloudTest)
#include "LoginDevCloudTest.moc"
