// The web-page dialog and the device-configuration page without the web engine: the browser
// keeps the address it was asked to load and the scripts it was asked to run, and the test
// reports load results in its place. The page's calls reach the dialog through the channel
// object, as the web channel would make them; answers come from the fake logic's own thread.
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "ClientAppReset.h"
#include "Common/CenterTipWidget.h"
#include "Common/ConfirmDlg.h"
#include "Common/CryptoHelper.h"
#include "Common/JSLoadUI/CommonJSLoadDlg.h"
#include "Common/JSLoadUI/PendingPageRequests.h"
#include "Common/LoadingLayer.h"
#include "Common/QCommon.h"
#include "FakeLogic.h"
#include "KitTestSupport.h"
#include "Monitor/DeviceConfig/DeviceConfig.h"
#include "Monitor/DeviceConfig/SilenceMessageBatch.h"
#include "QWebBrowser/IJavaScriptBackend.h"
#include "QWebBrowser/PageCallBounds.h"
#include "QWebBrowser/QWebBrowser.h"
#include "System/IniConfig.h"
#include "System/QSystem.h"
#include "UserManagerEvents.h"

namespace {

// The comparisons are exact, so the blanks around the colon are part of the contract: a refused
// query must return this text character for character. An accepted query that has nothing to say
// returns an empty text instead.
const QString kFailed = QStringLiteral("{\"result\" : \"failed\"}");
// Scheme and host must match the ApiPrefix and ApiName that SignedIn sets, because trust is judged
// by the address loaded. Change one without the others and the queries in nearly all tests come
// back empty.
const QString kTrustedPage = QStringLiteral("https://cloud.example.com/video-monitor/index.html#/device-list");

// A main window that also counts what pages ask of it.
class PageMainWindow : public kit_test::KitMainWindow {
public:
    void OnShowMyFriend() override { ++friends; }
    // Keeps the argument of each call rather than a bare count, so a test can check both how often
    // a page asked and that fromLeftBar was false.
    void OnShowDeviceAdd(bool fromLeftBar) override { deviceAdds.append(fromLeftBar); }
    void OnShowVeskStore() override { ++stores; }
    int friends = 0;
    QList<bool> deviceAdds;
    int stores = 0;
};

// A signed-in program over the fake logic, with the cloud's web address of kTrustedPage.
struct SignedIn {
    // The members are built before this body runs, so the fake logic and the main window exist
    // when the global program state is pointed at them. Scheme, host and version are set here
    // because the trust check and the device-configuration address are derived from them.
    SignedIn()
    {
        QSystem* system = QSystem::Instance();
        system->ApiPrefix = QStringLiteral("https://");
        system->ApiName = QStringLiteral("cloud.example.com");
        system->ApiVersion = QStringLiteral("2.1.0");
        system->FromServer = true;
        theClientApp.m_pUserManager = &logic.User();
        theClientApp.m_pDeviceManager = &logic.Device();
        theClientApp.m_strAccount = QStringLiteral("demo@example.com");
        theClientApp.m_bBeforeLogin = false;
        // The notice starts with a text that no logout sets. A test that still reads "unchanged"
        // afterwards knows that the request left the notice alone.
        notice = new ConfirmDlg(main.Widget());
        notice->SetText(QStringLiteral("unchanged"));
        theClientApp.m_pRemoteLoginDlg = notice;
    }
    // A destructor's body runs before the members are destroyed, so the fake logic and the main
    // window are still alive while the global state is reset.
    ~SignedIn() { ResetClientApp(); }

    // Members are built in this order and destroyed in the reverse one: the sandbox comes first
    // and goes last, around everything that uses it.
    kit_test::SkinSandbox sandbox;
    kit_test::ScriptedPresenter prompts;
    FakeLogic logic;
    PageMainWindow main;
    ConfirmDlg* notice = nullptr;
};

// What the page would get back from native.query on a trusted page.
QString Ask(CommonJSLoadDlg& dlg, const QString& name, const QString& param = QString())
{
    // Enters at the channel object, not at the dialog, so the gate for trusted pages and the
    // length bounds are exercised on the way. On a page that is not trusted the result is an empty
    // text.
    return dlg.Browser()->Native().query(name, param);
}

// Compact output has no blanks or line breaks. Tests rely on that when they compare whole answers
// and when they work out parameter lengths: {"string":""} is exactly 13 characters.
QString Json(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The decoded answers pushed into the page with onMessageCallback, in order.
QList<QJsonObject> Dispatched(const QStringList& scripts)
{
    QList<QJsonObject> answers;
    const QString head = QStringLiteral("app.$store.dispatch('onMessageCallback', '");
    for (const QString& script : scripts) {
        // The browser records other scripts too, such as the one sent on closing, and these are
        // passed over.
        if (!script.startsWith(head))
            continue;
        // The 2 taken off is the closing quote and bracket. For the payload e30= the script is 6
        // characters longer than the head, so mid() takes 4 characters, which decode to {}.
        const QString payload = script.mid(head.size(), script.size() - head.size() - 2);
        // A payload that cannot be decoded still adds an empty object, so the length of the list
        // is the number of dispatches, good or bad.
        answers.append(QJsonDocument::fromJson(QByteArray::fromBase64(payload.toLatin1())).object());
    }
    return answers;
}

// Builds the event that the fake core delivers as the cloud's answer. The sequence number ties it
// to one request; definedData is the page's own mark, which comes back to the page with the
// answer.
std::unique_ptr<ZRLogic::ZRLogicEvent> TransmitAnswer(int seq, const std::string& definedData, int httpCode,
                                                      const std::string& body)
{
    auto event = std::make_unique<ZRLogic::UserManagerTransmitInfoEvent>();
    event->iKind = 1;
    event->iSeq = seq;
    event->iResult = 0;
    event->strDefinedData = definedData;
    event->iHttpCode = httpCode;
    event->iCode = 0;
    event->strResponse = body;
    return event;
}

}  // namespace

// Qt Test runs initTestCase first and then the slots in order, and calls a slot once for each row
// of the function that has its name plus _data. The dialogs read global program state, so tests
// with a dialog build their own SignedIn, and no state is meant to pass from one test to the next.
class WebPageDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Must come before the first browser is made: from here on a browser only records
        // addresses and scripts, and the tests report the load results through OnWebLoadFinished.
        QWebBrowser::UseWebEngine(false);
        QCommon::Instance()->Init();
    }
    void queriesWithFixedAnswers_data();
    void queriesWithFixedAnswers();
    void nonceLengths();
    void signingAndDevicePasswords();
    void clientInfoLeavesTheServerAddressAlone();
    void lastingMapRoundTrip();
    void lastingMapStaysWithinItsBounds();
    void pageCallsAreBoundedWhereTheyEnter_data();
    void pageCallsAreBoundedWhereTheyEnter();
    void navigationAndLogoutRequests();
    void forcedLogoutsRunAtOnce();
    void titleBarComesBackWhenThePageGoes();
    void goToRequestsReachOnlyTheParentMainWindow();
    void usageReportsFollowTheGate();
    void clipboard();
    void onlyTrustedPagesAreServed();
    void callsOverTheMessageBoundNeverReachTheBackend_data();
    void callsOverTheMessageBoundNeverReachTheBackend();
    void eachDialogRelaysItsOwnAnswers();
    void requestsWaitingForTheCloudAreBounded_data();
    void requestsWaitingForTheCloudAreBounded();
    void closingHidesOrClosesAndTellsThePage();
    void loadErrorRefreshAndSuccess();
    void loadingVeilLetsThePageShowThrough();
    void deviceConfigPage();
    void deviceMessagesReachThePageOnceATurn();
};

void WebPageDialogTest::queriesWithFixedAnswers_data()
{
    // The columns are read back by these names with QFETCH, and each row must supply its values in
    // this order and with these types.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("param");
    QTest::addColumn<QString>("answer");
    const QString jefe = Json({{"key", "Jefe"}, {"stringToEncy", "what do ya want for nothing?"}});
    // A well-known HMAC test pair, so the expected value does not come from the code under test.
    // The answer is the Base64 of the raw 32-byte digest, not of its hex text.
    QTest::newRow("HMAC-SHA256") << "getVerificationCode" << jefe << "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM=";
    // An empty key or text is not hashed: Base64 of 32 zero bytes.
    const QString zeros = QString::fromLatin1(QByteArray(32, '\0').toBase64());
    QTest::newRow("HMAC-SHA256 empty") << "getVerificationCode" << Json({{"key", ""}, {"stringToEncy", ""}}) << zeros;
    QTest::newRow("HMAC-SHA256 empty key") << "getVerificationCode" << Json({{"key", ""}, {"stringToEncy", "x"}})
                                           << zeros;
    QTest::newRow("HMAC-SHA256 empty text") << "getVerificationCode" << Json({{"key", "k"}, {"stringToEncy", ""}})
                                            << zeros;
    // The same key and text as above under other member names: "headers" carries the text and
    // "password" the key. The 20-byte digest gives 28 characters of Base64.
    QTest::newRow("HMAC-SHA1") << "civilRequestSign"
                               << Json({{"headers", "what do ya want for nothing?"}, {"password", "Jefe"}})
                               << "7/zfauXrL6LSdBbV8YTfnCWafHk=";
    // Unlike the keyed hash, an empty text is hashed here and gives the MD5 of no bytes. Only a
    // missing "string" member is a failure, as the empty-object rows below show.
    QTest::newRow("MD5 empty") << "transformInformation" << Json({{"string", ""}}) << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("MD5 abc") << "transformInformation" << Json({{"string", "abc"}}) << "900150983cd24fb0d6963f7d28e17f72";
    // The same digest as in the row before, but its 16 raw bytes are encoded, giving 24
    // characters. Encoding the 32 hex digits would give 44.
    QTest::newRow("MD5 raw Base64") << "transformInformationAndBase64" << Json({{"string", "abc"}}) << "kAFQmDzST7DWlj99KOF/cg==";
    // The text is encoded as UTF-8 first: three characters become the five bytes C3 A9 74 C3 A9,
    // hence eight characters of Base64. A Latin-1 conversion would give three bytes and another
    // answer.
    QTest::newRow("Base64 UTF-8") << "anotherTransformInformation" << Json({{"string", QString::fromUtf8("\xc3\xa9t\xc3\xa9")}})
                                  << "w6l0w6k=";
    QTest::newRow("account") << "getAccount" << "" << "demo@example.com";
    QTest::newRow("page stack") << "getLastModule" << "" << "-1";
    QTest::newRow("unknown name") << "noSuchQuery" << "{}" << "";
    // Names are matched exactly. A name that differs only in case counts as unknown and gives an
    // empty text, not the failure answer.
    QTest::newRow("case matters") << "getaccount" << "" << "";
    // These names answer with an empty text even when the parameter is not JSON, so they must stay
    // out of the list of names below that expect the failure answer. The query name also serves as
    // the row name.
    for (const char* silent : {"modifyDeviceName", "ControlDisk", "getParvixHandle", "ParvixGetDeviceConfig",
                               "ParvixSetDeviceConfig", "getDevState", "QueryDevState"})
        QTest::newRow(silent) << silent << "not json" << "";
    // The counterpart of the "channel number a text" row: with channelNo as a number the call is
    // accepted, which shows as an empty answer.
    QTest::newRow("channel name well-formed") << "modifyChannelName"
                                              << Json({{"sn", "D1"}, {"channelNo", 2}, {"channelName", "Door"}}) << "";
    // Unusable parameters: not JSON, not an object, a member missing or of the wrong type.
    const char* const jsonRows[] = {"getVerificationCode", "createNonce", "transformInformation",
                                    "anotherTransformInformation", "civilRequestSign", "dmsRequestSign",
                                    "transformInformationAndBase64", "DealDevInfo", "moduleChange",
                                    "getLastingMap", "setLastingMap", "modifyChannelName", "setTopToolbarEnable",
                                    "SaasErrCodeNotify", "ClipboardSetText", "AddUserLogReport", "ForceLogout"};
    // Three bad parameters for each of the 17 names, 51 rows in all: JSON that breaks off, valid
    // JSON that is not an object, and an object without the members the query needs. Each has to
    // be caught separately, since the second and third parse without an error.
    for (const char* row : jsonRows) {
        QTest::newRow(qPrintable(QStringLiteral("%1 not JSON").arg(row))) << row << "{\"key\":" << kFailed;
        QTest::newRow(qPrintable(QStringLiteral("%1 array").arg(row))) << row << "[]" << kFailed;
        QTest::newRow(qPrintable(QStringLiteral("%1 empty object").arg(row))) << row << "{}" << kFailed;
    }
    // Types are strict: a number is not turned into a text to serve as the key.
    QTest::newRow("HMAC key a number") << "getVerificationCode" << Json({{"key", 5}, {"stringToEncy", "x"}}) << kFailed;
    // The length has to arrive as a text. "16" is answered in nonceLengths, while the number 16 is
    // refused here.
    QTest::newRow("nonce length a number") << "createNonce" << Json({{"len", 16}}) << kFailed;
    QTest::newRow("device password half") << "DealDevInfo" << Json({{"DeviceSN", "D1"}}) << kFailed;
    QTest::newRow("channel number a text") << "modifyChannelName"
                                           << Json({{"sn", "D1"}, {"channelNo", "2"}, {"channelName", "Door"}}) << kFailed;
    // A fraction must not be cut to a whole number: 7.5 would become 7, the module that opens the
    // device detail.
    QTest::newRow("module not whole") << "moduleChange" << Json({{"module", 7.5}}) << kFailed;
    QTest::newRow("module param not an object") << "moduleChange" << Json({{"module", 7}, {"param", "x"}}) << kFailed;
    QTest::newRow("enable a text") << "setTopToolbarEnable" << Json({{"enable", "false"}}) << kFailed;
    // Dots alone are not the reason for the refusal, since lastingMapRoundTrip uses keys such as
    // "page.state". This key also holds a slash and a blank.
    QTest::newRow("lasting key refused") << "getLastingMap" << Json({{"key", "../x y"}}) << kFailed;
    QTest::newRow("lasting set refused") << "setLastingMap" << Json({{"key", ""}, {"value", "v"}}) << kFailed;
}

void WebPageDialogTest::queriesWithFixedAnswers()
{
    QFETCH(QString, name);
    QFETCH(QString, param);
    QFETCH(QString, answer);
    // Rebuilt for every row, so the prompt and logout counters below start at zero each time.
    SignedIn app;
    // The second argument gives the dialog its title bar and the third its loading layer. Neither
    // may change what a query answers, and the other tests ask with both turned off.
    CommonJSLoadDlg dlg(nullptr, true, true);
    dlg.LoadUrl(kTrustedPage);
    QCOMPARE(Ask(dlg, name, param), answer);
    // No row may open a prompt or log out. This matters for the malformed SaasErrCodeNotify and
    // ForceLogout rows, where the failure answer alone would not prove that nothing had been done.
    QCOMPARE(app.prompts.runs, 0);
    QCOMPARE(app.main.logouts, 0);
}

void WebPageDialogTest::nonceLengths()
{
    SignedIn app;
    CommonJSLoadDlg dlg(nullptr, false, false);
    dlg.LoadUrl(kTrustedPage);
    // The star also accepts an empty text, so the rows that expect no nonce pass this check as
    // well; the size check tells the two cases apart.
    const QRegularExpression alphanumeric(QStringLiteral("^[A-Za-z0-9]*$"));
    // Lengths from 1 to 4096 are served in full. Beyond that, and for zero, negative numbers, text
    // that is no number, an empty text or a number too big for 32 bits, the answer is empty. It is
    // not the failure answer, because the parameter itself was well formed.
    const struct {
        const char* len;
        int size;
    } rows[] = {{"16", 16}, {"1", 1}, {"64", 64}, {"65", 65}, {"4096", 4096}, {"4097", 0},
                {"0", 0},   {"-3", 0}, {"abc", 0}, {"", 0},    {"99999999999", 0}};
    for (const auto& row : rows) {
        const QString nonce = Ask(dlg, QStringLiteral("createNonce"), Json({{"len", row.len}}));
        QVERIFY2(nonce.size() == row.size, row.len);
        QVERIFY2(alphanumeric.match(nonce).hasMatch(), row.len);
    }
    // Two nonces of the same length must differ. With 32 characters drawn from letters and digits,
    // a chance match is too unlikely to disturb the test.
    QVERIFY(Ask(dlg, QStringLiteral("createNonce"), Json({{"len", "32"}})) !=
            Ask(dlg, QStringLiteral("createNonce"), Json({{"len", "32"}})));
}

void WebPageDialogTest::signingAndDevicePasswords()
{
    SignedIn app;
    CommonJSLoadDlg dlg(nullptr, false, false);
    dlg.LoadUrl(kTrustedPage);
    // The three texts are joined whole, however long.
    const QString nonce(200, QLatin1Char('n'));
    const QString created = QStringLiteral("2026-12-12T10:00:00Z");
    const QString password(120, QLatin1Char('p'));
    // The order nonce, created, password is part of the signature, and there is no separator
    // between the parts. Here they come to 200 + 20 + 120 = 340 bytes.
    const QByteArray joined = (nonce + created + password).toUtf8();
    // Guards the test itself: if someone shortens the texts above, the long case would no longer
    // be covered.
    QVERIFY(joined.size() > 300);
    QCOMPARE(Ask(dlg, QStringLiteral("dmsRequestSign"),
                 Json({{"nonce", nonce}, {"created", created}, {"password", password}})),
             QString::fromLatin1(QCryptographicHash::hash(joined, QCryptographicHash::Sha1).toBase64()));

    const QString cipher = Ask(dlg, QStringLiteral("DealDevInfo"), Json({{"DeviceSN", "demo00000001"}, {"DeviceInfo", "s3cret"}}));
    QVERIFY(!cipher.isEmpty() && cipher != kFailed && !cipher.contains(QStringLiteral("s3cret")));
    // Encrypted under the serial number in small letters and decrypted under the same one in
    // capitals, so the case of the serial number must not affect the key.
    QCOMPARE(CryptoHelper::Instance()->DecryptDevicePassword(QStringLiteral("DEMO00000001"), cipher), QStringLiteral("s3cret"));
}

void WebPageDialogTest::clientInfoLeavesTheServerAddressAlone()
{
    SignedIn app;
    // The page is to be told "api.example.com", without the "-v2". An address that needs this
    // change is the only way to see whether the change leaks into the stored setting.
    QSystem::Instance()->ServerAddress = QStringLiteral("api-v2.example.com");
    theClientApp.m_strSessionId = QStringLiteral("session-1");
    CommonJSLoadDlg dlg(nullptr, false, false);
    dlg.LoadUrl(kTrustedPage);
    const QString text = Ask(dlg, QStringLiteral("GetClientInfo"));
    // The answer has to be a single line, so an indented JSON text would fail here even though it
    // parses to the same object.
    QVERIFY(!text.contains(QLatin1Char('\n')));
    const QJsonObject info = QJsonDocument::fromJson(text.toUtf8()).object();
    QCOMPARE(info.value("api").toString(), QStringLiteral("api.example.com"));
    QCOMPARE(info.value("sessionId").toString(), QStringLiteral("session-1"));
    QCOMPARE(info.value("project").toString(), QStringLiteral("Base"));
    QVERIFY(!info.value("ClientOS").toString().isEmpty());
    // Checked after the query: the shortened address is for the answer only, and the program goes
    // on using the full one.
    QCOMPARE(QSystem::Instance()->ServerAddress, QStringLiteral("api-v2.example.com"));
}

void WebPageDialogTest::lastingMapRoundTrip()
{
    SignedIn app;
    CommonJSLoadDlg dlg(nullptr, false, false);
    dlg.LoadUrl(kTrustedPage);
    // A key that was never stored is no failure: the page gets an object with an empty value, the
    // same as for a value stored empty.
    QCOMPARE(Ask(dlg, QStringLiteral("getLastingMap"), Json({{"key", "never.set"}})), QStringLiteral("{\"value\":\"\"}"));
    // Separators, quotes and a line break are the characters most likely to be lost or cut when a
    // value passes through JSON and a settings file.
    const QString value = QStringLiteral("a=1; \"quoted\", line\nbreak");
    QCOMPARE(Ask(dlg, QStringLiteral("setLastingMap"), Json({{"key", "page.state"}, {"value", value}})), QString());
    // Reads the store directly. Asking through the page alone would not notice a value that is
    // changed on the way in and changed back on the way out.
    QCOMPARE(QSystem::Instance()->GetWebLastingValue(QStringLiteral("page.state")), value);
    QCOMPARE(Ask(dlg, QStringLiteral("getLastingMap"), Json({{"key", "page.state"}})), Json({{"value", value}}));
    // 70,000 characters are refused whole, and the next check shows that no shortened value was
    // left behind. The next test stores values of 60,000, so the bound for one value lies between
    // the two.
    QCOMPARE(Ask(dlg, QStringLiteral("setLastingMap"), Json({{"key", "big"}, {"value", QString(70000, QLatin1Char('x'))}})),
             kFailed);
    QCOMPARE(QSystem::Instance()->GetWebLastingValue(QStringLiteral("big")), QString());
}

// A page storing without end (100 values of 60 KB) gets the failure answer once the page
// values are at their bounds; what it stored before reads back.
void WebPageDialogTest::lastingMapStaysWithinItsBounds()
{
    SignedIn app;
    CommonJSLoadDlg dlg(nullptr, false, false);
    dlg.LoadUrl(kTrustedPage);
    const QString value(60000, QLatin1Char('v'));
    int stored = 0;
    int refused = 0;
    for (int i = 0; i < 100; ++i) {
        const QString answer = Ask(dlg, QStringLiteral("setLastingMap"),
                                   Json({{"key", QStringLiteral("device.%1").arg(i)}, {"value", value}}));
        // Any other answer is an error. The message is cut to 80 characters because an answer
        // could carry a whole value.
        QVERIFY2(answer.isEmpty() || answer == kFailed, qPrintable(answer.left(80)));
        (answer.isEmpty() ? stored : refused) += 1;
    }
    // Both outcomes must occur, without fixing the exact number, which depends on the bounds. The
    // 100 values together come to 6,000,000 characters, so the total has to be bounded well below
    // that.
    QVERIFY2(stored > 0 && refused > 0, qPrintable(QStringLiteral("%1 stored").arg(stored)));
    // Being full means refusing new values, not dropping old ones: the first key must still give
    // its whole value, while the last one was never stored.
    QCOMPARE(Ask(dlg, QStringLiteral("getLastingMap"), Json({{"key", "device.0"}})), Json({{"value", value}}));
    QCOMPARE(Ask(dlg, QStringLiteral("getLastingMap"), Json({{"key", "device.99"}})), Json({{"value", ""}}));
}

// What a page hands over is bounded before it is read: a JSON query's parameter, and the
// texts of a pass-through request (not sent, as a refused one).
void WebPageDialogTest::pageCallsAreBoundedWhereTheyEnter_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("chars");
    // Each row is one character over its own bound. The test makes only the named text that long
    // and keeps the others ordinary, so a refusal can be blamed on that one text.
    QTest::newRow("query parameter") << "query" << PageCallBounds::kMaxParamChars + 1;
    QTest::newRow("request") << "request" << PageCallBounds::kMaxRequestChars + 1;
    QTest::newRow("defined data") << "definedData" << PageCallBounds::kMaxDefinedDataChars + 1;
    QTest::newRow("API name") << "apiName" << PageCallBounds::kMaxApiTextChars + 1;
}
void WebPageDialogTest::pageCallsAreBoundedWhereTheyEnter()
{
    QFETCH(QString, call);
    QFETCH(int, chars);
    SignedIn app;
    FakeManagerCore& core = app.logic.User().Core();
    CommonJSLoadDlg dlg(nullptr, false, false);
    dlg.LoadUrl(kTrustedPage);
    const QString text(chars, QLatin1Char('a'));
    if (call == QLatin1String("query")) {
        // A text of the parameter's whole length: the parameter itself is longer.
        const QString param = Json({{"string", text.left(chars - 12)}});
        // The JSON around the text takes 13 characters, so cutting the text to chars - 12 gives a
        // parameter of chars + 1, two over the bound. The later text of chars - 20 gives chars -
        // 7, six under the bound.
        QVERIFY(param.size() > PageCallBounds::kMaxParamChars);
        QCOMPARE(Ask(dlg, QStringLiteral("transformInformation"), param), kFailed);
        // Just within: answered.
        QCOMPARE(Ask(dlg, QStringLiteral("transformInformation"), Json({{"string", text.left(chars - 20)}})).size(),
                 32);
        // The rest of the function concerns pass-through requests, which are refused by returning
        // false and not by the failure text.
        return;
    }
    // Exactly one of the three texts is oversized in each row; the other two stay valid.
    const QString defined = call == QLatin1String("definedData") ? text : QStringLiteral("page:1");
    const QString api = call == QLatin1String("apiName") ? text : QStringLiteral("device.config.get");
    const QString request = call == QLatin1String("request") ? text : QStringLiteral("{}");
    QVERIFY(!dlg.Browser()->Native().transparentRequest(defined, QStringLiteral("https"), api, request, true, 10));
    // The return value alone would not show that the request stayed here. It must not have reached
    // the user manager, nor may it be listed as waiting for an answer.
    QCOMPARE(core.CallCount("TransmitInfo"), 0);
    QVERIFY(dlg.PendingRequests().isEmpty());
    // Within the bounds the request goes.
    QVERIFY(dlg.Browser()->Native().transparentRequest(defined.left(PageCallBounds::kMaxApiTextChars),
                                                       QStringLiteral("https"), QStringLiteral("device.config.get"),
                                                       request.left(PageCallBounds::kMaxDefinedDataChars), true, 10));
    // Counts from the start of the test, so 1 means that the accepted request was sent and the
    // refused one never was.
    QCOMPARE(core.CallCount("TransmitInfo"), 1);
}

void WebPageDialogTest::navigationAndLogoutRequests()
{
    SignedIn app;
    CommonJSLoadDlg dlg(nullptr, false, false);
    dlg.LoadUrl(kTrustedPage);
    // Shown now because closeWindow at the end must turn a visible dialog into a hidden one.
    dlg.show();
    QSignalSpy back(&dlg, &CommonJSLoadDlg::SignalBack);
    QSignalSpy detail(&dlg, &CommonJSLoadDlg::SignalSwitchToDeviceDetail);
    QSignalSpy quit(&dlg, &CommonJSLoadDlg::SignalForceQuit);
    QSignalSpy add(&dlg, &CommonJSLoadDlg::SignalGoToDeviceAdd);
    QSignalSpy friends(&dlg, &CommonJSLoadDlg::SignalGoToMyFriend);
    QSignalSpy store(&dlg, &CommonJSLoadDlg::SignalGoToTarvolinStore);

    QCOMPARE(Ask(dlg, QStringLiteral("back")), QString());
    QCOMPARE(back.count(), 1);
    // Module 3 with the same parameter must do nothing. Module 7 is the one that leads to the
    // device detail, as the next two calls show.
    Ask(dlg, QStringLiteral("moduleChange"), Json({{"module", 3}, {"param", QJsonObject{{"deviceSn", "D1"}}}}));
    QCOMPARE(detail.count(), 0);
    Ask(dlg, QStringLiteral("moduleChange"), Json({{"module", 7}, {"param", QJsonObject{{"deviceSn", "D1"}}}}));
    Ask(dlg, QStringLiteral("moduleChange"),
        Json({{"module", 7}, {"param", QJsonObject{{"deviceSn", "D2"}, {"chnNo", 3}, {"apId", "ap"}, {"fromList", "list"}}}}));
    QCOMPARE(detail.count(), 2);
    // Members the page leaves out get defaults: -1 for the channel number and empty texts for the
    // rest. Only "deviceSn" was given here.
    QCOMPARE(detail.at(0), (QVariantList{QStringLiteral("D1"), -1, QString(), QString()}));
    QCOMPARE(detail.at(1), (QVariantList{QStringLiteral("D2"), 3, QStringLiteral("ap"), QStringLiteral("list")}));

    Ask(dlg, QStringLiteral("Logout"), QString());
    Ask(dlg, QStringLiteral("Logout"), QStringLiteral("1"));
    Ask(dlg, QStringLiteral("Logout"), QStringLiteral("2"));
    // Three calls give two signals, the first carrying 8 and the second 9.
    QCOMPARE(quit.count(), 2);
    QCOMPARE(quit.at(0).at(0).toInt(), 8);
    QCOMPARE(quit.at(1).at(0).toInt(), 9);

    Ask(dlg, QStringLiteral("goToDeviceAdd"));
    Ask(dlg, QStringLiteral("goToMyFriend"));
    Ask(dlg, QStringLiteral("goToTarvolinStore"));
    QCOMPARE(add.count(), 1);
    QCOMPARE(add.at(0).at(0).toBool(), false);
    QCOMPARE(friends.count(), 1);
    QCOMPARE(store.count(), 1);

    // None of the requests above may hide the dialog; only the next one does.
    QVERIFY(dlg.isVisible());
    // The page asked for this itself, so no script is sent back to it. Closing through OnBtnClosed
    // also hides the dialog but does tell the page, as closingHidesOrClosesAndTellsThePage checks.
    QCOMPARE(Ask(dlg, QStringLiteral("closeWindow")), QString());
    QVERIFY(dlg.isHidden());
    QVERIFY(dlg.Browser()->RunScripts().isEmpty());  // the page is not told
}

void WebPageDialogTest::forcedLogoutsRunAtOnce()
{
    // Both queries can end the session. SaasErrCodeNotify does so for 12001 and 12002, each with
    // its own notice, and ignores 12003. ForceLogout logs out for both codes tried here, but only
    // code 9 changes the notice.
    const struct {
        const char* name;
        QJsonObject param;
        int logouts;
        const char* notice;
    } rows[] = {
        {"SaasErrCodeNotify", {{"code", 12001}}, 1, "Password has been modified or other login exceptions, prepare to logout..."},
        {"SaasErrCodeNotify", {{"code", 12002}}, 1, "Current account is login on the other place, prepare to logout..."},
        {"SaasErrCodeNotify", {{"code", 12003}}, 0, "unchanged"},
        {"ForceLogout", {{"iErrorCode", 9}}, 1, "Password has been modified or other login exceptions, prepare to logout..."},
        {"ForceLogout", {{"iErrorCode", 5}}, 1, "unchanged"},
    };
    // A new program for each row, because the notice text and the counters would otherwise carry
    // over from the row before.
    for (const auto& row : rows) {
        SignedIn app;
        CommonJSLoadDlg dlg(nullptr, false, false);
        dlg.LoadUrl(kTrustedPage);
        // The answer is set up beforehand because the prompt comes while Ask is still running, and
        // no code of the test could answer it then.
        app.prompts.Then([](QDialog*) { return 1; });
        QCOMPARE(Ask(dlg, QString::fromLatin1(row.name), Json(row.param)), QString());
        // Checked right after the query returns, without turning the event loop, so a logout that
        // was merely queued would fail here.
        QCOMPARE(app.main.logouts, row.logouts);
        // Each logout shows exactly one prompt. For 12003 the prepared answer must stay unused.
        QCOMPARE(app.prompts.runs, row.logouts);
        QLabel* text = app.notice->findChild<QLabel*>(QStringLiteral("labText"));
        QVERIFY(text);
        QCOMPARE(text->text(), QString::fromLatin1(row.notice));
    }
}

void WebPageDialogTest::titleBarComesBackWhenThePageGoes()
{
    SignedIn app;
    app.main.Widget()->show();
    {
        // The dialog lives in an inner block so that it is destroyed while the main window still
        // exists and can be checked afterwards.
        CommonJSLoadDlg dlg(app.main.Widget(), false, false);
        dlg.LoadUrl(kTrustedPage);
        dlg.show();
        QVERIFY(dlg.isVisible());
        Ask(dlg, QStringLiteral("setTopToolbarEnable"), Json({{"enable", false}}));
        QVERIFY(!app.main.titleBarEnabled);
        dlg.hide();
        QVERIFY(dlg.isHidden());  // the dialog hides: the title bar is the main window's again
        QVERIFY(app.main.titleBarEnabled);
        dlg.show();
        Ask(dlg, QStringLiteral("setTopToolbarEnable"), Json({{"enable", false}}));
        QVERIFY(!app.main.titleBarEnabled);
        Ask(dlg, QStringLiteral("setTopToolbarEnable"), Json({{"enable", true}}));
        QVERIFY(app.main.titleBarEnabled);
        // Leaves the title bar disabled on purpose. The dialog is destroyed without being hidden
        // first, so its end has something to undo.
        Ask(dlg, QStringLiteral("setTopToolbarEnable"), Json({{"enable", false}}));
        QVERIFY(!app.main.titleBarEnabled);
    }  // the dialog ends
    QVERIFY(app.main.titleBarEnabled);
}

void WebPageDialogTest::goToRequestsReachOnlyTheParentMainWindow()
{
    SignedIn app;
    // Declared before the dialogs so that it is destroyed after them. A parent widget deletes the
    // children it still has, which would be fatal for a dialog on the stack.
    QWidget other;
    CommonJSLoadDlg child(app.main.Widget(), false, false);
    CommonJSLoadDlg stranger(&other, false, false);
    CommonJSLoadDlg orphan(nullptr, false, false);
    // The three dialogs make the same requests, but only the first has the main window as its
    // parent. The totals of one below show that the other two reached nobody.
    for (CommonJSLoadDlg* dlg : {&child, &stranger, &orphan}) {
        dlg->LoadUrl(kTrustedPage);
        Ask(*dlg, QStringLiteral("goToMyFriend"));
        Ask(*dlg, QStringLiteral("goToDeviceAdd"));
        Ask(*dlg, QStringLiteral("goToTarvolinStore"));
    }
    QCOMPARE(app.main.friends, 0);  // queued
    // The main window acts only once the event loop turns, after the page's call has returned. The
    // value must settle at 1, not 3.
    QTRY_COMPARE(app.main.friends, 1);
    QCOMPARE(app.main.deviceAdds, QList<bool>{false});
    QCOMPARE(app.main.stores, 1);
}

void WebPageDialogTest::usageReportsFollowTheGate()
{
    SignedIn app;
    CommonJSLoadDlg dlg(nullptr, false, false);
    dlg.LoadUrl(kTrustedPage);
    // The log entry is a JSON text held as a string inside the parameter, and it must arrive in
    // the report unread and unchanged.
    const QString param = Json({{"logsV2", "{\"event\":\"page-open\"}"}});
    // The gate has two conditions, and each is closed once with the other one open: first
    // reporting is off for a signed-in user, then it is on but before login. Both calls must leave
    // the list of reports empty.
    theClientApp.m_bLogReport = false;
    Ask(dlg, QStringLiteral("AddUserLogReport"), param);
    theClientApp.m_bLogReport = true;
    theClientApp.m_bBeforeLogin = true;
    Ask(dlg, QStringLiteral("AddUserLogReport"), param);
    QVERIFY(app.logic.User().Reports().empty());
    theClientApp.m_bBeforeLogin = false;
    QCOMPARE(Ask(dlg, QStringLiteral("AddUserLogReport"), param), QString());
    const auto reports = app.logic.User().Reports();
    QCOMPARE(reports.size(), size_t{1});
    QCOMPARE(reports[0].strExtra2, std::string("{\"event\":\"page-open\"}"));
    // A page fills in only the extra text. The name, the start time and the flush flag keep their
    // empty values.
    QVERIFY(reports[0].strName.empty() && reports[0].lBeginTime == 0 && !reports[0].bFlush);
}

void WebPageDialogTest::clipboard()
{
    SignedIn app;
    CommonJSLoadDlg dlg(nullptr, false, false);
    dlg.LoadUrl(kTrustedPage);
    QCOMPARE(Ask(dlg, QStringLiteral("ClipboardSetText"), Json({{"text", "DEMO00000001"}})), QString());
    QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), QStringLiteral("DEMO00000001"));
}

void WebPageDialogTest::onlyTrustedPagesAreServed()
{
    SignedIn app;
    CommonJSLoadDlg dlg(nullptr, false, false);
    QSignalSpy back(&dlg, &CommonJSLoadDlg::SignalBack);
    // One channel object serves every address loaded below, so trust has to follow the page now
    // loaded and cannot be settled once for the dialog.
    native& channel = dlg.Browser()->Native();
    // Each address misses in its own way: a local file, a host that merely begins with the trusted
    // name, the right host without encryption, and an empty page. A check that only compared the
    // start of the host name would let the second through.
    const char* const foreign[] = {"file:///tmp/page.html", "https://cloud.example.com.evil.net/",
                                   "http://cloud.example.com/", "about:blank"};
    for (const char* url : foreign) {
        dlg.LoadUrl(QString::fromLatin1(url));
        QCOMPARE(channel.query(QStringLiteral("getAccount"), QString()), QString());
        QCOMPARE(channel.query(QStringLiteral("back"), QString()), QString());
        QCOMPARE(channel.transparentRequest(QStringLiteral("d"), QStringLiteral("https"), QStringLiteral("device.config.get"),
                                            QStringLiteral("{}"), true, 5),
                 false);
        channel.print(QStringLiteral("refused"));
    }
    // An accepted "back" also answers with an empty text, so the answers in the loop cannot show a
    // refusal for it. The missing signal does.
    QCOMPARE(back.count(), 0);
    QCOMPARE(app.logic.User().Core().CallCount("TransmitInfo"), 0);
    dlg.LoadUrl(kTrustedPage);
    QCOMPARE(channel.query(QStringLiteral("getAccount"), QString()), QStringLiteral("demo@example.com"));
    // A trusted origin from the settings' list.
    QSystem::Instance()->m_pSettingsIni->SetString(QStringLiteral("Domain"), QStringLiteral("TrustedWebOrigins"),
                                                   QStringLiteral("http://127.0.0.1:18080"));
    // What is trusted is the origin, meaning scheme, host and port. The path is not in the
    // settings entry and does not matter.
    dlg.LoadUrl(QStringLiteral("http://127.0.0.1:18080/apps/monitor/"));
    QCOMPARE(channel.query(QStringLiteral("getAccount"), QString()), QStringLiteral("demo@example.com"));

    // A channel object without a backend answers nothing.
    QWebBrowser bare(nullptr);
    bare.LoadUrl(kTrustedPage);
    QCOMPARE(bare.Native().query(QStringLiteral("getAccount"), QString()), QString());
    QCOMPARE(bare.Native().transparentRequest(QStringLiteral("d"), QStringLiteral("https"), QStringLiteral("a"),
                                              QStringLiteral("{}"), true, 5),
             false);
}

namespace {

// Counts what reaches it and answers every query with "answer", every request with true.
struct CountingBackend final : IJavaScriptBackend {
    int queries = 0;
    int requests = 0;
    void OnQuery(const QString&, const QString&, QString& result) override
    {
        ++queries;
        // Must not be empty: an empty text is what a refused query gives, and the test tells the
        // two apart by it.
        result = QStringLiteral("answer");
    }
    void TransparentRequest(const QString&, const QString&, const QString&, const QString&, bool, int, bool& ok) override
    {
        ++requests;
        ok = true;
    }
};

}  // namespace

// The channel object takes no call whose texts together are longer than a message of the
// page's transport may be: such a call (from a page that got past its transport's bound) is
// refused before the gate, the backend or the log read its texts; one just inside goes on.
void WebPageDialogTest::callsOverTheMessageBoundNeverReachTheBackend_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("chars");
    QTest::addColumn<bool>("reaches");
    // The bound applies to all texts of a call added up, not to each one alone. The rows therefore
    // give the total, and the test fills up to it.
    const int bound = PageCallBounds::kMaxMessageChars;
    QTest::newRow("query just inside") << QStringLiteral("query") << bound << true;
    QTest::newRow("query one over") << QStringLiteral("query") << bound + 1 << false;
    QTest::newRow("query of ten million") << QStringLiteral("query") << 10000000 << false;
    QTest::newRow("request just inside") << QStringLiteral("transparentRequest") << bound << true;
    QTest::newRow("request one over") << QStringLiteral("transparentRequest") << bound + 1 << false;
}

void WebPageDialogTest::callsOverTheMessageBoundNeverReachTheBackend()
{
    QFETCH(QString, call);
    QFETCH(int, chars);
    QFETCH(bool, reaches);
    CountingBackend backend;
    int gateAsked = 0;
    native channel;
    // The backend is declared before the channel and so outlives it, since the channel is given
    // only its address.
    channel.SetJavaScriptBackend(&backend);
    // Counts the question and lets the call through, as the count is already above zero when
    // compared. A refusal in this test can therefore come only from the length check.
    channel.SetCallGate([&](const QString&) { return ++gateAsked > 0; });
    if (call == QLatin1String("query")) {
        const QString name = QStringLiteral("getAccount");
        // The name counts too: it has 10 characters, so the filler has chars - 10 and both texts
        // together come to exactly chars.
        const QString answer = channel.query(name, QString(chars - name.size(), QLatin1Char('x')));
        QCOMPARE(answer, reaches ? QStringLiteral("answer") : QString());
        QCOMPARE(backend.queries, reaches ? 1 : 0);
    } else {
        const QString d = QStringLiteral("d"), p = QStringLiteral("https"), a = QStringLiteral("device.config.get");
        // The fixed texts take 1 + 5 + 17 = 23 characters, and the request makes up the rest of
        // the total.
        const QString request(chars - d.size() - p.size() - a.size(), QLatin1Char('r'));
        QCOMPARE(channel.transparentRequest(d, p, a, request, true, 5), reaches);
        QCOMPARE(backend.requests, reaches ? 1 : 0);
    }
    // For a call that is too long the gate must not even have been asked, which proves the order
    // of the checks and not just the result.
    QCOMPARE(gateAsked, reaches ? 1 : 0);
}

void WebPageDialogTest::eachDialogRelaysItsOwnAnswers()
{
    SignedIn app;
    FakeManagerCore& core = app.logic.User().Core();
    // The answer is on its way before TransmitInfo has returned.
    core.OnCall("TransmitInfo", [&core](const FakeCall& call) {
        // Cuts the page's mark out of the recorded arguments, the text between the first and the
        // second bar. In "a|first:1|b" the bars are at 1 and 9, so 9 - 1 - 1 = 7 characters are
        // taken from position 2.
        const std::string defined = call.args.substr(call.args.find('|') + 1, call.args.find('|', call.args.find('|') + 1) -
                                                                                   call.args.find('|') - 1);
        // Uses the sequence number of this very call, since each dialog must pick out its own
        // answer among those delivered to all.
        core.Deliver(TransmitAnswer(call.seq, defined, 200, "{\"brightness\":50}"));
    });
    CommonJSLoadDlg first(nullptr, false, false);
    CommonJSLoadDlg second(nullptr, false, false);
    first.LoadUrl(kTrustedPage);
    second.LoadUrl(kTrustedPage);
    QVERIFY(first.Browser()->Native().transparentRequest(QStringLiteral("first:1"), QStringLiteral("https"),
                                                         QStringLiteral("device.config.get"), QStringLiteral("{}"), true, 10));
    QVERIFY(second.Browser()->Native().transparentRequest(QStringLiteral("second:1"), QStringLiteral("https"),
                                                          QStringLiteral("device.config.get"), QStringLiteral("{}"), false, 10));
    // Someone else's answer.
    core.Deliver(TransmitAnswer(9999, "foreign", 200, "{}"));
    // Two steps are needed: first the fake logic's thread must have handed over all answers, then
    // the retrying checks turn the event loop so that the dialogs can take them in.
    app.logic.WaitDelivered();
    QTRY_COMPARE(Dispatched(first.Browser()->RunScripts()).size(), 1);
    QTRY_COMPARE(Dispatched(second.Browser()->RunScripts()).size(), 1);
    // One more turn, so that a doubled answer or the foreign one would have shown up before the
    // sizes are checked again.
    QCoreApplication::processEvents();
    const QJsonObject a = Dispatched(first.Browser()->RunScripts()).at(0);
    const QJsonObject b = Dispatched(second.Browser()->RunScripts()).at(0);
    QCOMPARE(a.value("definedData").toString(), QStringLiteral("first:1"));
    QCOMPARE(b.value("definedData").toString(), QStringLiteral("second:1"));
    QCOMPARE(a.value("httpCode").toInt(), 200);
    // The cloud's body arrives as an object inside the answer, not as a text that the page would
    // have to parse again.
    QCOMPARE(a.value("response").toObject().value("brightness").toInt(), 50);
    QCOMPARE(Dispatched(first.Browser()->RunScripts()).size(), 1);
    QVERIFY(first.PendingRequests().isEmpty() && second.PendingRequests().isEmpty());
    const auto calls = core.Calls("TransmitInfo");
    QCOMPARE(calls.size(), size_t{2});
    QVERIFY(calls[0].args.find("first:1") != std::string::npos);

    // A request the user manager refuses is not sent and nothing is kept.
    core.SetAnswer("TransmitInfo", -1);
    // A refusal by the user manager looks the same to the page as one for length: false at once.
    // The entry for the request must not stay behind, or it would take up a place for an answer
    // that never comes.
    QVERIFY(!first.Browser()->Native().transparentRequest(QStringLiteral("first:2"), QStringLiteral("https"),
                                                          QStringLiteral("x"), QStringLiteral("{}"), true, 10));
    QVERIFY(first.PendingRequests().isEmpty());
}

// A page that sends pass-through requests without waiting for their answers: the program keeps
// each until the cloud answers, so past its bound (by count for small requests, by characters
// for the largest) the next is refused at once and never sent; an ordinary burst fits whole.
void WebPageDialogTest::requestsWaitingForTheCloudAreBounded_data()
{
    QTest::addColumn<int>("requestChars");
    QTest::addColumn<int>("fit");  // how many wait at once before the next is refused
    // With 200 characters each, the limit on the number of requests is meant to be reached well
    // before the one on characters.
    QTest::newRow("small requests, by count") << 200 << PendingPageRequests::kMaxRequests;
    const int largest = PageCallBounds::kMaxRequestChars;
    // An entry costs its four texts plus a fixed charge for the entry itself. The division rounds
    // down, so the last whole request still fits and the next one would pass the limit.
    const qint64 each = largest + 1 + 5 + 17 + PendingPageRequests::kEntryChars;  // with "d", "https", the API name
    QTest::newRow("largest requests, by characters") << largest << int(PendingPageRequests::kMaxChars / each);
}

void WebPageDialogTest::requestsWaitingForTheCloudAreBounded()
{
    QFETCH(int, requestChars);
    QFETCH(int, fit);
    SignedIn app;
    FakeManagerCore& core = app.logic.User().Core();
    CommonJSLoadDlg dlg(nullptr, false, false);
    dlg.LoadUrl(kTrustedPage);
    const QString request(requestChars, QLatin1Char('r'));
    // Every call sends the same texts, so the requests differ only in their sequence numbers. An
    // answer can therefore be matched only by number, not by the page's mark.
    auto send = [&] {
        return dlg.Browser()->Native().transparentRequest(QStringLiteral("d"), QStringLiteral("https"),
                                                          QStringLiteral("device.config.get"), request, true, 10);
    };
    // Every one up to the bound is sent (among them an ordinary page's hundred at once).
    for (int i = 0; i < fit; ++i)
        QVERIFY2(send(), qPrintable(QString::number(i)));
    QCOMPARE(dlg.PendingRequests().size(), fit);
    QCOMPARE(core.CallCount("TransmitInfo"), fit);
    // One more: refused at once, nothing of it sent or kept.
    QVERIFY(!send());
    QCOMPARE(core.CallCount("TransmitInfo"), fit);
    QCOMPARE(dlg.PendingRequests().size(), fit);
    // An answer frees its place, and only its own; another page's answer frees none.
    core.Deliver(TransmitAnswer(-12345, "foreign", 200, "{}"));
    // Takes the number of the oldest request from the fake's record of calls, because the page
    // never sees these numbers.
    const int answered = core.Calls("TransmitInfo").front().seq;
    core.Deliver(TransmitAnswer(answered, "d", 200, "{}"));
    app.logic.WaitDelivered();
    QTRY_COMPARE(dlg.PendingRequests().size(), fit - 1);
    // Exactly one place has come free: one request goes and the next is refused again. If the
    // foreign answer had freed a place too, the second call would succeed.
    QVERIFY(send());
    QVERIFY(!send());
    QCOMPARE(core.CallCount("TransmitInfo"), fit + 1);
}

void WebPageDialogTest::closingHidesOrClosesAndTellsThePage()
{
    SignedIn app;
    const QString told = QStringLiteral("app.$store.dispatch('notifyWindowClosed', '')");
    CommonJSLoadDlg embedded(nullptr, false, false);
    embedded.show();
    // A dialog without a title bar is only hidden on closing. It must not finish as a dialog
    // would, hence the zero count below.
    QSignalSpy embeddedFinished(&embedded, &QDialog::finished);
    embedded.OnBtnClosed();
    QVERIFY(embedded.isHidden());
    QCOMPARE(embeddedFinished.count(), 0);
    QCOMPARE(embedded.Browser()->RunScripts(), QStringList{told});

    CommonJSLoadDlg titled(nullptr, true, false);
    // The empty second text matters: the title bar must then show neither the subtitle label nor
    // the help button.
    titled.SetTitle(QStringLiteral("Friends"), QString());
    titled.show();
    QVERIFY(titled.findChild<QWidget*>(QStringLiteral("wgtTitle"))->isVisible());
    QVERIFY(!titled.findChild<QWidget*>(QStringLiteral("labelSubTitle"))->isVisible());
    QVERIFY(!titled.findChild<QWidget*>(QStringLiteral("btnHelp"))->isVisible());
        QSignalSpy closeSignal(&titled, &CommonJSLoadDlg::SignalClose);
    // Presses the real button, so its connection to the closing code is covered as well; the
    // embedded dialog above is closed by a direct call.
    titled.findChild<QToolButton*>(QStringLiteral("btnClose"))->click();
    QVERIFY(titled.isHidden());
    QCOMPARE(titled.result(), int(QDialog::Rejected));
    QCOMPARE(closeSignal.count(), 1);
    QCOMPARE(titled.Browser()->RunScripts(), QStringList{told});
    // The embedded dialog is hidden by now, so isVisible() would be false in any case.
    // isVisibleTo() asks whether the title bar would show if the dialog did.
    QVERIFY(!embedded.findChild<QWidget*>(QStringLiteral("wgtTitle"))->isVisibleTo(&embedded));
}

void WebPageDialogTest::loadErrorRefreshAndSuccess()
{
    SignedIn app;
    // Runs the whole sequence with and without the loading layer. The tips and addresses must be
    // the same in both; only IsLoading() while a page loads may differ.
    for (bool loading : {true, false}) {
        CommonJSLoadDlg dlg(nullptr, false, loading);
        dlg.resize(800, 600);
        dlg.show();
        QWebBrowser* browser = dlg.Browser();
        CenterTipWidget* tip = dlg.TipPage();
        dlg.LoadUrl(kTrustedPage);
        QCOMPARE(dlg.Loading()->IsLoading(), loading);
        browser->OnWebLoadFinished(false);
        QCOMPARE(tip->GetTipType(), 9);
        QVERIFY(tip->isVisible() && browser->isHidden());
        QVERIFY(!dlg.Loading()->IsLoading());
        QVERIFY(tip->findChild<QWidget*>(QStringLiteral("btnToRefresh"))->isVisible());
        kit_test::Shot(&dlg, QStringLiteral("web-dialog-load-error"));

        // Loads another address between the failure and the refresh. The refresh has to repeat
        // this one, not the address first given to the dialog.
        browser->LoadUrl(QStringLiteral("https://cloud.example.com/elsewhere"));  // the address shown last
        emit tip->SignalRefresh();
        QCOMPARE(browser->CurrentUrl(), QUrl(QStringLiteral("https://cloud.example.com/elsewhere")));
        QCOMPARE(tip->GetTipType(), 9);  // the network tip stays while the page loads again
        QVERIFY(tip->isVisible() && browser->isHidden());
        // The layer moves onto the tip because the browser below is hidden, and a child of a
        // hidden widget would not be seen. After a successful load it has to move back and fill
        // the browser again, as checked below.
        QCOMPARE(dlg.Loading()->parentWidget(), static_cast<QWidget*>(tip));
        QCOMPARE(dlg.Loading()->IsLoading(), loading);
        // A failure during a refresh must leave the dialog where it was, ready for another try.
        browser->OnWebLoadFinished(false);  // a second failure
        QCOMPARE(tip->GetTipType(), 9);
        QVERIFY(tip->isVisible() && browser->isHidden());

        emit tip->SignalRefresh();
        browser->OnWebLoadFinished(true);
        QVERIFY(tip->isHidden() && browser->isVisible());
        QVERIFY(!dlg.Loading()->IsLoading());
        QCOMPARE(dlg.Loading()->parentWidget(), static_cast<QWidget*>(browser));
        QCOMPARE(dlg.Loading()->geometry(), browser->rect());
    }
}

// While a page loads, a white veil lies over the browser and lets the page show through:
// 70 % white over what the browser shows (here black), not a white sheet.
void WebPageDialogTest::loadingVeilLetsThePageShowThrough()
{
    SignedIn app;
    CommonJSLoadDlg dlg(nullptr, false, true);
    dlg.resize(800, 600);
    dlg.show();
    QWebBrowser* browser = dlg.Browser();
    QPalette black = browser->palette();
    black.setColor(QPalette::Window, Qt::black);
    browser->setPalette(black);
    // Without this the browser would not paint its palette's black by itself, and the colour under
    // the veil would be left open.
    browser->setAutoFillBackground(true);
    dlg.LoadUrl(kTrustedPage);
    QVERIFY(dlg.Loading()->IsLoading());
    QVERIFY(dlg.Loading()->isVisible());
    const QImage page = kit_test::Shot(browser, QStringLiteral("web-dialog-loading"));
    // White at 70 % over black gives 0.7 × 255 = 178.5, which becomes 178 in each channel. A solid
    // white sheet would give 255, and no veil 0.
    QCOMPARE(QColor(page.pixel(5, 5)), QColor(178, 178, 178));
    // The opposite corner shows that the veil covers the whole browser and not just a part of it.
    QCOMPARE(QColor(page.pixel(browser->width() - 5, browser->height() - 5)), QColor(178, 178, 178));
    browser->OnWebLoadFinished(true);
    QVERIFY(!dlg.Loading()->IsLoading());
    QCOMPARE(QColor(browser->grab().toImage().pixel(5, 5)), QColor(Qt::black));
}

void WebPageDialogTest::deviceConfigPage()
{
    SignedIn app;
    QSystem* system = QSystem::Instance();
    DeviceConfig page(nullptr);
    QCOMPARE(page.objectName(), QStringLiteral("DeviceConfig"));
    QVERIFY(!page.ShowsTitleBar());
    system->FromServer = true;
    // With FromServer set, the address carries the version as a folder, here 2.1.0. Without it,
    // the second load below leaves that folder out. Scheme and host come from the values set in
    // SignedIn.
    page.LoadPage();
    QCOMPARE(page.Browser()->CurrentUrl().toString(),
             QStringLiteral("https://cloud.example.com/video-monitor/2.1.0/index.html#/device-list"));
    system->FromServer = false;
    page.LoadPage();
    QCOMPARE(page.Browser()->CurrentUrl().toString(), QStringLiteral("https://cloud.example.com/video-monitor/index.html#/device-list"));
    QVERIFY(!page.Loading()->IsLoading());

    ZRLogic::CorpInfo_t corp;
    corp.strCorpId = "corp-demo";
    corp.strCorpName = "Demo Security Ltd";
    corp.strCorpIcon = "https://cloud.example.com/static/logos/corp-demo.png";
    theClientApp.m_vecCorpInfo = {corp};
    theClientApp.m_strCurCorpId = QStringLiteral("corp-demo");
    const QJsonObject info =
        QJsonDocument::fromJson(page.Browser()->Native().query(QStringLiteral("GetCurCorpInfo"), QString()).toUtf8()).object();
    QCOMPARE(info.value("corpName").toString(), QStringLiteral("Demo Security Ltd"));
    // The current organisation is looked up by its id in the list. When no entry has that id, the
    // answer is an empty text and not the failure answer.
    theClientApp.m_strCurCorpId = QStringLiteral("corp-other");
    QCOMPARE(page.Browser()->Native().query(QStringLiteral("GetCurCorpInfo"), QString()), QString());
    // Every other query is the dialog's.
    QCOMPARE(page.Browser()->Native().query(QStringLiteral("getAccount"), QString()), QStringLiteral("demo@example.com"));
    QCOMPARE(page.Browser()->Native().query(QStringLiteral("createNonce"), QStringLiteral("x")), kFailed);

    // In the next turn of the event loop.
    page.PushSilenceMessage(QStringLiteral("{\"a\":\"it's\"}\r\n"));
    // Both kinds of quotes are escaped, because the message stands inside a quoted script text,
    // and the line end is dropped. value() gives an empty text while no script has run yet, where
    // last() would fail on an empty list.
    QTRY_COMPARE(page.Browser()->RunScripts().value(page.Browser()->RunScripts().size() - 1),
                 QStringLiteral("pushMessage('silenceMessage', '{\\\"a\\\":\\\"it\\'s\\\"}')"));
}

// The device messages of one turn reach the page in one script, in their order (each call on its
// own: WebTextTest, WebEngineTest); one longer than
// a detail text does not reach it; what waits is bounded.
void WebPageDialogTest::deviceMessagesReachThePageOnceATurn()
{
    SignedIn app;
    DeviceConfig page(nullptr);
    page.LoadPage();
    // Loading the page may already have run scripts, so the later counts are taken relative to
    // this number.
    const int before = page.Browser()->RunScripts().size();
    const QStringList messages{QStringLiteral("{\"msgType\":\"online\",\"msgId\":1}"),
                               QStringLiteral("{\"msgType\":\"offline\",\"msgId\":2}"),
                               QStringLiteral("{\"msgType\":\"online\",\"msgId\":3}")};
    page.PushSilenceMessage(messages[0]);
    // Put between two good messages, so the test also shows that dropping it neither ends the
    // batch nor disturbs the order of the rest.
    page.PushSilenceMessage(QString(SilenceMessageBatch::kMaxMessageChars + 1, QLatin1Char('x')));
    page.PushSilenceMessage(messages[1]);
    page.PushSilenceMessage(messages[2]);
    QTRY_COMPARE(page.Browser()->RunScripts().size(), before + 1);
    // A further turn of the event loop, in which a second script for the same messages would
    // appear.
    QCoreApplication::processEvents();
    QCOMPARE(page.Browser()->RunScripts().size(), before + 1);
    // The expected text is made by the batch's own function, so this checks which messages were
    // sent and in what order. The escaping is checked in deviceConfigPage.
    QCOMPARE(page.Browser()->RunScripts().last(), SilenceMessageBatch::ScriptFor(messages));

    // A flood of a whole organisation: a few scripts, the newest messages kept.
    for (int i = 0; i < 10 * SilenceMessageBatch::kMaxWaiting; ++i)
        page.PushSilenceMessage(QStringLiteral("{\"msgType\":\"online\",\"msgId\":%1}").arg(i));
    // The last message sent must be in the last script, since the older ones are those given up.
    // The closing brace after the number keeps a longer number with the same beginning from
    // matching.
    QTRY_VERIFY(page.Browser()->RunScripts().last().contains(
        QStringLiteral("msgId\\\":%1}").arg(10 * SilenceMessageBatch::kMaxWaiting - 1)));
    // The count includes the one script of the first batch. Ten times as many messages as may wait
    // must therefore not lead to a script for each.
    QVERIFY2(page.Browser()->RunScripts().size() - before <= 10,
             qPrintable(QString::number(page.Browser()->RunScripts().size())));
}

// Supplies main() with an application object, which the widgets and the clipboard need. The class
// with Q_OBJECT is declared in this source file, so its generated moc code has to be included
// after it.
QTEST_MAIN(WebPageDialogTest)
#include "WebPageDialogTest.moc"
