// The monitor page's device-configuration place as the program makes it (its production maker,
// the web library loaded beside the program's library), with the library's file name pointed
// at one that does not exist: the place shows the network tip with Refresh. With the name put
// back, Refresh makes the real page from the library, which gets the kept load and, once its
// load has ended, the kept device messages. A made page that closes itself shows again when its
// tab is shown again. The browser runs without the web engine: it keeps the address and scripts
// it was asked for and the test reports the load's result.
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <memory>

#include "ClientAppReset.h"
#include "Common/CenterTipWidget.h"
#include "Common/QCommon.h"
#include "Common/WebLibrary.h"
#include "FakeLogic.h"
#include "KitTestSupport.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/DeferredDeviceConfigPage.h"
#include "Monitor/DeviceConfig/DeviceConfig.h"
#include "Monitor/DeviceConfig/SilenceMessageBatch.h"
#include "Monitor/MonitorPageFactory.h"
#include "QWebBrowser/QWebBrowser.h"
#include "System/QSystem.h"

namespace {

const char kMissingLibrary[] = "libVeskProWebMissing.so";

// The scripts that handed device messages to the page, in order.
QStringList PushScripts(const QStringList& scripts)
{
    QStringList out;
    for (const QString& script : scripts) {
        if (script.contains(QLatin1String("pushMessage(")))
            out << script;
    }
    return out;
}

}  // namespace

class DeviceConfigLibraryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QWebBrowser::UseWebEngine(false);
        QCommon::Instance()->Init();
        QSystem* system = QSystem::Instance();
        system->ApiPrefix = QStringLiteral("https://");
        system->ApiName = QStringLiteral("cloud.example.com");
        system->ApiVersion = QStringLiteral("2.1.0");
        system->FromServer = false;
        theClientApp.m_pUserManager = &m_logic.User();
        theClientApp.m_pDeviceManager = &m_logic.Device();
    }
    // Every test starts with the program's own file name.
    void cleanup() { WebLibrary::InstallFileName(nullptr); }
    void cleanupTestCase()
    {
        WebLibrary::InstallFileName(nullptr);
        ResetClientApp();
    }

    void aLibraryThatCannotLoadShowsTheNetworkTipUntilRefreshMakesThePage()
    {
        WebLibrary::InstallFileName(kMissingLibrary);
        QWidget stack;
        stack.resize(800, 600);
        IDeviceConfigPage* made = MonitorPageFactory::Current().CreateDeviceConfigPage();
        auto* place = dynamic_cast<DeferredDeviceConfigPage*>(made);
        QVERIFY(place);
        place->setParent(&stack);
        place->resize(800, 600);
        place->LoadPage();
        place->PushSilenceMessage(QStringLiteral("{\"msgType\":\"offline\",\n\"msgId\":1}"));
        place->PushSilenceMessage(QStringLiteral("{\"msgType\":\"online\",\"msgId\":2}"));
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));

        // The page is made in the turn after the place shows its loading state.
        QTRY_VERIFY(place->Tip());
        QVERIFY(!place->Page());
        CenterTipWidget* tip = place->Tip();
        QVERIFY(tip->isVisible());
        QCOMPARE(tip->GetTipType(), 9);
        QCOMPARE(tip->findChild<QLabel*>(QStringLiteral("labelTip"))->text(),
                 QStringLiteral("The network is abnormal, please check the network connection"));
        auto* refresh = tip->findChild<QPushButton*>(QStringLiteral("btnToRefresh"));
        QVERIFY(refresh && refresh->isVisible());

        // Still missing: Refresh fails again and the tip stays.
        refresh->click();
        QVERIFY(tip->isHidden());
        QTRY_VERIFY(tip->isVisible());
        QVERIFY(!place->Page());
        QVERIFY(refresh->isVisible());

        // The library is there again: Refresh makes the page.
        WebLibrary::InstallFileName(nullptr);
        refresh->click();
        QTRY_VERIFY(place->Page());
        auto* page = dynamic_cast<DeviceConfig*>(place->Page());
        QVERIFY(page);
        QCOMPARE(page->objectName(), QStringLiteral("DeviceConfig"));
        QVERIFY(page->isVisible());
        QVERIFY(tip->isHidden());
        QCOMPARE(page->Browser()->CurrentUrl().toString(),
                 QStringLiteral("https://cloud.example.com/video-monitor/index.html#/device-list"));
        // The messages wait for the load's end, then run in the loaded page in their order (the
        // page takes the messages of a turn in one script).
        QVERIFY(PushScripts(page->Browser()->RunScripts()).isEmpty());
        page->Browser()->OnWebLoadFinished(true);
        QTRY_COMPARE(
            PushScripts(page->Browser()->RunScripts()),
            QStringList{SilenceMessageBatch::ScriptFor({QStringLiteral("{\"msgType\":\"offline\",\"msgId\":1}"),
                                                        QStringLiteral("{\"msgType\":\"online\",\"msgId\":2}")})});
        // A later message goes on (in the next turn); the next load's end hands nothing again.
        place->PushSilenceMessage(QStringLiteral("{\"msgId\":3}"));
        QTRY_COMPARE(PushScripts(page->Browser()->RunScripts()).size(), 2);
        page->Browser()->OnWebLoadFinished(true);
        QCoreApplication::processEvents();
        QCOMPARE(PushScripts(page->Browser()->RunScripts()).size(), 2);
    }

    // A load that fails also releases the kept messages (they run in the page as it is).
    void aFailedLoadAlsoHandsTheMessagesOver()
    {
        QWidget stack;
        auto* place = new DeferredDeviceConfigPage(&WebLibrary::MakeDeviceConfigPage, &stack);
        place->LoadPage();
        place->PushSilenceMessage(QStringLiteral("{\"msgId\":4}"));
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        QTRY_VERIFY(place->Page());
        auto* page = dynamic_cast<DeviceConfig*>(place->Page());
        QVERIFY(page);
        QVERIFY(PushScripts(page->Browser()->RunScripts()).isEmpty());
        page->Browser()->OnWebLoadFinished(false);
        QTRY_COMPARE(PushScripts(page->Browser()->RunScripts()),
                     QStringList{DeviceConfig::SilenceMessageScript(QStringLiteral("{\"msgId\":4}"))});
    }

    // A page that closes itself ("closeWindow", as its channel asks) leaves the tab blank; the
    // page shows again when its tab is chosen after another, and when the monitor tab opens again.
    void aPageThatClosedItselfShowsAgainWhenItsTabIsShown()
    {
        QWidget monitor;
        monitor.resize(800, 600);
        auto* stack = new QStackedWidget(&monitor);
        stack->resize(800, 600);
        auto* live = new QWidget;
        stack->addWidget(live);
        auto* place = dynamic_cast<DeferredDeviceConfigPage*>(MonitorPageFactory::Current().CreateDeviceConfigPage());
        QVERIFY(place);
        stack->addWidget(place);
        stack->setCurrentWidget(place);
        monitor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&monitor));
        QTRY_VERIFY(place->Page());
        auto* page = dynamic_cast<DeviceConfig*>(place->Page());
        QVERIFY(page && page->isVisible());

        QString answer;
        page->OnQuery(QStringLiteral("closeWindow"), QString(), answer);
        QVERIFY(answer.isEmpty());
        QVERIFY(!page->isVisible());

        // Another tab, then this one again.
        stack->setCurrentWidget(live);
        stack->setCurrentWidget(place);
        QVERIFY(page->isVisible());

        // Closed again while current; the monitor tab is left and opened again.
        page->OnQuery(QStringLiteral("closeWindow"), QString(), answer);
        QVERIFY(!page->isVisible());
        monitor.hide();
        monitor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&monitor));
        QVERIFY(page->isVisible());
        QCOMPARE(page->geometry(), place->rect());
    }

private:
    kit_test::SkinSandbox m_sandbox;
    kit_test::ScriptedPresenter m_prompts;
    FakeLogic m_logic;
};

QTEST_MAIN(DeviceConfigLibraryTest)
#include "DeviceConfigLibraryTest.moc"
