// The application object over the real logic library, talking to devcloud: the connection
// record it hands over reaches the cloud (a sign-in on it succeeds), and shutdown stops the
// library. One start-up per process: the library object cannot come back after UnInstance.
#include <QTest>

#include "ClientAppReset.h"
#include "Common/QCommon.h"
#include "DevCloudFixture.h"
#include "LogicResponses.h"
#include "MainFrame/ILogicAccess.h"
#include "MainFrame/QGRTClientApp.h"
#include "SettingsSandbox.h"
#include "ZRLogicInterface.h"

class RealLogicTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void connectionRecordReachesTheCloudAndShutdownStopsTheLibrary()
    {
        // Started first, because its HTTP port is only known at run time and goes into the
        // settings below.
        devcloudtest::DevCloudFixture cloud;
        QVERIFY2(cloud.Started(), cloud.StartError().c_str());
        SettingsSandbox sandbox;
        // Must be written before InitLogic, which hands the connection record to the library.
        // Https=0 selects plain HTTP to the local server.
        sandbox.WritePublicFile("Settings.ini", QByteArray("[Domain]\nServerAddress=127.0.0.1\nServerPort=") +
                                                    QByteArray::number(cloud.HttpPort()) + "\nHttps=0\n");
        ResetClientApp();
        QVERIFY(ILogicAccess::Current().HasInstance());

        QCOMPARE(theClientApp.InitLogic(), 0);
        QVERIFY(theClientApp.m_pUserManager && theClientApp.m_pDeviceManager && theClientApp.m_pRecordManager &&
                theClientApp.m_pPushManager && theClientApp.m_pVideoPlayer && theClientApp.m_pMonitorManager &&
                theClientApp.m_pAlarmManager);
        // A call through the pointer shows that the manager answers, here with the key itself.
        QCOMPARE(std::string(theClientApp.m_pDeviceManager->GetString("Device List")), std::string("Device List"));
        QCommon::Instance()->RegisterObservers();

        // Registered before the sign-in is sent, so that the answer can't arrive unobserved.
        LogicResponses waiter;
        theClientApp.m_pUserManager->AddObserver(&waiter);
        const std::string account = cloud.DemoAccount();
        const std::string password = cloud.DemoPassword();
        // A positive number means that the request was posted. The outcome comes later and is
        // matched by this number.
        const int seq = theClientApp.m_pUserManager->LoginAccount("", account.c_str(), password.c_str());
        QVERIFY(seq > 0);
        QCOMPARE(waiter.ResultOf(seq), 0);
        // Taken off while the manager still exists, as UnInit below ends the library.
        theClientApp.m_pUserManager->RemoveObserver(&waiter);
        // The server's own journal must show the sign-in too, so success does not rest on the
        // client's answer alone.
        bool signedIn = false;
        for (const devcloudtest::DevCloudCall& call : cloud.Journal())
            signedIn = signedIn || (call.operation == "LoginAccount" && call.code == 10000);
        QVERIFY(signedIn);

        // After shutdown the instance is gone and asking for a module gives null.
        QCOMPARE(theClientApp.UnInit(), 0);
        QVERIFY(!ILogicAccess::Current().HasInstance());
        QVERIFY(!ILogicAccess::Current().GetLogicMdl(1));
        ResetClientApp();
    }
};

QTEST_GUILESS_MAIN(RealLogicTest)
#include "RealLogicTest.moc"
