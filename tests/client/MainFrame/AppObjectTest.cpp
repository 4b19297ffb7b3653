/*
 * Drives the global client application object through start-up, sign-in and shutdown against a
 * fake logic library, and checks what it asks of that library and in which order. Tests that need
 * settings write ini files into a sandbox before Init or InitLogic reads them. Where order
 * matters, the fake library and the spy windows write to one journal, so the place of an entry
 * shows which step came first. Modal dialogs are answered by handlers registered before Init,
 * since Init blocks while the sign-in dialog runs. As the application object is shared by all
 * tests, it is reset before and after each one. The last tests deliver library events and check
 * which signals come out and on which thread they are handled.
 */
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "ClientAppReset.h"
#include "Common/DesktopServices.h"
#include "KeepAwakeDouble.h"
#include "vtl/DPrintLog.h"
#include "Common/QCommon.h"
#include "FakeLogic.h"
#include "MainFrame/QGRTClientApp.h"
#include "MainFrame/WindowSurfaceWarmUp.h"
#include "PromptAnswerer.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"
#include "TestWindows.h"
#include "ZRLogicInterface.h"

namespace {

// Sets TZ for the test's life and restores it.
class TimeZoneScope {
public:
    // Both members are filled before the body overwrites TZ. m_had is kept apart from the old
    // value because qgetenv gives an empty array for an unset variable as well as for an empty
    // one, and the two must be restored differently.
    explicit TimeZoneScope(const char* tz) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        // Changing the variable alone does not refresh the zone data the C library has already
        // loaded; tzset reads TZ again.
        tzset();
    }
    ~TimeZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        // Needed here too, or later tests would go on with the zone of this scope although the
        // variable is back.
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

}  // namespace

// Qt Test runs the private slots in the order of declaration. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row and reads its columns with
// QFETCH; the column names and types in both must match.
class AppObjectTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the first test, so the shared QCommon object is ready for all of them.
    void initTestCase() { QCommon::Instance()->Init(); }
    // The reset is done on both sides of a test: a failed QVERIFY or QCOMPARE returns from the
    // test at once, skipping any UnInit at its end, and cleanup still runs then.
    void init() { ResetClientApp(); }
    void cleanup() { ResetClientApp(); }

    void modulesAreFetchedInTheLibrarysOrder()
    {
        SettingsSandbox sandbox;
        FakeLogic logic;
        theClientApp.InitLogic();
        // The order is not numeric: module 4 is asked for last, after 7. The whole list is
        // compared, so a module fetched twice or left out fails as well.
        QCOMPARE(logic.RequestedModules(), (std::vector<int>{1, 2, 3, 5, 6, 7, 4}));
        QCOMPARE(logic.InitCount(), 1);
        // Both sides are cast to void* because QCOMPARE needs equal types; what counts is that
        // each member holds the very object the fake library handed out.
        QCOMPARE(static_cast<void*>(theClientApp.m_pUserManager), static_cast<void*>(&logic.User()));
        QCOMPARE(static_cast<void*>(theClientApp.m_pDeviceManager), static_cast<void*>(&logic.Device()));
        QCOMPARE(static_cast<void*>(theClientApp.m_pRecordManager), static_cast<void*>(&logic.Record()));
        QCOMPARE(static_cast<void*>(theClientApp.m_pPushManager), static_cast<void*>(&logic.Push()));
        QCOMPARE(static_cast<void*>(theClientApp.m_pVideoPlayer), static_cast<void*>(&logic.Video()));
        QCOMPARE(static_cast<void*>(theClientApp.m_pMonitorManager), static_cast<void*>(&logic.Monitor()));
        QCOMPARE(static_cast<void*>(theClientApp.m_pAlarmManager), static_cast<void*>(&logic.Alarm()));
        // Connect comes right after the user manager, before the device manager is asked for.
        const int connect = logic.Journal().IndexOf("user:Connect");
        QVERIFY(connect > logic.Journal().IndexOf("logic:GetLogicMdl:1"));
        QVERIFY(connect < logic.Journal().IndexOf("logic:GetLogicMdl:2"));
        QCOMPARE(std::string(logic.Device().GetString("DefaultGroup")), std::string("DefaultGroup"));
        QCOMPARE(std::string(logic.Device().GetString("Device List")), std::string("Device List"));
    }

    // Each row gives the settings text and the three values that must reach the library's init
    // parameters. The log level depends on the build: the test-build row expects 0 and the release
    // row 5.
    void logicParameters_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("native");
        QTest::addColumn<bool>("testVersion");
        QTest::addColumn<int>("logLevel");
        QTest::newRow("release") << QByteArray("") << true << false << 5;
        QTest::newRow("own level") << QByteArray("[Native]\nNative=0\n") << false << false << 3;
        QTest::newRow("test build") << QByteArray("[Function]\nTestVersion=1\n") << true << true << 0;
    }
    void logicParameters()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, native);
        QFETCH(bool, testVersion);
        QFETCH(int, logLevel);
        SettingsSandbox sandbox;
        sandbox.WritePublicFile("Settings.ini", settings);
        // Only the row that expects level 3 writes a LogLevel. The other rows must arrive at 5 and
        // 0 without one in this file.
        sandbox.WritePublicFile("SystemConfig.ini", logLevel == 3 ? "[NormalConfig]\nLogLevel=3\n" : "");
        FakeLogic logic;
        theClientApp.InitLogic();
        const ZRLogic::LogicParam_t& p = logic.InitParam();
        QCOMPARE(p.bNative, native);
        QCOMPARE(p.bTestVersion, testVersion);
        QCOMPARE(p.iLogLevel, logLevel);
        QCOMPARE(QString::fromStdString(p.strPublicDir), sandbox.PublicDir());
    }

    // TZ strings in POSIX form carry the opposite sign to the usual notation: the offset is what
    // must be added to local time to reach UTC. So CST-8 is eight hours ahead of UTC and yields 8,
    // while EST+5 yields -5.
    void timeZoneHours_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<int>("hours");
        QTest::newRow("UTC") << QByteArray("UTC0") << 0;
        QTest::newRow("UTC+8") << QByteArray("CST-8") << 8;
        QTest::newRow("UTC-5") << QByteArray("EST+5") << -5;
        QTest::newRow("UTC+5:30") << QByteArray("IST-5:30") << 6;
        QTest::newRow("UTC-3:30") << QByteArray("NST+3:30") << -3;
        QTest::newRow("UTC+14") << QByteArray("LINT-14") << 14;
        QTest::newRow("UTC-12") << QByteArray("AOE+12") << -12;
    }
    void timeZoneHours()
    {
        QFETCH(QByteArray, tz);
        QFETCH(int, hours);
        SettingsSandbox sandbox;
        TimeZoneScope zone(tz.constData());
        // The zone is read when the parameters are made, so the scope above must already be in
        // force.
        QCOMPARE(QGRTClientApp::MakeLogicParam().iTimeZone, hours);
    }

    // Rounding goes towards the larger number, not away from zero. 5 h 30 min is 19800 seconds, or
    // 5.5 hours, and gives 6; minus 3 h 30 min is -12600 seconds, or -3.5 hours, and gives -3.
    // Whole hours such as -8 stay as they are.
    void partHoursRoundUp()
    {
        QCOMPARE(QGRTClientApp::TimeZoneHours(0), 0);
        QCOMPARE(QGRTClientApp::TimeZoneHours(5 * 3600 + 1800), 6);
        QCOMPARE(QGRTClientApp::TimeZoneHours(-(3 * 3600 + 1800)), -3);
        QCOMPARE(QGRTClientApp::TimeZoneHours(9 * 3600 + 45 * 60), 10);
        QCOMPARE(QGRTClientApp::TimeZoneHours(-8 * 3600), -8);
    }

    // The two rows differ in every value except the client version's base, so a value taken from
    // the wrong edition's section shows up at once.
    void connectParametersPerEdition_data()
    {
        QTest::addColumn<bool>("native");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QByteArray>("p2p");
        QTest::addColumn<int>("p2pPort");
        QTest::addColumn<QByteArray>("version");
        QTest::newRow("domestic") << true << QByteArray("127.0.0.1") << 18443 << true << QByteArray("relay.cn")
                                  << 7000 << QByteArray("1.2.3");
        QTest::newRow("international") << false << QByteArray("en.example") << 8080 << false
                                       << QByteArray("relay.en") << 7100 << QByteArray("1.2.3-en");
    }
    void connectParametersPerEdition()
    {
        QFETCH(bool, native);
        QFETCH(QByteArray, host);
        QFETCH(int, port);
        QFETCH(bool, tls);
        QFETCH(QByteArray, p2p);
        QFETCH(int, p2pPort);
        QFETCH(QByteArray, version);
        SettingsSandbox sandbox;
        // Both editions' sections are written for each row and only the Native flag changes, so
        // the flag alone decides which section is read. The international section keeps plain
        // names for the server keys but has the _en suffix on its P2P keys.
        sandbox.WritePublicFile(
            "Settings.ini",
            QByteArray("[Native]\nNative=") + (native ? "1" : "0") +
                "\n[Domain]\nServerAddress=127.0.0.1\nServerPort=18443\nHttps=1\nP2PSvr=relay.cn\nP2PPort=7000\n"
                "[Domain_en]\nServerAddress=en.example\nServerPort=8080\nHttps=0\nP2PSvr_en=relay.en\n"
                "P2PPort_en=7100\n");
        // The version comes from the program folder, not the public one, and has its own section
        // and key for the international edition.
        sandbox.WriteProgramFile("Version.ini", "[Version]\nVersion=1.2.3\n[Version_en]\nVersion_en=1.2.3-en\n");
        FakeLogic logic;
        theClientApp.InitLogic();
        const std::vector<ZRLogic::ConnectParam_t> params = logic.User().ConnectParams();
        // InitLogic must connect exactly once; the checks below rely on there being an element 0.
        QCOMPARE(params.size(), size_t(1));
        const ZRLogic::ConnectParam_t& c = params[0];
        QCOMPARE(c.strHost, host.toStdString());
        QCOMPARE(c.iPort, port);
        QCOMPARE(c.bTls, tls);
        QCOMPARE(c.strP2PHost, p2p.toStdString());
        QCOMPARE(c.iP2PPort, p2pPort);
        QCOMPARE(c.strClientVersion, version.toStdString());
        QCOMPARE(c.strClientOS, std::string("Linux"));
        // The system version and the MAC address depend on the machine running the test, so they
        // are compared with what QCommon reports instead of fixed text.
        QCOMPARE(QString::fromStdString(c.strOSVersion), QCommon::Instance()->GetWinVersion());
        QCOMPARE(QString::fromStdString(c.strMac), QCommon::Instance()->GetMacAddress());
        QVERIFY(!c.strMac.empty());
        // The spare and Pns servers are not configured in this test and must go out as empty hosts
        // with port 0.
        QVERIFY(c.strSpareHost.empty());
        QCOMPARE(c.iSparePort, 0);
        QVERIFY(c.strPnsHost.empty());
        QCOMPARE(c.iPnsPort, 0);
    }

    // Init returns false when the sign-in dialog is rejected, but by then the observers, the tree
    // model and the dialog exist. The test pins down that boundary: nothing belonging to an
    // account or to the main window may have been made.
    void refusedSignInStopsAfterTheTreeModel()
    {
        SettingsSandbox sandbox;
        FakeLogic logic;
        // The factory keeps writing to the journal inside the fake library, so it is declared
        // after it; locals are destroyed in reverse order, and the journal outlives the factory.
        SpyFactory factory(&logic.Journal());
        PromptAnswerer prompts;
        prompts.ExpectExec("LoginDlg", QDialog::Rejected);
        QVERIFY(!theClientApp.Init());
        // Zero pending answers proves that the sign-in dialog really was run, so the false from
        // Init is the refusal and not an earlier stop.
        QCOMPARE(prompts.Pending(), 0);
        for (int id = 1; id <= 7; ++id)
            QCOMPARE(logic.Core(id)->Observers().size(), size_t(1));
        QVERIFY(theClientApp.m_pGroupTreeModel);
        QVERIFY(theClientApp.m_pLoginDlg);
        QVERIFY(!theClientApp.m_pMainFrame);
        QVERIFY(logic.Journal().Matching("factory:CreateMainWindow").empty());
        QVERIFY(logic.UserDataDir().empty());
        QVERIFY(logic.User().Reports().empty());
        QVERIFY(!QDir(sandbox.PublicDir() + "/User").exists());
        // No main window: the media libraries are never prepared.
        QCoreApplication::processEvents();
        QVERIFY(logic.Journal().Matching("logic:PrepareMedia").empty());

        // UnInit is due even after a failed Init: it deletes the dialog, takes the observers off
        // all seven modules and releases the library instance.
        theClientApp.UnInit();
        QVERIFY(!theClientApp.m_pLoginDlg);
        QVERIFY(logic.Journal().IndexOf("LoginDlg:deleted") >= 0);
        QVERIFY(logic.Journal().IndexOf("logic:UnInstance") >= 0);
        for (int id = 1; id <= 7; ++id)
            QVERIFY(logic.Core(id)->Observers().empty());
    }

    void acceptedSignInBuildsTheSession()
    {
        SettingsSandbox sandbox;
        sandbox.WriteProgramFile("Version.ini", "[Version]\nVersion=4.5.6\n");
        FakeLogic logic;
        SpyFactory factory(&logic.Journal());
        PromptAnswerer prompts;
        // The handler does the part of a successful sign-in that Init depends on. The account hash
        // must be set before the dialog returns, because Init builds the account's folder names
        // from it: acc0hash leads to Data/acc0hash.
        prompts.ExpectExec("LoginDlg", QDialog::Accepted, [](QDialog*) {
            theClientApp.m_strAccountHash = "acc0hash";
            theClientApp.m_bLogin = true;
            theClientApp.m_bBeforeLogin = false;
        });
        QVERIFY(theClientApp.Init());
        QVERIFY(factory.mainWindow);
        QVERIFY(factory.mainWindow->Widget()->isVisible());
        QVERIFY(factory.mainWindow->Widget()->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(factory.mainWindow->Widget()->windowFlags() & Qt::WindowSystemMenuHint);
        QCOMPARE(QString::fromStdString(logic.UserDataDir()), sandbox.PublicDir() + "/Data/acc0hash");
        QVERIFY(QFileInfo(sandbox.PublicDir() + "/Data/acc0hash").isDir());
        // The library has to know the account's data folder before the main window is made.
        QVERIFY(logic.Journal().IndexOf("logic:SetCurUserDataDir") <
                logic.Journal().IndexOf("factory:CreateMainWindow"));

        const std::vector<ZRLogic::LogReportInfo_t> reports = logic.User().Reports();
        // Exactly three reports go out, in this order; the second carries the 4.5.6 written to
        // Version.ini above.
        QCOMPARE(reports.size(), size_t(3));
        QCOMPARE(reports[0].strName, std::string("lpm-login-success"));
        QCOMPARE(reports[0].strValue, std::string());
        QCOMPARE(reports[1].strName, std::string("login-clientversion"));
        QCOMPARE(reports[1].strValue, std::string("4.5.6"));
        QCOMPARE(reports[2].strName, std::string("login-os"));
        QCOMPARE(QString::fromStdString(reports[2].strValue), QCommon::Instance()->GetWinVersion());
        for (const auto& r : reports) {
            QCOMPARE(r.lBeginTime, int64_t(0));
            QCOMPARE(r.lEndTime, int64_t(0));
            QVERIFY(!r.bFlush);
            QVERIFY(r.strExtra1.empty() && r.strExtra2.empty());
        }
        QVERIFY(theClientApp.m_pMessageNotification);
        QVERIFY(theClientApp.m_pPushMessageCenter);
        // The account's stores live in its folders.
        QVERIFY(theClientApp.m_pPictureDownloader && theClientApp.m_pUnreadMessageDB && theClientApp.m_pKeyMemory);
        // An account has two folders: the message database is under Data, the cache under User,
        // both named by the account hash.
        QVERIFY(QFileInfo(sandbox.PublicDir() + "/Data/acc0hash/Message.db").isFile());
        QVERIFY(QFileInfo(sandbox.PublicDir() + "/User/acc0hash/Cache").isDir());
        QVERIFY(logic.Journal().IndexOf("factory:CreateMessageNotification") <
                logic.Journal().IndexOf("factory:CreatePushMessageCenter"));

        theClientApp.UnInit();
        QVERIFY(!theClientApp.m_pPictureDownloader && !theClientApp.m_pUnreadMessageDB && !theClientApp.m_pKeyMemory);
    }

    // The media libraries are prepared once, from the event loop after the main window's first
    // expose: neither the sign-in nor the making of the windows waits for them.
    void mediaIsPreparedOnceTheMainWindowIsOnTheScreen()
    {
        SettingsSandbox sandbox;
        FakeLogic logic;
        SpyFactory factory(&logic.Journal());
        PromptAnswerer prompts;
        prompts.ExpectExec("LoginDlg", QDialog::Accepted, [](QDialog*) { theClientApp.m_strAccountHash = "h"; });
        QVERIFY(theClientApp.Init());
        QVERIFY(factory.mainWindow);
        // Init must return without having prepared the media libraries; no event loop pass of this
        // test has happened since.
        QVERIFY(logic.Journal().Matching("logic:PrepareMedia").empty());
        // Spins the event loop until the entry appears, for at most 60 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(logic.Journal().Matching("logic:PrepareMedia").size(), size_t(1), 60000);
        QVERIFY(logic.Journal().IndexOf("factory:CreatePushMessageCenter") < logic.Journal().IndexOf("logic:PrepareMedia"));
        // Hidden and shown again: prepared once all the same.
        QWidget* window = factory.mainWindow->Widget();
        window->hide();
        window->show();
        // The second expose has to arrive, and the events it queued have to run, before the count
        // can show that nothing was prepared again.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCoreApplication::processEvents();
        QCOMPARE(logic.Journal().Matching("logic:PrepareMedia").size(), size_t(1));
        theClientApp.UnInit();
    }

    // The window system's OpenGL support is made ready from the event loop once the sign-in
    // window is on the screen (not before it shows, and not after the sign-in click).
    void windowSurfacesArePreparedOnceTheSignInWindowIsOnTheScreen()
    {
        SettingsSandbox sandbox;
        FakeLogic logic;
        PromptAnswerer prompts;
        // The counter is static and earlier tests in this process may have raised it, so only the
        // difference from this starting value means anything.
        const int before = WindowSurfaceWarmUp::Runs();
        // This runs while Init is waiting for the dialog. A failed check in here leaves only the
        // handler, not the test function; the test is still marked as failed.
        prompts.ExpectExec("LoginDlg", QDialog::Rejected, [before](QDialog* dialog) {
            QCOMPARE(WindowSurfaceWarmUp::Runs(), before);
            // The first check needs a dialog that is not yet shown, so the handler shows it itself
            // and only then waits for the one run.
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            QTRY_COMPARE_WITH_TIMEOUT(WindowSurfaceWarmUp::Runs(), before + 1, 60000);
            dialog->reject();
        });
        QVERIFY(!theClientApp.Init());
        QCOMPARE(prompts.Pending(), 0);
        // Still one run after Init has returned: rejecting the dialog does not start another.
        QCOMPARE(WindowSurfaceWarmUp::Runs(), before + 1);
        theClientApp.UnInit();
    }

    // Shutdown in its fixed order: windows and services, the tree model, the observers, the
    // library; the library's managers are never called after their release.
    void shutdownOrder()
    {
        SettingsSandbox sandbox;
        FakeLogic logic;
        SpyFactory factory(&logic.Journal());
        PromptAnswerer prompts;
        prompts.ExpectExec("LoginDlg", QDialog::Accepted,
                           [](QDialog*) { theClientApp.m_strAccountHash = "h"; });
        QVERIFY(theClientApp.Init());
        // Set by hand so that its deletion appears in the journal. UnInit takes care of deleting
        // it, hence the heap object.
        theClientApp.m_pTestVersionConfigs = new SpyDialog(&logic.Journal(), "test-configs");
        desktop::KeepAwakeDouble keepAwake;
        // The double lives on the stack, so the previous service is put back after UnInit and
        // before this function returns.
        desktop::KeepAwake* previous = DesktopServices::Install(&keepAwake);
        keepAwake.SetAwake(true);  // video was playing
        // The log is open from the start of Init.
        QCOMPARE(QString::fromStdString(vtl::DPrintLog::instance()->GetFile()),
                 sandbox.PublicDir() + "/log/veskPro.log");
        // Drops the start-up entries, so the list compared below holds shutdown steps only.
        logic.Journal().Clear();

        theClientApp.UnInit();
        DesktopServices::Install(previous);
        // The first request is the one made above; the second comes from UnInit, which must let
        // the screen sleep again.
        QCOMPARE(keepAwake.Requests(), (QList<bool>{true, false}));
        QVERIFY(vtl::DPrintLog::instance()->GetFile().empty());  // closed last
        QVERIFY(QFile(sandbox.PublicDir() + "/log/veskPro.log").size() > 0);
        // Observers come off in the order user, device, record, push, video, monitor, alarm, all
        // before the library's UnInit. The managers are then released in reverse, from monitor
        // back to user, and the instance goes last. The full list is compared, so an extra or
        // repeated call fails like a missing one.
        const std::vector<std::string> expected{
            "push-centre:deleted",  "test-configs:deleted",  "main-window:deleted",  "LoginDlg:deleted",
            "popup:deleted",
            "device:RemoveObserver",  // the incoming-call dialog, deleted after the SOS dialog
            "tree-model:deleted",    "user:RemoveObserver",  "device:RemoveObserver",
            "record:RemoveObserver", "push:RemoveObserver",  "video:RemoveObserver", "monitor:RemoveObserver",
            "alarm:RemoveObserver", "logic:UnInit",          "release:monitor",      "release:video",
            "release:push",         "release:record",        "release:device",       "release:user",
            "logic:UnInstance"};
        QCOMPARE(logic.Journal().Entries(), expected);
        // The pointers have different types, so they are cast to void* to share one loop. They
        // must be null because the object is global and is reset again in cleanup, after its
        // windows are gone.
        for (void* p : {static_cast<void*>(theClientApp.m_pMainFrame), static_cast<void*>(theClientApp.m_pLoginDlg),
                        static_cast<void*>(theClientApp.m_pMessageNotification),
                        static_cast<void*>(theClientApp.m_pPushMessageCenter),
                        static_cast<void*>(theClientApp.m_pGroupTreeModel),
                        static_cast<void*>(theClientApp.m_pTestVersionConfigs),
                        static_cast<void*>(theClientApp.m_pSosAlarmDlg), static_cast<void*>(theClientApp.m_pCallEventDlg),
                        static_cast<void*>(theClientApp.m_pKeyMemory), static_cast<void*>(theClientApp.m_pUnreadMessageDB),
                        static_cast<void*>(theClientApp.m_pPictureDownloader), static_cast<void*>(theClientApp.m_pRemoteLoginDlg)})
            QVERIFY(!p);
    }

    // Init has to cope with a library that hands out no modules: it still gets as far as the
    // sign-in, but makes no tree model, and UnInit must not call into the absent library.
    void noDeviceManagerNoTreeModel()
    {
        SettingsSandbox sandbox;
        FakeLogic logic;
        logic.UnInstance();  // GetLogicMdl answers null from now on
        SpyFactory factory(&logic.Journal());
        PromptAnswerer prompts;
        prompts.ExpectExec("LoginDlg", QDialog::Rejected);
        QVERIFY(!theClientApp.Init());
        QVERIFY(!theClientApp.m_pGroupTreeModel);
        QVERIFY(logic.Journal().Matching("factory:CreateGroupTreeModel").empty());
        theClientApp.UnInit();
        QVERIFY(logic.Journal().Matching("logic:UnInit").empty());  // no library object to shut down
    }

    void signInWindowIsRasterAndItsCloseButtonEndsTheStart()
    {
        SettingsSandbox sandbox;
        FakeLogic logic;
        PromptAnswerer prompts;
        // The window handle is checked before show, so the native window must already have been
        // created by then with its surface type fixed. The surface type is set for this window
        // alone, which is why the application-wide raster attribute must be off.
        prompts.ExpectExec("LoginDlg", QDialog::Rejected, [](QDialog* dialog) {
            // A plain raster window (no GL driver at start-up); other windows keep the default.
            QVERIFY(dialog->windowHandle());
            QCOMPARE(dialog->windowHandle()->surfaceType(), QSurface::RasterSurface);
            QVERIFY(!QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets));
            auto* close = dialog->findChild<QPushButton*>(QStringLiteral("btnClose"));
            QVERIFY(close);
            dialog->show();
            // The click is delivered synchronously, so the dialog's visibility and result can be
            // checked on the next lines.
            QTest::mouseClick(close, Qt::LeftButton);
            QVERIFY(!dialog->isVisible());
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
        });
        QVERIFY(!theClientApp.Init());
        QCOMPARE(prompts.Pending(), 0);
        theClientApp.UnInit();
    }

    // A message is passed to the popup only once the popup, the main window and the SOS dialog all
    // exist. Earlier messages are dropped, not kept: the final list holds just the two sent after
    // the third pointer was set, each with its second argument unchanged.
    void notificationsWaitForTheWindows()
    {
        SettingsSandbox sandbox;
        FakeJournal journal;
        SpyMainWindow window(&journal);
        SpyPopup popup(&journal);
        MessageInfo_t msg;
        msg.strText = "hello";
        // None of the three windows exists yet; the call must simply do nothing.
        theClientApp.AddNotifyMessage(msg, -1);
        theClientApp.m_pMessageNotification = &popup;
        theClientApp.m_pMainFrame = &window;
        theClientApp.AddNotifyMessage(msg, -1);  // no SOS dialog yet: dropped
        QVERIFY(journal.Matching("popup:").empty());

        // The SOS dialog is only tested for existence here.
        int sosStandIn = 0;
        // Any non-null address will do, as the pointer is never to be dereferenced.
        theClientApp.m_pSosAlarmDlg = reinterpret_cast<SosAlarmDlg*>(&sosStandIn);
        theClientApp.AddNotifyMessage(msg, -1);
        msg.strText = "second";
        theClientApp.AddNotifyMessage(msg, 1);
        QCOMPARE(journal.Matching("popup:"),
                 (std::vector<std::string>{"popup:AddMessage:hello:-1", "popup:AddMessage:second:1"}));
        // The pointers refer to locals of this function, so they are cleared before it returns and
        // cleanup looks at the application object.
        theClientApp.m_pMessageNotification = nullptr;
        theClientApp.m_pMainFrame = nullptr;
        theClientApp.m_pSosAlarmDlg = nullptr;
    }

    // Kind 1 is a response and kind 2 a notification. Results 8 and 9 force a quit, other results
    // do not.
    void observerRules_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<QList<int>>("forceQuit");
        QTest::addColumn<QStringList>("loginMode");
        const QList<int> none;
        QTest::newRow("response 8") << 1 << 1027 << 8 << 0 << QList<int>{8} << QStringList{};
        QTest::newRow("response 9") << 1 << 1036 << 9 << 0 << QList<int>{9} << QStringList{};
        QTest::newRow("response 1") << 1 << 1036 << 1 << 0 << none << QStringList{};
        // The same type and result as the next row, told apart by kind alone: a response to one's
        // own logout must not force a quit, a logout notification must.
        QTest::newRow("logout response 9") << 1 << 1005 << 9 << 0 << none << QStringList{};
        QTest::newRow("logout notification 9") << 2 << 1005 << 9 << 0 << QList<int>{9} << QStringList{};
        // For this type the error code counts as well as the result, and it is reported first:
        // error code 8 with result 9 gives two signals, 8 and then 9.
        QTest::newRow("load finish 8 result 9") << 2 << 1078 << 9 << 8 << QList<int>{8, 9} << QStringList{};
        QTest::newRow("load finish 9") << 2 << 1078 << 0 << 9 << QList<int>{9} << QStringList{};
        QTest::newRow("load finish 5") << 2 << 1078 << 0 << 5 << none << QStringList{};
        // Of the error codes tried for this type, 210 and 214 raise the login-mode question and
        // 212 does not. The last row shows that the question and a forced quit can come from one
        // event.
        QTest::newRow("login mode 210") << 2 << 1093 << 0 << 210 << none << QStringList{QStringLiteral("SN-é")};
        QTest::newRow("login mode 214") << 2 << 1093 << 0 << 214 << none << QStringList{QStringLiteral("SN-é")};
        QTest::newRow("login mode 212") << 2 << 1093 << 0 << 212 << none << QStringList{};
        QTest::newRow("login mode 210 result 8") << 2 << 1093 << 8 << 210 << QList<int>{8}
                                                 << QStringList{QStringLiteral("SN-é")};
    }
    void observerRules()
    {
        QFETCH(int, kind);
        QFETCH(int, type);
        QFETCH(int, result);
        QFETCH(int, errorCode);
        QFETCH(QList<int>, forceQuit);
        QFETCH(QStringList, loginMode);
        FakeLogic logic;
        theClientApp.m_pDeviceManager = &logic.Device();
        // A device asking for the login-mode question gets it; here it is refused.
        PromptAnswerer prompts;
        // One refusal is prepared for each question the row expects; the pending count at the end
        // shows whether they were all asked.
        for (int i = 0; i < loginMode.size(); ++i)
            prompts.ExpectExec(QStringLiteral("NPromptDlg"), QDialog::Rejected);
        QCommon* common = QCommon::Instance();
        // The spies are attached before the observers are registered, so no signal can slip past
        // them.
        QSignalSpy quits(common, &QCommon::SignalForceQuit);
        QSignalSpy modes(common, &QCommon::SignalParvixLoginModeSwitchDlg);
        common->RegisterObservers();

        std::unique_ptr<ZRLogic::ZRLogicEvent> event;
        // Only these two types carry an error code, in event classes of their own. Other types use
        // the base event, and their errorCode column is not used.
        if (type == 1078) {
            auto e = std::make_unique<ZRLogic::DeviceManagerNotifyLoadFinishEvent>();
            e->iErrorCode = errorCode;
            event = std::move(e);
        } else if (type == 1093) {
            auto e = std::make_unique<ZRLogic::DeviceManagerNotifyParvixLoginResultEvent>();
            e->iErrorCode = errorCode;
            // The serial has a non-ASCII letter, and toStdString encodes it as UTF-8; the signal's
            // text matches the row only if the observer decodes it as UTF-8 too.
            e->strDeviceId = QStringLiteral("SN-é").toStdString();
            event = std::move(e);
        } else {
            event = std::make_unique<ZRLogic::ZRLogicEvent>(type);
        }
        event->iKind = kind;
        event->iResult = result;
        logic.Device().Core().Deliver(std::move(event));
        // Delivery happens on another thread, so the recorded signals may be read only after this
        // wait.
        logic.WaitDelivered();
        common->UnregisterObservers();

        QList<int> codes;
        for (const QList<QVariant>& args : quits)
            codes.append(args.at(0).toInt());
        QCOMPARE(codes, forceQuit);
        QStringList serials;
        for (const QList<QVariant>& args : modes)
            serials.append(args.at(0).toString());
        QCOMPARE(serials, loginMode);
        QCoreApplication::processEvents();  // the queued slots run on this thread
        QVERIFY(!theClientApp.m_bRestart);  // no main window: forced logouts are dropped
        QCOMPARE(prompts.Pending(), 0);
        // Refusing the question still stores a login mode for the device with that serial.
        if (!loginMode.isEmpty())
            QCOMPARE(logic.Device().StoredLoginMode(loginMode.first().toStdString()), std::make_pair(std::string("safe"), true));
    }

    // The observer only emits on the bus thread; the slot runs queued on the GUI thread.
    void forcedLogoutReachesTheGuiThread()
    {
        FakeLogic logic;
        theClientApp.m_pUserManager = &logic.User();
        QCommon* common = QCommon::Instance();
        QThread* emitThread = nullptr;
        QThread* slotThread = nullptr;
        // A direct connection runs its lambda in the emitting thread and so records that thread.
        // The second connection uses the default type, which queues the call to the thread of its
        // context object when the signal comes from another one.
        auto viaSignal = connect(common, &QCommon::SignalForceQuit, common,
                                 [&](int) { emitThread = QThread::currentThread(); }, Qt::DirectConnection);
        auto viaSlot = connect(common, &QCommon::SignalForceQuit, common,
                               [&](int) { slotThread = QThread::currentThread(); });
        common->RegisterObservers();
        auto event = std::make_unique<ZRLogic::ZRLogicEvent>(1027);
        event->iKind = 1;
        event->iResult = 8;
        logic.User().Core().Deliver(std::move(event));
        logic.WaitDelivered();
        // The queued call needs the event loop of this thread, which this macro keeps running
        // while it waits.
        QTRY_VERIFY(slotThread != nullptr);
        common->UnregisterObservers();
        // Both lambdas hold references to locals, while the QCommon object lives on after this
        // test; a later signal would write through dangling references.
        disconnect(viaSignal);
        disconnect(viaSlot);
        QVERIFY(emitThread && emitThread != QThread::currentThread());
        QCOMPARE(slotThread, QThread::currentThread());
    }
};

// Makes a full QApplication, which the widgets in these tests need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(AppObjectTest)
#include "AppObjectTest.moc"
