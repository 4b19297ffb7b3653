// The embedded pages in the real web engine (under Xvfb), served by devcloud's web root: the
// channel answers a trusted page and nothing else, also a page that brings its own channel
// script (within the same bounds); a page failing on one device message gets the others; a
// sub-frame has no channel, foreign navigation and windows are kept out of the view, two
// browsers share one channel script, and
// a killed render process is reloaded a bounded number of times; and the device-list page of the
// device-configuration sub-page works end to end with the real logic library signed in to
// devcloud as the demo account.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <csignal>
#include <unistd.h>
#include <memory>

#include "ClientAppReset.h"
#include "Common/CenterTipWidget.h"
#include "Common/JSLoadUI/CommonJSLoadDlg.h"
#include "DevCloudConnect.h"
#include "DevCloudFixture.h"
#include "LogLines.h"
#include "LogicResponses.h"
#include "MainFrame/QGRTClientApp.h"
#include "ManualClock.h"
#include "Monitor/DeviceConfig/DeviceConfig.h"
#include "PageScript.h"
#include "QWebBrowser/CWebEnginePage.h"
#include "QWebBrowser/ChannelScript.h"
#include "QWebBrowser/ChannelTransportGuard.h"
#include "QWebBrowser/PageCallBounds.h"
#include "QWebBrowser/QWebBrowser.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"
#include "UrlOpenerDouble.h"
#include "UserManagerEvents.h"
#include "ZRLogicInterface.h"

using page_script::Eval;
using page_script::WaitFor;

namespace {

// A web dialog shown with a page of devcloud's, its outside links caught by a URL opener double.
struct PageWithOpener {
    CommonJSLoadDlg dlg{nullptr, false, false};
    desktop::UrlOpenerDouble opener;
    QWebBrowser* browser = nullptr;
    std::unique_ptr<QSignalSpy> loaded;

    PageWithOpener()
    {
        dlg.resize(900, 700);
        dlg.show();
        browser = dlg.Browser();
        browser->SetUrlOpener(&opener);
        loaded = std::make_unique<QSignalSpy>(browser, &QWebBrowser::SgnLoadEnd);
    }
    // Loads the page and waits for its end (30 s).
    bool Load(const QString& url)
    {
        dlg.LoadUrl(url);
        return loaded->wait(30000);
    }
};

}  // namespace

class WebEngineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_cloud = std::make_unique<devcloudtest::DevCloudFixture>();
        QVERIFY2(m_cloud->Started(), m_cloud->StartError().c_str());
        m_base = page_script::PointAtCloud(m_cloud->HttpPort(), m_sandbox.Root() + QStringLiteral("/BrowserCache"));
        QSystem::Instance()->ApiVersion = QStringLiteral("1.0.0");

        // The real library, signed in to devcloud as the demo account.
        QCOMPARE(LogicResponses::Load(m_folder.path().toStdString()), 0);
        m_user = LogicResponses::Module<ZRLogic::IUserManager>(ZRLogic::MODULE_USER);
        auto* devices = LogicResponses::Module<ZRLogic::IDeviceManager>(ZRLogic::MODULE_DEVICE);
        QVERIFY(m_user && devices);
        m_user->AddObserver(&m_recorder);
        ZRLogic::ConnectParam_t connect = devcloudtest::ConnectParam(*m_cloud, "02:00:00:00:00:20");
        QCOMPARE(m_recorder.ResultOf(m_user->Connect(&connect)), 0);
        QCOMPARE(m_recorder.ResultOf(m_user->LoginAccount("", m_cloud->DemoAccount().c_str(),
                                                          m_cloud->DemoPassword().c_str())), 0);
        QVERIFY(!m_recorder.Session().empty());
        theClientApp.m_pUserManager = m_user;
        theClientApp.m_pDeviceManager = devices;
        theClientApp.m_strAccount = QString::fromStdString(m_cloud->DemoAccount());
        ZRLogic::CorpInfo_t corp;
        corp.strCorpId = "corp-demo";
        corp.strCorpName = "Demo Security Ltd";
        theClientApp.m_vecCorpInfo = {corp};
        theClientApp.m_strCurCorpId = QStringLiteral("corp-demo");
    }
    void cleanupTestCase()
    {
        ResetClientApp();
        m_recorder.Unload(m_user);
        m_cloud.reset();
    }
    void deviceListPageEndToEnd();
    void deviceListPageShowsLabelledFieldsInTheProgramsLanguage_data();
    void deviceListPageShowsLabelledFieldsInTheProgramsLanguage();
    void deviceListPageShowsCloudTextsAsText();
    void trustedPageIsServedSubFramesAndForeignPagesAreNot();
    void aPagesLongCallsStayInThePage();
    void aPageWithItsOwnChannelScriptReachesNative_data();
    void aPageWithItsOwnChannelScriptReachesNative();
    void aPagesOwnChannelKeepsToTheBounds();
    void aPageCannotReachTheRawSendNorTheProgramsHandler_data();
    void aPageCannotReachTheRawSendNorTheProgramsHandler();
    void callsWaitingForTheirAnswersAreBounded();
    void aPlaceholderNativeIsReplaced();
    void aPagesOwnNativeRunsWholeAndStaysItsOwn_data();
    void aPagesOwnNativeRunsWholeAndStaysItsOwn();
    void aPageForgingAnswersIsRefusedByCount();
    void ordinaryBurstsOfCallsStayInsideTheBound();
    void aPageReplacingQtStillGetsItsAnswers_data();
    void aPageReplacingQtStillGetsItsAnswers();
    void aFailingDeviceMessageCostsThePageThatMessageAlone();
    void foreignNavigationAndWindowsStayOutside();
    void aWindowAForeignFrameOpensIsNotTrusted();
    void windowsWithoutAGestureAreBudgeted();
    void killedRenderProcessReloadsBoundedly();
    void aPageReloadedAfterItsRenderProcessEndedHasItsChannel();

private:
    // Shows `dlg` and loads devcloud's test page `path` into it; true once it has loaded and its
    // script has set window.got.done.
    bool ShowUntilDone(CommonJSLoadDlg& dlg, const QString& path);
    // The same with devcloud's channel probe page, until its probe is done.
    bool ShowUntilProbeDone(CommonJSLoadDlg& dlg);

    SettingsSandbox m_sandbox;
    QTemporaryDir m_folder;
    LogicResponses m_recorder;
    ZRLogic::IUserManager* m_user = nullptr;
    std::unique_ptr<devcloudtest::DevCloudFixture> m_cloud;
    QString m_base;
};

bool WebEngineTest::ShowUntilDone(CommonJSLoadDlg& dlg, const QString& path)
{
    dlg.resize(900, 700);
    dlg.show();
    QSignalSpy loaded(dlg.Browser(), &QWebBrowser::SgnLoadEnd);
    dlg.LoadUrl(m_base + path);
    return loaded.wait(30000) && WaitFor(dlg.Browser(), QStringLiteral("!!(window.got && window.got.done)"));
}

bool WebEngineTest::ShowUntilProbeDone(CommonJSLoadDlg& dlg)
{
    dlg.resize(900, 700);
    dlg.show();
    QSignalSpy loaded(dlg.Browser(), &QWebBrowser::SgnLoadEnd);
    dlg.LoadUrl(m_base + QStringLiteral("/webtest/channel.html"));
    return loaded.wait(30000) && WaitFor(dlg.Browser(), QStringLiteral("!!(window.probe && window.probe.done)"));
}

void WebEngineTest::deviceListPageEndToEnd()
{
    const QString answered = QStringLiteral(
        "window.received.filter(function (e) { return e.action === 'onMessageCallback' && e.data &&"
        " e.data.definedData === 'video-monitor:device.config.get:1'; })");
    QSystem::Instance()->LanguageCode = QStringLiteral("en");
    for (bool fromServer : {true, false}) {
        QSystem::Instance()->FromServer = fromServer;
        QVERIFY(m_cloud->ClearJournal());
        DeviceConfig page(nullptr);
        page.resize(1000, 700);
        page.show();
        QWebBrowser* browser = page.Browser();
        QSignalSpy loaded(browser, &QWebBrowser::SgnLoadEnd);
        page.LoadPage();
        QVERIFY(loaded.wait(30000));
        QCOMPARE(browser->url().path(), fromServer ? QStringLiteral("/video-monitor/1.0.0/index.html")
                                                   : QStringLiteral("/video-monitor/index.html"));
        QVERIFY(WaitFor(browser, answered + QStringLiteral(".length === 1")));
        QCOMPARE(Eval(browser, QStringLiteral("document.getElementById('corp').textContent")).toString(),
                 QStringLiteral("Demo Security Ltd"));
        QCOMPARE(Eval(browser, QStringLiteral("document.getElementById('account').textContent")).toString(),
                 QString::fromStdString(m_cloud->DemoAccount()));
        const QJsonObject answer = QJsonDocument::fromJson(
            Eval(browser, QStringLiteral("JSON.stringify(%1[0].data)").arg(answered)).toString().toUtf8()).object();
        QCOMPARE(answer.value("httpCode").toInt(), 200);
        QCOMPARE(answer.value("response").toObject().value("osd").toString(), QStringLiteral("Lobby"));
        QCOMPARE(answer.value("response").toObject().value("brightness").toInt(), 50);
        int transparent = 0;
        for (const devcloudtest::DevCloudCall& call : m_cloud->Journal()) {
            if (call.operation != "SaasTransparent")
                continue;
            ++transparent;
            QCOMPARE(call.sessionFingerprint, devcloudtest::DevCloudFixture::SessionFingerprint(m_recorder.Session()));
        }
        QCOMPARE(transparent, 1);
        if (fromServer && qEnvironmentVariableIsSet("VESK_SHOTS_DIR"))
            page.grab().save(qEnvironmentVariable("VESK_SHOTS_DIR") + QStringLiteral("/device-config.png"));
    }

    // A broken answer still reaches the page with its codes: a body that is not JSON, HTTP 500.
    for (int kind = 0; kind < 2; ++kind) {
        devcloudtest::DevCloudFault fault;
        fault.group = "transparent";
        fault.operation = "SaasTransparent";
        fault.malformed = kind == 0;
        fault.httpStatus = kind == 1 ? 500 : 0;
        fault.times = 1;
        QVERIFY(m_cloud->InjectFault(fault));
        DeviceConfig page(nullptr);
        page.show();
        QSignalSpy loaded(page.Browser(), &QWebBrowser::SgnLoadEnd);
        page.LoadPage();
        QVERIFY(loaded.wait(30000));
        QVERIFY(WaitFor(page.Browser(), answered + QStringLiteral(".length === 1")));
        const QJsonObject answer = QJsonDocument::fromJson(
            Eval(page.Browser(), QStringLiteral("JSON.stringify(%1[0].data)").arg(answered)).toString().toUtf8()).object();
        QVERIFY(answer.contains("code"));
        QCOMPARE(answer.value("definedData").toString(), QStringLiteral("video-monitor:device.config.get:1"));
        if (kind == 1)
            QCOMPARE(answer.value("httpCode").toInt(), 500);
        else
            QCOMPARE(answer.value("response").toString(), QString());
        // The page says so in a sentence, without codes or fields.
        QCOMPARE(Eval(page.Browser(), QStringLiteral("document.getElementById('config-message').textContent")).toString(),
                 QStringLiteral("The device configuration could not be loaded. Please try again later."));
        QCOMPARE(Eval(page.Browser(), QStringLiteral("document.querySelectorAll('#fields dt').length")).toInt(), 0);
        QVERIFY(!Eval(page.Browser(), QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("500")));
        QVERIFY(m_cloud->ClearFaults());

        if (kind == 0) {
            // A device message with quotes and line breaks: one line, otherwise unchanged.
            const QString message = QStringLiteral("{\"deviceId\":\"DEMO00000001\",\n\"text\":\"it's \\\"open\\\"\"}\r\n');alert(1);('");
            page.PushSilenceMessage(message);
            QVERIFY(WaitFor(page.Browser(), QStringLiteral("window.received.some(function (e) { return e.action === 'pushMessage'; })")));
            QString expected = message;
            expected.remove(QLatin1Char('\n'));
            expected.remove(QLatin1Char('\r'));
            QCOMPARE(Eval(page.Browser(), QStringLiteral("window.received.filter(function (e) { return e.action === 'pushMessage'; })[0].text")).toString(),
                     expected);
            QCOMPARE(Eval(page.Browser(), QStringLiteral("window.received.filter(function (e) { return e.action === 'pushMessage'; })[0].kind")).toString(),
                     QStringLiteral("silenceMessage"));
        }
    }
}

namespace {

// The text of the page's `selector` (first match), "" when there is none.
QString TextOf(QWebBrowser* browser, const QString& selector)
{
    return Eval(browser, QStringLiteral("(function (e) { return e ? e.textContent : ''; })(document.querySelector(\"%1\"))")
                             .arg(selector))
        .toString();
}

// Loads the device-list page of a device-configuration page and waits until the configuration
// answer has been shown.
bool LoadDeviceList(DeviceConfig& page)
{
    page.resize(1000, 700);
    page.show();
    QSignalSpy loaded(page.Browser(), &QWebBrowser::SgnLoadEnd);
    page.LoadPage();
    return loaded.wait(30000) &&
           WaitFor(page.Browser(), QStringLiteral("!!window.app.$store.state.config && !document.getElementById('page').hidden"));
}

}  // namespace

void WebEngineTest::deviceListPageShowsLabelledFieldsInTheProgramsLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("labels");  // name, model, serial, channels, firmware, IP address, DHCP, on-screen text
    QTest::addColumn<QString>("off");
    QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("Device configuration")
                        << QStringList{"Model", "Serial number", "Channels", "Firmware", "Network", "IP address", "DHCP",
                                       "On-screen text"}
                        << QStringLiteral("Off");
    QTest::newRow("zh_CN") << QStringLiteral("zh_CN") << QStringLiteral("设备配置")
                           << QStringList{"型号", "序列号", "通道数", "固件版本", "网络", "IP 地址", "DHCP", "画面字幕"}
                           << QStringLiteral("关闭");
}

void WebEngineTest::deviceListPageShowsLabelledFieldsInTheProgramsLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QStringList, labels);
    QFETCH(QString, off);
    QSystem::Instance()->LanguageCode = language;
    QSystem::Instance()->FromServer = true;
    DeviceConfig page(nullptr);
    QVERIFY(LoadDeviceList(page));
    QWebBrowser* browser = page.Browser();
    QCOMPARE(TextOf(browser, QStringLiteral("#title")), title);
    QCOMPARE(TextOf(browser, QStringLiteral("#device-name")), QStringLiteral("Lobby camera"));
    QCOMPARE(TextOf(browser, QStringLiteral("#corp")), QStringLiteral("Demo Security Ltd"));
    QCOMPARE(TextOf(browser, QStringLiteral("#account")), QString::fromStdString(m_cloud->DemoAccount()));
    // Each field under its label, with the cloud's value.
    const QStringList fields{"model", "serial", "channels", "firmware", "network", "ip", "dhcp", "osd"};
    const QStringList values{"IPC-4M-D", "DEMO00000001", "1", "V5.2.0 build 260301", "", "192.168.10.21", off, "Lobby"};
    for (int i = 0; i < fields.size(); ++i) {
        QCOMPARE(TextOf(browser, QStringLiteral("dt[data-field=%1]").arg(fields[i])), labels[i]);
        if (!values[i].isEmpty())
            QCOMPARE(TextOf(browser, QStringLiteral("dd[data-field=%1]").arg(fields[i])), values[i]);
    }
    // Read as a person reads it: no JSON, no codes or status lines.
    const QString shown = Eval(browser, QStringLiteral("document.body.innerText")).toString();
    for (const QString& debug : {QStringLiteral("{"), QStringLiteral("\"brightness\""), QStringLiteral("HTTP"),
                                 QStringLiteral("10000"), QStringLiteral("requested")})
        QVERIFY2(!shown.contains(debug), qPrintable(shown));
    if (qEnvironmentVariableIsSet("VESK_SHOTS_DIR"))
        page.grab().save(qEnvironmentVariable("VESK_SHOTS_DIR") + QStringLiteral("/device-config-%1.png").arg(language));
}

void WebEngineTest::deviceListPageShowsCloudTextsAsText()
{
    QSystem::Instance()->LanguageCode = QStringLiteral("en");
    DeviceConfig page(nullptr);
    QVERIFY(LoadDeviceList(page));
    QWebBrowser* browser = page.Browser();
    // An answer whose texts are markup, as the client hands it to the page.
    const QString markup = QStringLiteral("<img src=x onerror=\"window.ran=1\"><b>bold</b>");
    const QJsonObject answer{{"definedData", "video-monitor:device.config.get:1"},
                             {"httpCode", 200},
                             {"code", 10000},
                             {"response", QJsonObject{{"deviceName", markup}, {"model", markup}, {markup, "x"}}}};
    const QString payload = QString::fromLatin1(QJsonDocument(answer).toJson(QJsonDocument::Compact).toBase64());
    Eval(browser, QStringLiteral("window.app.$store.dispatch('onMessageCallback', '%1'); true").arg(payload));
    QVERIFY(WaitFor(browser, QStringLiteral("document.querySelector('dd[data-field=model]') !== null")));
    QCOMPARE(TextOf(browser, QStringLiteral("#device-name")), markup);
    QCOMPARE(TextOf(browser, QStringLiteral("dd[data-field=model]")), markup);
    QCOMPARE(Eval(browser, QStringLiteral("document.querySelectorAll('main img, main b').length")).toInt(), 0);
    QVERIFY(!Eval(browser, QStringLiteral("window.ran === 1")).toBool());
    // A device message is shown as a sentence, its texts as text too.
    page.PushSilenceMessage(QStringLiteral("{\"msgType\":\"online\",\"msgDeviceId\":\"<i>DEMO00000002</i>\"}"));
    QVERIFY(WaitFor(browser, QStringLiteral("!document.getElementById('push-section').hidden")));
    QCOMPARE(TextOf(browser, QStringLiteral("#push")), QStringLiteral("Device online · <i>DEMO00000002</i>"));
    QCOMPARE(Eval(browser, QStringLiteral("document.querySelectorAll('main i').length")).toInt(), 0);
}

void WebEngineTest::trustedPageIsServedSubFramesAndForeignPagesAreNot()
{
    CommonJSLoadDlg first(nullptr, false, false);
    CommonJSLoadDlg second(nullptr, false, false);
    first.resize(900, 700);
    first.show();
    QWebBrowser* browser = first.Browser();
    QSignalSpy loaded(browser, &QWebBrowser::SgnLoadEnd);
    first.LoadUrl(m_base + QStringLiteral("/webtest/channel.html"));
    QVERIFY(loaded.wait(30000));
    QVERIFY(WaitFor(browser, QStringLiteral("window.probe && window.probe.done")));
    QCOMPARE(Eval(browser, QStringLiteral("window.probe.account")).toString(), QString::fromStdString(m_cloud->DemoAccount()));
    QCOMPARE(Eval(browser, QStringLiteral("window.probe.nonce.length")).toInt(), 8);
    QCOMPARE(Eval(browser, QStringLiteral("window.probe.sent")).toBool(), true);
    // Both frames report; neither has the transport.
    QVERIFY(WaitFor(browser, QStringLiteral("!!(window.probe.frames.same && window.probe.frames.other)")));
    QCOMPARE(Eval(browser, QStringLiteral("window.probe.frames.same.qt")).toString(), QStringLiteral("undefined"));
    QCOMPARE(Eval(browser, QStringLiteral("window.probe.frames.other.qt")).toString(), QStringLiteral("undefined"));
    // Each page holds its scripts once, and the profile none (they would run twice).
    for (QWebBrowser* each : {browser, second.Browser()}) {
        QCOMPARE(each->page()->scripts().findScripts(QString::fromLatin1(ChannelScript::kName)).size(), 1);
        QCOMPARE(each->page()->scripts().findScripts(QString::fromLatin1(ChannelTransportGuard::kName)).size(), 1);
    }
    QCOMPARE(QWebEngineProfile::defaultProfile()->scripts()->count(), 0);

    // A file:// page gets the channel script's transport but no answers.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.html"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QByteArrayLiteral("<html><body><script>window.got = {};"
                                "function go() { if (!window.native || !window.native.query) { return setTimeout(go, 20); }"
                                " native.query('getAccount', '', function (a) { window.got.account = a;"
                                " native.transparentRequest('f', 'https', 'device.config.get', '{}', true, 5,"
                                " function (s) { window.got.sent = s; window.got.done = true; }); }); }"
                                "go();</script></body></html>"));
    out.close();
    loaded.clear();
    first.LoadUrl(QUrl::fromLocalFile(file).toString());
    QVERIFY(loaded.wait(30000));
    QVERIFY(WaitFor(browser, QStringLiteral("!!(window.got && window.got.done)")));
    QCOMPARE(Eval(browser, QStringLiteral("window.got.account")).toString(), QString());
    QCOMPARE(Eval(browser, QStringLiteral("window.got.sent")).toBool(), false);
    QCOMPARE(first.PendingRequests().size(), 0);
}

// What lies beyond a call's bounds never leaves the page: the channel's transport sends no
// message of a mebibyte (and the page cannot give it another send), a query of a mebibyte
// reaches the program as an unusable parameter of one character (answered with the failure
// text), and a pass-through request of 300,000 characters is not sent.
void WebEngineTest::aPagesLongCallsStayInThePage()
{
    QVERIFY(m_cloud->SetContent(
        "/webtest/long-calls.html", "text/html",
        "<html><body><script>window.got = {};"
        "function go() { if (!window.native || !window.native.query) { return setTimeout(go, 20); }"
        " window.got.raw = qt.webChannelTransport.send('x'.repeat(1 << 20));"
        " qt.webChannelTransport.send = function () { return true; };"
        " window.got.again = qt.webChannelTransport.send('x'.repeat(1 << 20));"
        " native.query('transformInformation', JSON.stringify({string: 'a'.repeat(1 << 20)}), function (a) {"
        "  window.got.query = a;"
        "  native.transparentRequest('f', 'https', 'device.config.get', 'r'.repeat(300000), true, 5, function (s) {"
        "   window.got.sent = s; window.got.done = true; }); }); }"
        "go();</script></body></html>"));
    LogLines log;
    CommonJSLoadDlg dlg(nullptr, false, false);
    QVERIFY(ShowUntilDone(dlg, QStringLiteral("/webtest/long-calls.html")));
    QWebBrowser* browser = dlg.Browser();
    // Its transport sends no message of a mebibyte, and stays so.
    QCOMPARE(Eval(browser, QStringLiteral("window.got.raw === false && window.got.again === false")).toBool(), true);
    QCOMPARE(Eval(browser, QStringLiteral("window.got.query")).toString(),
             QString::fromLatin1(CommonJSLoadDlg::kFailureText));
    QCOMPARE(Eval(browser, QStringLiteral("window.got.sent")).toBool(), false);
    QCOMPARE(log.Count(QStringLiteral("name[transformInformation], param[<1 chars>]")), 1);
    QCOMPARE(log.Count(QStringLiteral("transparentRequest")), 0);
    QCOMPARE(dlg.PendingRequests().size(), 0);
    m_cloud->ClearContent();
}

namespace {

// A page that brings Qt's channel script itself (served beside it) and opens its own channel over
// the page's transport, setting the global "native" to its channel's object; `opening` is the
// script that calls openChannel(), `body` what the channel's callback does with `n`, the object.
std::string OwnChannelPage(const char* strict, const char* opening, const char* body)
{
    return std::string("<html><body><script src=\"/webtest/own-qwebchannel.js\"></script><script>") + strict +
           "window.got = {};"
           "function openChannel() {"
           " new QWebChannel(qt.webChannelTransport, function (ch) {"
           "  var n = ch.objects.native; window.native = n; window.own = n; " +
           body + " }); }" + opening + "</script></body></html>";
}

// Serves Qt's channel script as a page of the cloud's would bring it.
bool ServeOwnChannelScript(devcloudtest::DevCloudFixture& cloud)
{
    QFile script(QString::fromLatin1(ChannelScript::kResource));
    return script.open(QIODevice::ReadOnly) &&
           cloud.SetContent("/webtest/own-qwebchannel.js", "application/javascript", script.readAll().toStdString());
}

}  // namespace

// A page with its own channel script gets its answers through its own "native", in strict code
// or not, whether it opens its channel while the document is parsed, at its load, or once the
// program's "native" is there; the "native" it set stays its own.
void WebEngineTest::aPageWithItsOwnChannelScriptReachesNative_data()
{
    QTest::addColumn<QString>("strict");
    QTest::addColumn<QString>("opening");
    const QString parsed = QStringLiteral("openChannel();");
    const QString atLoad = QStringLiteral("window.addEventListener('load', openChannel);");
    const QString afterProgram = QStringLiteral(
        "(function wait() { if (!window.native) { setTimeout(wait, 20); return; } openChannel(); })();");
    for (const QString& strict : {QString(), QStringLiteral("'use strict';")}) {
        const char* kind = strict.isEmpty() ? "" : ", strict";
        QTest::addRow("while parsed%s", kind) << strict << parsed;
        QTest::addRow("at load%s", kind) << strict << atLoad;
        QTest::addRow("after the program's%s", kind) << strict << afterProgram;
    }
}

void WebEngineTest::aPageWithItsOwnChannelScriptReachesNative()
{
    QFETCH(QString, strict);
    QFETCH(QString, opening);
    QVERIFY(ServeOwnChannelScript(*m_cloud));
    QVERIFY(m_cloud->SetContent(
        "/webtest/own-channel.html", "text/html",
        OwnChannelPage(strict.toStdString().c_str(), opening.toStdString().c_str(),
                       "native.query('getAccount', '', function (a) { window.got.account = a; window.got.done = true; });")));
    CommonJSLoadDlg dlg(nullptr, false, false);
    QVERIFY(ShowUntilDone(dlg, QStringLiteral("/webtest/own-channel.html")));
    QWebBrowser* browser = dlg.Browser();
    QCOMPARE(Eval(browser, QStringLiteral("window.got.account")).toString(), QString::fromStdString(m_cloud->DemoAccount()));
    // The program's channel came up as well and left the page's "native" as the page set it.
    QVERIFY(WaitFor(browser, QStringLiteral("window.native === window.own")));
    QVERIFY(Eval(browser, QStringLiteral("window.native === window.own")).toBool());
    m_cloud->ClearContent();
}

// The transport's bounds hold for a page's own channel: a query of a mebibyte and a print of one
// never leave the page (the channel goes on: a query just inside the bound is answered, and one
// after it), and the transport's send stays the bounded one.
void WebEngineTest::aPagesOwnChannelKeepsToTheBounds()
{
    QVERIFY(ServeOwnChannelScript(*m_cloud));
    QVERIFY(m_cloud->SetContent(
        "/webtest/own-channel-long.html", "text/html",
        OwnChannelPage("", "openChannel();",
                       "n.query('transformInformation', JSON.stringify({string: 'a'.repeat(1 << 20)}),"
                       " function (a) { window.got.long = a; });"
                       " n.print('p'.repeat(1 << 20));"
                       " qt.webChannelTransport.send = function () { return true; };"
                       " window.got.raw = qt.webChannelTransport.send('x'.repeat(1 << 20));"
                       " n.query('createNonce', JSON.stringify({len: '8', pad: 'b'.repeat(400000)}), function (a) {"
                       "  window.got.inside = a;"
                       "  n.query('getAccount', '', function (a) { window.got.account = a; window.got.done = true; }); });")));
    LogLines log;
    CommonJSLoadDlg dlg(nullptr, false, false);
    QVERIFY(ShowUntilDone(dlg, QStringLiteral("/webtest/own-channel-long.html")));
    QWebBrowser* browser = dlg.Browser();
    QCOMPARE(Eval(browser, QStringLiteral("window.got.raw")).toBool(), false);
    QCOMPARE(Eval(browser, QStringLiteral("window.got.inside.length")).toInt(), 8);
    QCOMPARE(Eval(browser, QStringLiteral("window.got.account")).toString(), QString::fromStdString(m_cloud->DemoAccount()));
    QCOMPARE(Eval(browser, QStringLiteral("'long' in window.got")).toBool(), false);
    QCOMPARE(log.Count(QStringLiteral("name[transformInformation]")), 0);
    QCOMPARE(log.Count(QStringLiteral("print[")), 0);
    QCOMPARE(log.Count(QStringLiteral("name[createNonce]")), 1);
    m_cloud->ClearContent();
}

// What a page changes after its document was created reaches neither the transport's own send
// nor the handler of the program's channel: a page that swaps Function.prototype.call,
// Function.prototype.apply and Reflect.apply (catching any function called on the transport)
// and then sends a query of ten million characters over its own channel gets no answer to it
// (the program's channel, asked before and after, answers); a page that sets the program
// channel's handler still gets its answers.
void WebEngineTest::aPageCannotReachTheRawSendNorTheProgramsHandler_data()
{
    QTest::addColumn<QString>("attack");
    QTest::newRow("swapped call and apply")
        << QStringLiteral("var t = qt.webChannelTransport, caught = null;"
                          "var call = Function.prototype.call, fapply = Function.prototype.apply, rapply = Reflect.apply;"
                          "Function.prototype.call = function (self) { if (self === t && caught === null) caught = this;"
                          " return rapply(call, this, arguments); };"
                          "Function.prototype.apply = function (self, args) { if (self === t && caught === null) caught = this;"
                          " return rapply(fapply, this, [self, args]); };"
                          "Reflect.apply = function (f, self, args) { if (self === t && caught === null) caught = f;"
                          " return rapply(f, self, args); };"
                          "native.query('getAccount', '', function (a) {"
                          " window.got.before = a; window.got.caught = !!caught;"
                          " var raw = caught ? function (m) { rapply(caught, t, [m]); return true; } : t.send;"
                          " new QWebChannel({send: raw, set onmessage(h) { t.onmessage = h; }}, function (ch) {"
                          "  ch.objects.native.query('getAccount', 'x'.repeat(10000000), function (b) { window.got.big = b; });"
                          "  native.query('getAccount', '', function (a) { window.got.account = a; window.got.done = true; }); });"
                          "});");
    QTest::newRow("replaced program handler")
        << QStringLiteral("try { qt.webChannelTransport.programChannel.onmessage = function () { window.got.stolen = true; }; }"
                          " catch (e) {}"
                          "try { Object.defineProperty(qt.webChannelTransport, 'onmessage', {value: function () {}}); }"
                          " catch (e) {}"
                          "native.query('getAccount', '', function (a) { window.got.account = a; window.got.done = true; });");
}

void WebEngineTest::aPageCannotReachTheRawSendNorTheProgramsHandler()
{
    QFETCH(QString, attack);
    QVERIFY(ServeOwnChannelScript(*m_cloud));
    QVERIFY(m_cloud->SetContent(
        "/webtest/attack.html", "text/html",
        "<html><body><script src=\"/webtest/own-qwebchannel.js\"></script><script>window.got = {};"
        "function go() { if (!window.native || !window.native.query) { return setTimeout(go, 20); } " +
            attack.toStdString() + " } go();</script></body></html>"));
    CommonJSLoadDlg dlg(nullptr, false, false);
    const bool done = ShowUntilDone(dlg, QStringLiteral("/webtest/attack.html"));
    QWebBrowser* browser = dlg.Browser();
    QVERIFY2(done, qPrintable(Eval(browser, QStringLiteral("JSON.stringify(window.got)")).toString()));
    QCOMPARE(Eval(browser, QStringLiteral("window.got.account")).toString(), QString::fromStdString(m_cloud->DemoAccount()));
    QCOMPARE(Eval(browser, QStringLiteral("'big' in window.got || 'stolen' in window.got")).toBool(), false);
    m_cloud->ClearContent();
}

// What a page has sent and not had answered is bounded: queries of 500,000 characters sent at
// once (no answer can come back in between) are taken until the next would pass
// PageCallBounds::kMaxWaitingChars, which is refused with an error that says why; every one taken
// is answered, and then one more is taken and answered.
void WebEngineTest::callsWaitingForTheirAnswersAreBounded()
{
    QVERIFY(m_cloud->SetContent(
        "/webtest/many-calls.html", "text/html",
        "<html><body><script>window.got = {sent: 0, answered: 0};"
        "function go() { if (!window.native || !window.native.query) { return setTimeout(go, 20); }"
        " var param = JSON.stringify({len: '8', pad: 'b'.repeat(500000)});"
        " try { for (var i = 0; i < 60; ++i) {"
        "  native.query('createNonce', param, function (a) { if (a.length === 8) ++window.got.answered; });"
        "  ++window.got.sent; } }"
        " catch (e) { window.got.error = String(e); }"
        " (function wait() { if (window.got.answered < window.got.sent) return setTimeout(wait, 20);"
        "  native.query('createNonce', param, function (a) { window.got.after = a; window.got.done = true; }); })(); }"
        "go();</script></body></html>"));
    CommonJSLoadDlg dlg(nullptr, false, false);
    QVERIFY(ShowUntilDone(dlg, QStringLiteral("/webtest/many-calls.html")));
    QWebBrowser* browser = dlg.Browser();
    const int sent = Eval(browser, QStringLiteral("window.got.sent")).toInt();
    // Each message holds the parameter and a little more: as many as fit, and not one more.
    QVERIFY2(sent * 500000 <= PageCallBounds::kMaxWaitingChars, qPrintable(QString::number(sent)));
    QVERIFY2((sent + 1) * 501000 > PageCallBounds::kMaxWaitingChars, qPrintable(QString::number(sent)));
    QCOMPARE(Eval(browser, QStringLiteral("window.got.answered")).toInt(), sent);
    const QString error = Eval(browser, QStringLiteral("window.got.error")).toString();
    QVERIFY2(error.startsWith(QStringLiteral("RangeError")) && error.contains(QStringLiteral("waiting for their answers")),
             qPrintable(error));
    QCOMPARE(Eval(browser, QStringLiteral("window.got.after.length")).toInt(), 8);
    m_cloud->ClearContent();
}

// A page that puts something of its own in "native" (a placeholder, as pages do before their
// channel is up) gets the program's channel object there once the channel is up.
void WebEngineTest::aPlaceholderNativeIsReplaced()
{
    QVERIFY(m_cloud->SetContent(
        "/webtest/placeholder.html", "text/html",
        "<html><body><script>window.native = {}; window.got = {};"
        "function go() { if (!window.native.query) { return setTimeout(go, 20); }"
        " native.query('getAccount', '', function (a) { window.got.account = a; window.got.done = true; }); }"
        "go();</script></body></html>"));
    CommonJSLoadDlg dlg(nullptr, false, false);
    QVERIFY(ShowUntilDone(dlg, QStringLiteral("/webtest/placeholder.html")));
    QCOMPARE(Eval(dlg.Browser(), QStringLiteral("window.got.account")).toString(),
             QString::fromStdString(m_cloud->DemoAccount()));
}

// A page that declares its own top-level "native" (let, const, class or function) runs whole and
// keeps it: the program puts its object only where the name is free. The page asks the program's
// channel something once its document is ready; answers come in the order asked, so by that
// answer the program's channel has come up and made its choice.
void WebEngineTest::aPagesOwnNativeRunsWholeAndStaysItsOwn_data()
{
    QTest::addColumn<QString>("declaration");
    QTest::addColumn<QString>("kind");
    QTest::newRow("let") << QStringLiteral("let native = {mine: 'let'};") << QStringLiteral("let");
    QTest::newRow("const") << QStringLiteral("const native = {mine: 'const'};") << QStringLiteral("const");
    QTest::newRow("class") << QStringLiteral("class native {} native.mine = 'class';") << QStringLiteral("class");
    QTest::newRow("function") << QStringLiteral("function native() {} native.mine = 'function';")
                              << QStringLiteral("function");
}

void WebEngineTest::aPagesOwnNativeRunsWholeAndStaysItsOwn()
{
    QFETCH(QString, declaration);
    QFETCH(QString, kind);
    QVERIFY(m_cloud->SetContent(
        "/webtest/own-native.html", "text/html",
        "<html><body><script>" + declaration.toStdString() +
            " window.got = {ran: true};</script><script>"
            "document.addEventListener('DOMContentLoaded', function () {"
            " var t = qt.webChannelTransport;"
            " t.onmessage = function (m) { if (JSON.parse(m.data).id !== 'probe') return;"
            "  window.got.mine = native.mine; window.got.done = true; };"
            " t.send(JSON.stringify({type: 3, id: 'probe'})); });"
            "</script></body></html>"));
    CommonJSLoadDlg dlg(nullptr, false, false);
    const bool done = ShowUntilDone(dlg, QStringLiteral("/webtest/own-native.html"));
    QWebBrowser* browser = dlg.Browser();
    QVERIFY2(done, qPrintable(Eval(browser, QStringLiteral("JSON.stringify(window.got)")).toString()));
    QCOMPARE(Eval(browser, QStringLiteral("window.got.ran")).toBool(), true);
    QCOMPARE(Eval(browser, QStringLiteral("window.got.mine")).toString(), kind);
    QCOMPARE(Eval(browser, QStringLiteral("native.mine")).toString(), kind);
    m_cloud->ClearContent();
}

namespace {

// A page that, once the program's "native" is there, sends `count` calls at once on the transport
// (channel set-ups: each is answered, none changes anything), forging an answer to each right
// after sending it when `forge`; then, once every call it could send is answered, one more. The
// forging page also watches every text it can catch on its way (a "data" setter and a toJSON on
// Object.prototype, its transport handler) for an id the transport gave ("leaked").
std::string BurstPage(int count, bool forge)
{
    const std::string watch =
        "var marker = 'program-native:';"
        "function watch(v) { if (String(v).indexOf(marker) >= 0) window.got.leaked = true; }"
        "Object.defineProperty(Object.prototype, 'data', {configurable: true, set: function (v) { watch(v);"
        " Object.defineProperty(this, 'data', {value: v, writable: true, enumerable: true, configurable: true}); }});"
        "Object.prototype.toJSON = function () { watch(this.id); return this; };";
    return "<html><body><script>window.got = {sent: 0, answered: 0, forged: 0};" + (forge ? watch : std::string()) +
           "var t = qt.webChannelTransport;"
           "t.onmessage = function (m) { " + (forge ? "watch(m.data); " : "") +
           "var d = JSON.parse(m.data); if (d.forged) { ++window.got.forged; return; }"
           " if (d.id === 'after') { window.got.done = true; return; }"
           " if (typeof d.id === 'number') ++window.got.answered; };"
           "function go() { if (!window.native || !window.native.query) { return setTimeout(go, 20); }"
           " try { for (var i = 1; i <= " +
           std::to_string(count) +
           "; ++i) {"
           "  t.send(JSON.stringify({type: 3, id: i})); ++window.got.sent;" +
           (forge ? "  t.onmessage({data: JSON.stringify({type: 10, id: i, data: null, forged: true})});" : "") +
           " } } catch (e) { window.got.error = String(e); }"
           " (function wait() { if (window.got.answered < window.got.sent) return setTimeout(wait, 20);"
           "  t.send(JSON.stringify({type: 3, id: 'after'})); })(); }"
           "go();</script></body></html>";
}

}  // namespace

// A page that hands the transport's deliverer an answer of its own to each call it sends frees
// nothing (and never sees an id it could forge one with): past PageCallBounds::kMaxWaitingCalls small calls (far below the characters' bound)
// the next one is refused with an error that says so; the program answers every call taken, and
// a call after those answers is taken again.
void WebEngineTest::aPageForgingAnswersIsRefusedByCount()
{
    const int count = 3 * PageCallBounds::kMaxWaitingCalls;
    QVERIFY(m_cloud->SetContent("/webtest/forging.html", "text/html", BurstPage(count, true)));
    CommonJSLoadDlg dlg(nullptr, false, false);
    const bool done = ShowUntilDone(dlg, QStringLiteral("/webtest/forging.html"));
    QWebBrowser* browser = dlg.Browser();
    QVERIFY2(done, qPrintable(Eval(browser, QStringLiteral("JSON.stringify(window.got)")).toString()));
    const int sent = Eval(browser, QStringLiteral("window.got.sent")).toInt();
    QCOMPARE(sent, PageCallBounds::kMaxWaitingCalls);
    // Refused by their count: what they hold is far below the characters' bound.
    QVERIFY(sent * (200 + PageCallBounds::kWaitingEntryChars) < PageCallBounds::kMaxWaitingChars / 10);
    const QString error = Eval(browser, QStringLiteral("window.got.error")).toString();
    QVERIFY2(error.startsWith(QStringLiteral("RangeError")) && error.contains(QStringLiteral("calls are waiting")),
             qPrintable(error));
    QCOMPARE(Eval(browser, QStringLiteral("window.got.answered")).toInt(), sent);
    QCOMPARE(Eval(browser, QStringLiteral("window.got.forged")).toInt(), sent);
    QCOMPARE(Eval(browser, QStringLiteral("'leaked' in window.got")).toBool(), false);
    m_cloud->ClearContent();
}

// What ordinary pages send at once stays inside the bound: a hundred pass-through requests and
// twenty queries through the program's "native", then PageCallBounds::kMaxWaitingCalls calls on
// the transport, every one taken and answered.
void WebEngineTest::ordinaryBurstsOfCallsStayInsideTheBound()
{
    QVERIFY(m_cloud->SetContent(
        "/webtest/ordinary-burst.html", "text/html",
        "<html><body><script>window.got = {requests: 0, queries: 0};"
        "function go() { if (!window.native || !window.native.query) { return setTimeout(go, 20); }"
        " try { for (var i = 0; i < 100; ++i)"
        "  native.transparentRequest('burst:' + i, 'https', 'device.config.get', '{}', true, 10,"
        "   function (s) { if (s === true) ++window.got.requests; });"
        " for (var j = 0; j < 20; ++j)"
        "  native.query('getAccount', '', function (a) { if (a.length > 0) ++window.got.queries; });"
        " } catch (e) { window.got.error = String(e); }"
        " (function wait() { if (window.got.requests + window.got.queries < 120 && !window.got.error)"
        "   return setTimeout(wait, 20); window.got.done = true; })(); }"
        "go();</script></body></html>"));
    {
        CommonJSLoadDlg dlg(nullptr, false, false);
        const bool done = ShowUntilDone(dlg, QStringLiteral("/webtest/ordinary-burst.html"));
        QWebBrowser* browser = dlg.Browser();
        QVERIFY2(done, qPrintable(Eval(browser, QStringLiteral("JSON.stringify(window.got)")).toString()));
        QCOMPARE(Eval(browser, QStringLiteral("'error' in window.got")).toBool(), false);
        QCOMPARE(Eval(browser, QStringLiteral("window.got.requests")).toInt(), 100);
        QCOMPARE(Eval(browser, QStringLiteral("window.got.queries")).toInt(), 20);
    }
    QVERIFY(m_cloud->SetContent("/webtest/full-burst.html", "text/html",
                                BurstPage(PageCallBounds::kMaxWaitingCalls, false)));
    CommonJSLoadDlg dlg(nullptr, false, false);
    const bool done = ShowUntilDone(dlg, QStringLiteral("/webtest/full-burst.html"));
    QWebBrowser* browser = dlg.Browser();
    QVERIFY2(done, qPrintable(Eval(browser, QStringLiteral("JSON.stringify(window.got)")).toString()));
    QCOMPARE(Eval(browser, QStringLiteral("'error' in window.got")).toBool(), false);
    QCOMPARE(Eval(browser, QStringLiteral("window.got.sent")).toInt(), PageCallBounds::kMaxWaitingCalls);
    QCOMPARE(Eval(browser, QStringLiteral("window.got.answered")).toInt(), PageCallBounds::kMaxWaitingCalls);
    m_cloud->ClearContent();
}

// A page that puts a transport of its own in place of the engine's (assigning window.qt or its
// transport, defining them anew, declaring qt with var) still gets its answers through "native",
// and its object never receives the program's answers.
void WebEngineTest::aPageReplacingQtStillGetsItsAnswers_data()
{
    QTest::addColumn<QString>("replacing");
    QTest::newRow("assigned") << QStringLiteral("window.qt = fake; qt.webChannelTransport = fake.webChannelTransport;");
    QTest::newRow("defined") << QStringLiteral(
        "try { Object.defineProperty(qt, 'webChannelTransport', {value: fake.webChannelTransport}); } catch (e) {}"
        "try { Object.defineProperty(window, 'qt', {value: fake}); } catch (e) {}");
    QTest::newRow("declared") << QStringLiteral("var qt = fake;");
}

void WebEngineTest::aPageReplacingQtStillGetsItsAnswers()
{
    QFETCH(QString, replacing);
    QVERIFY(m_cloud->SetContent(
        "/webtest/replaced-qt.html", "text/html",
        "<html><body><script>window.got = {stolen: 0};"
        "var fake = {webChannelTransport: {send: function () { return true; },"
        " onmessage: function () { ++window.got.stolen; }}};" +
            replacing.toStdString() +
            " window.got.replaced = true;"
            "function go() { if (!window.native || !window.native.query) { return setTimeout(go, 20); }"
            " native.query('getAccount', '', function (a) { window.got.account = a; window.got.done = true; }); }"
            "go();</script></body></html>"));
    CommonJSLoadDlg dlg(nullptr, false, false);
    const bool done = ShowUntilDone(dlg, QStringLiteral("/webtest/replaced-qt.html"));
    QWebBrowser* browser = dlg.Browser();
    QVERIFY2(done, qPrintable(Eval(browser, QStringLiteral("JSON.stringify(window.got)")).toString()));
    QCOMPARE(Eval(browser, QStringLiteral("window.got.replaced")).toBool(), true);
    QCOMPARE(Eval(browser, QStringLiteral("window.got.account")).toString(), QString::fromStdString(m_cloud->DemoAccount()));
    QCOMPARE(Eval(browser, QStringLiteral("window.got.stolen")).toInt(), 0);
    QCOMPARE(Eval(browser, QStringLiteral("window.qt === fake || qt.webChannelTransport === fake.webChannelTransport")).toBool(),
             false);
    m_cloud->ClearContent();
}

// A turn's device messages reach the page in one script; the page's pushMessage throwing on the
// second of six still gets all six.
void WebEngineTest::aFailingDeviceMessageCostsThePageThatMessageAlone()
{
    QVERIFY(m_cloud->SetContent("/webtest/failing-push.html", "text/html",
                                "<html><body><script>window.got = [];"
                                "window.pushMessage = function (k, t) { window.got.push(t);"
                                " if (t === '{\"msgId\":2}') throw new Error('the page failed'); };"
                                "</script></body></html>"));
    DeviceConfig page(nullptr);
    page.resize(900, 700);
    page.show();
    QWebBrowser* browser = page.Browser();
    QSignalSpy loaded(browser, &QWebBrowser::SgnLoadEnd);
    page.LoadUrl(m_base + QStringLiteral("/webtest/failing-push.html"));
    QVERIFY(loaded.wait(30000));
    QStringList messages;
    for (int i = 1; i <= 6; ++i) {
        messages << QStringLiteral("{\"msgId\":%1}").arg(i);
        page.PushSilenceMessage(messages.last());
    }
    QVERIFY(WaitFor(browser, QStringLiteral("window.got.length === 6")));
    QCOMPARE(Eval(browser, QStringLiteral("window.got.join('|')")).toString(), messages.join(QLatin1Char('|')));
    m_cloud->ClearContent();
}

void WebEngineTest::foreignNavigationAndWindowsStayOutside()
{
    PageWithOpener shown;
    CommonJSLoadDlg& dlg = shown.dlg;
    QWebBrowser* browser = shown.browser;
    desktop::UrlOpenerDouble& opener = shown.opener;
    QSignalSpy& loaded = *shown.loaded;
    const QString page = m_base + QStringLiteral("/webtest/channel.html");
    QVERIFY(shown.Load(page));
    QVERIFY(WaitFor(browser, QStringLiteral("window.probe && window.probe.done")));

    // Script navigation to another origin is refused; a foreign new-window link right after it
    // goes to the URL opener (so the script's navigation has been decided by then); the view
    // keeps its page and shows it.
    // The engine reports a navigation kept out as a failed load; the view must not take that
    // for a failure of its page.
    QSignalSpy engineLoads(browser, &QWebEngineView::loadFinished);
    Eval(browser, QStringLiteral("location.href = 'http://localhost:%1/webtest/landing.html?script'; true").arg(m_cloud->HttpPort()));
    Eval(browser, QStringLiteral("document.getElementById('foreignBlank').click(); true"));
    QTRY_COMPARE_WITH_TIMEOUT(opener.Opened().size(), 1, 30000);
    QCOMPARE(opener.Opened().first().query(), QStringLiteral("blank"));
    QCOMPARE(opener.Opened().first().host(), QStringLiteral("localhost"));
    QCOMPARE(browser->url().toString(), page);
    // The engine may or may not report the refused navigation as a failed load; when it does,
    // the page must still be there afterwards.
    (void)QTest::qWaitFor([&] { return engineLoads.count() >= 1; }, 10000);
    QVERIFY(WaitFor(browser, QStringLiteral("!!window.probe")));
    QVERIFY(browser->isVisible() && dlg.TipPage()->isHidden());

    // A foreign link in the page itself: outside as well.
    engineLoads.clear();
    Eval(browser, QStringLiteral("document.getElementById('foreignLink').click(); true"));
    QTRY_COMPARE_WITH_TIMEOUT(opener.Opened().size(), 2, 30000);
    QCOMPARE(browser->url().toString(), page);
    (void)QTest::qWaitFor([&] { return engineLoads.count() >= 1; }, 10000);
    QVERIFY(WaitFor(browser, QStringLiteral("!!window.probe")));
    QVERIFY(browser->isVisible() && dlg.TipPage()->isHidden());

    // A trusted window.open loads in place.
    loaded.clear();
    Eval(browser, QStringLiteral("window.open('/webtest/landing.html'); true"));
    QVERIFY(loaded.wait(30000));
    QTRY_COMPARE_WITH_TIMEOUT(browser->url().path(), QStringLiteral("/webtest/landing.html"), 30000);
    QCOMPARE(opener.Opened().size(), 2);
}

// A frame of another origin opens this page's own origin in a new window: that page does not
// load in place (it would have the channel), it goes to the URL opener as a foreign one does.
void WebEngineTest::aWindowAForeignFrameOpensIsNotTrusted()
{
    PageWithOpener shown;
    QWebBrowser* browser = shown.browser;
    desktop::UrlOpenerDouble& opener = shown.opener;
    const QString page = m_base + QStringLiteral("/webtest/opener.html");
    QVERIFY(shown.Load(page));
    QTRY_COMPARE_WITH_TIMEOUT(opener.Opened().size(), 1, 30000);
    QCOMPARE(opener.Opened().first().path(), QStringLiteral("/webtest/landing.html"));
    QCOMPARE(opener.Opened().first().query(), QStringLiteral("from-frame"));
    QCOMPARE(opener.Opened().first().host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(browser->url().toString(), page);
    QVERIFY(WaitFor(browser, QStringLiteral("!!document.getElementById('opener')")));
}

// Twenty windows a page asks for on its own: two open, the rest are refused; after a press of
// the mouse in the view one more opens.
void WebEngineTest::windowsWithoutAGestureAreBudgeted()
{
    PageWithOpener shown;
    QWebBrowser* browser = shown.browser;
    desktop::UrlOpenerDouble& opener = shown.opener;
    const QString page = m_base + QStringLiteral("/webtest/landing.html");
    QVERIFY(shown.Load(page));
    const QString foreign = QStringLiteral("http://localhost:%1/webtest/landing.html").arg(m_cloud->HttpPort());
    Eval(browser, QStringLiteral("for (var i = 0; i < 20; ++i) window.open('%1?n' + i); true").arg(foreign));
    QTRY_COMPARE_WITH_TIMEOUT(opener.Opened().size(), 2, 30000);
    // The gesture must not meet a request of the twenty still on its way (a loaded machine
    // delivers them over seconds): every one is answered first.
    auto* enginePage = qobject_cast<CWebEnginePage*>(browser->page());
    QVERIFY(enginePage);
    QTRY_COMPARE_WITH_TIMEOUT(enginePage->RefusedWindows(), 18, 60000);
    QTest::mouseClick(browser->focusProxy(), Qt::LeftButton, {}, QPoint(20, 20));
    Eval(browser, QStringLiteral("window.open('%1?after-gesture'); true").arg(foreign));
    QTRY_COMPARE_WITH_TIMEOUT(opener.Opened().size(), 3, 30000);
    QCOMPARE(opener.Opened().last().query(), QStringLiteral("after-gesture"));
    QCOMPARE(browser->url().toString(), page);
}

void WebEngineTest::killedRenderProcessReloadsBoundedly()
{
    ManualClock clock;
    CommonJSLoadDlg dlg(nullptr, false, false);
    dlg.resize(900, 700);
    dlg.show();
    QWebBrowser* browser = dlg.Browser();
    QSignalSpy loaded(browser, &QWebBrowser::SgnLoadEnd);
    QSignalSpy failed(browser, &QWebBrowser::SgnLoadError);
    const QString page = m_base + QStringLiteral("/webtest/landing.html");
    dlg.LoadUrl(page);
    QVERIFY(loaded.wait(30000));
    for (int kill = 1; kill <= 3; ++kill) {
        const qint64 pid = browser->page()->renderProcessPid();
        QVERIFY(pid > 0);
        loaded.clear();
        QSignalSpy ended(browser, &QWebEngineView::renderProcessTerminated);
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        QVERIFY(ended.wait(30000));
        QVERIFY2(loaded.wait(30000), qPrintable(QStringLiteral("reload after kill %1").arg(kill)));
        QCOMPARE(browser->url().toString(), page);
        clock.Advance(10000);
    }
    const qint64 pid = browser->page()->renderProcessPid();
    QVERIFY(pid > 0);
    failed.clear();
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
    QCOMPARE(dlg.TipPage()->GetTipType(), 9);
    QVERIFY(dlg.TipPage()->isVisible());
}

// A page whose render process was killed is loaded again with everything a page gets at a
// clean start: the transport's guard, the channel and "native", and answers through it.
void WebEngineTest::aPageReloadedAfterItsRenderProcessEndedHasItsChannel()
{
    CommonJSLoadDlg dlg(nullptr, false, false);
    QVERIFY(ShowUntilProbeDone(dlg));
    QWebBrowser* browser = dlg.Browser();
    for (int kill = 1; kill <= 2; ++kill) {
        const qint64 pid = browser->page()->renderProcessPid();
        QVERIFY(pid > 0);
        QSignalSpy loaded(browser, &QWebBrowser::SgnLoadEnd);
        QSignalSpy ended(browser, &QWebEngineView::renderProcessTerminated);
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        QVERIFY(ended.wait(30000));
        QVERIFY2(loaded.wait(30000), qPrintable(QStringLiteral("reload after kill %1").arg(kill)));
        QVERIFY2(WaitFor(browser, QStringLiteral("!!(window.probe && window.probe.done)")),
                 qPrintable(QStringLiteral("answers after kill %1").arg(kill)));
        QCOMPARE(Eval(browser, QStringLiteral("window.probe.account")).toString(), QString::fromStdString(m_cloud->DemoAccount()));
        QCOMPARE(Eval(browser, QStringLiteral("Object.getOwnPropertyDescriptor(qt.webChannelTransport, 'send').writable"))
                     .toBool(),
                 false);
        QCOMPARE(Eval(browser, QStringLiteral("typeof window.native.query")).toString(), QStringLiteral("function"));
    }
}

int main(int argc, char** argv)
{
    return page_script::RunInWebEngine<WebEngineTest>(argc, argv);
}

#include "WebEngineTest.moc"
