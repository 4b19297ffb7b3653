// The pure rules of the embedded pages: the string literal every text enters a script as (read
// back by a JavaScript engine), the payload of a pass-through answer, which origins are trusted
// and what a main-frame navigation may do, the bound on render-process restarts, and the texts
// the device-configuration page hands to its page.
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "Common/JSLoadUI/PageDispatch.h"
#include "ManualClock.h"
#include "Monitor/DeviceConfig/DeviceConfig.h"
#include "Monitor/DeviceConfig/SilenceMessageBatch.h"
#include "QWebBrowser/JavaScriptText.h"
#include "QWebBrowser/NewWindowBudget.h"
#include "QWebBrowser/RenderRestartBudget.h"
#include "QWebBrowser/WebOrigin.h"

// Checks text and rule helpers by feeding them fixed inputs and comparing what comes out. Qt Test
// runs each slot whose name has a matching _data slot once per row of that table; the others run
// once. Generated scripts are not only compared as text but run in a QJSEngine, where stub page
// functions record the arguments they receive. The budgets are driven with made-up times, so no
// test waits. Each slot builds its own engine, clock and budget, so no slot relies on what another
// left behind.
class WebTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void literalReadsBackUnchanged_data();
    void literalReadsBackUnchanged();
    void payloadCarriesTheBodyAsParsed_data();
    void payloadCarriesTheBodyAsParsed();
    void dispatchScriptCallsTheStore();
    void origins_data();
    void origins();
    void mainFrameNavigation();
    void renderRestartsAreBounded();
    void newWindowsAreBudgeted();
    void silenceMessageIsOneLineOtherwiseUnchanged();
    void aFailingMessageCostsThePageThatMessageAlone_data();
    void aFailingMessageCostsThePageThatMessageAlone();
    void corpInfoOfTheCurrentOrganisation();
};

void WebTextTest::literalReadsBackUnchanged_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("Lobby camera");
    QTest::newRow("quotes") << QStringLiteral("it's \"quoted\"");
    // After C++ unescaping this holds a backslash followed by the letter n, two characters. Copied
    // into a script unescaped, they would read back as one line break.
    QTest::newRow("backslash") << QStringLiteral("C:\\path\\n not a break");
    QTest::newRow("CR LF") << QStringLiteral("one\r\ntwo\nthree\r");
    // Older JavaScript treats these two characters as line ends, so either one left raw could cut
    // a string literal short.
    QTest::newRow("U+2028 U+2029") << (QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b") + QChar(0x2029));
    // An HTML parser ends a script element at its closing tag even inside a string literal.
    QTest::newRow("script end") << QStringLiteral("</script><script>alert(1)</script>");
    QTest::newRow("breakout") << QStringLiteral("');alert(1);('");
    // Five characters, the first of them NUL: code that handled the text as a C string would see
    // nothing at all.
    QTest::newRow("controls") << (QString(QChar(0)) + QChar(7) + QChar(0x1b) + QChar(0x7f) + QStringLiteral("\t"));
    QTest::newRow("non-BMP and CJK") << QString::fromUtf8("\xe4\xb8\xad \xf0\x9f\x93\xb7");
    // Half of a surrogate pair is not valid Unicode text, so a detour through UTF-8 would replace
    // it.
    QTest::newRow("lone surrogate") << QString(QChar(0xd800));
    QTest::newRow("empty") << QString();
}

void WebTextTest::literalReadsBackUnchanged()
{
    QFETCH(QString, text);
    const QString literal = JavaScriptText::StringLiteral(text);
    // These checks look at the literal's own characters, because reading it back is not enough: an
    // engine that accepts U+2028 or "</" inside a string would still return the right text.
    QVERIFY(!literal.contains(QLatin1Char('\n')) && !literal.contains(QLatin1Char('\r')));
    QVERIFY(!literal.contains(QChar(0x2028)) && !literal.contains(QChar(0x2029)));
    QVERIFY(!literal.contains(QLatin1String("</")));
    QJSEngine engine;
    // The trailing "s" makes the variable the script's last expression, so evaluate() returns the
    // string as the engine understood it.
    const QJSValue value = engine.evaluate(QStringLiteral("var s = ") + literal + QStringLiteral("; s"));
    QVERIFY2(!value.isError(), qPrintable(value.toString()));
    QCOMPARE(value.toString(), text);
    // As an argument of a call, the text arrives as one argument.
    engine.evaluate(QStringLiteral("var got = []; function f() { got = Array.prototype.slice.call(arguments); }"));
    // The stub copies its arguments into got. A quote or comma that escaped from the text would
    // change the count from 2 or break the call.
    engine.evaluate(JavaScriptText::Call(QStringLiteral("f"), {QStringLiteral("first"), text}));
    QCOMPARE(engine.evaluate(QStringLiteral("got.length")).toInt(), 2);
    QCOMPARE(engine.evaluate(QStringLiteral("got[1]")).toString(), text);
}

void WebTextTest::payloadCarriesTheBodyAsParsed_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QJsonValue>("response");
    QTest::newRow("object") << QStringLiteral("{\"brightness\": 50, \"osd\": \"Lobby\"}")
                            << QJsonValue(QJsonObject{{"brightness", 50}, {"osd", "Lobby"}});
    QTest::newRow("array") << QStringLiteral("[1, \"two\"]") << QJsonValue(QJsonArray{1, "two"});
    QTest::newRow("number") << QStringLiteral("42") << QJsonValue(42);
    QTest::newRow("string") << QStringLiteral("\"ok\"") << QJsonValue(QStringLiteral("ok"));
    // For this row and the two after it the expected response is an empty string, not null and not
    // a missing key.
    QTest::newRow("empty") << QString() << QJsonValue(QString());
    QTest::newRow("not JSON") << QStringLiteral("<html>502</html>") << QJsonValue(QString());
    // Put in brackets, "1, 2" becomes a valid array, so a parser that wraps bare values that way
    // must still reject a body with more than one.
    QTest::newRow("two values") << QStringLiteral("1, 2") << QJsonValue(QString());
}

void WebTextTest::payloadCarriesTheBodyAsParsed()
{
    QFETCH(QString, body);
    QFETCH(QJsonValue, response);
    // The two numbers differ so that a swap would show: 500 must come back as httpCode and 12 as
    // code.
    const QString payload = PageDispatch::TransparentPayload(QStringLiteral("page:1 'x'"), 500, 12, body);
    // With this option a character outside the Base64 alphabet gives an empty result; the default
    // would skip it and hide the error.
    const QByteArray bytes = QByteArray::fromBase64(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    QVERIFY(!bytes.isEmpty());
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    QVERIFY(doc.isObject());
    const QJsonObject o = doc.object();
    QCOMPARE(o.size(), 4);
    QCOMPARE(o.value("definedData").toString(), QStringLiteral("page:1 'x'"));
    QCOMPARE(o.value("httpCode").toInt(), 500);
    QCOMPARE(o.value("code").toInt(), 12);
    // QJsonValue comparison includes the type, so the string "42" would not pass for the number
    // 42.
    QCOMPARE(o.value("response"), response);
}

void WebTextTest::dispatchScriptCallsTheStore()
{
    QJSEngine engine;
    engine.evaluate(QStringLiteral("var calls = []; var app = {$store: {dispatch: function(a, p) { calls.push([a, p]); }}};"));
    const QJSValue result = engine.evaluate(PageDispatch::Script(QStringLiteral("onMessageCallback"), QStringLiteral("eyJhIjoxfQ==")));
    QVERIFY(!result.isError());
    QCOMPARE(engine.evaluate(QStringLiteral("calls.length")).toInt(), 1);
    QCOMPARE(engine.evaluate(QStringLiteral("calls[0][0]")).toString(), QStringLiteral("onMessageCallback"));
    QCOMPARE(engine.evaluate(QStringLiteral("calls[0][1]")).toString(), QStringLiteral("eyJhIjoxfQ=="));
    // A null payload still yields a second argument, written as an empty literal.
    QCOMPARE(PageDispatch::Script(QStringLiteral("notifyWindowClosed"), QString()),
             QStringLiteral("app.$store.dispatch('notifyWindowClosed', '')"));
}

void WebTextTest::origins_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("trusted");
    // Trusted: the cloud's web address https://cloud.example.com and the extra list below.
    QTest::newRow("cloud page") << "https://cloud.example.com/video-monitor/index.html#/device-list" << true;
    QTest::newRow("default port written") << "https://cloud.example.com:443/x" << true;
    QTest::newRow("host case") << "https://CLOUD.example.com/x" << true;
    QTest::newRow("other port") << "https://cloud.example.com:8443/x" << false;
    QTest::newRow("plain http") << "http://cloud.example.com/x" << false;
    QTest::newRow("sub-domain") << "https://evil.cloud.example.com/x" << false;
    QTest::newRow("suffix trick") << "https://cloud.example.com.evil.net/x" << false;
    // Everything before the @ is user info, so the host of this address is evil.net.
    QTest::newRow("user info trick") << "https://cloud.example.com@evil.net/x" << false;
    QTest::newRow("extra origin") << "http://127.0.0.1:18080/page" << true;
    QTest::newRow("extra origin other port") << "http://127.0.0.1:18081/page" << false;
    QTest::newRow("file") << "file:///tmp/page.html" << false;
    QTest::newRow("data") << "data:text/html,<p>x</p>" << false;
    QTest::newRow("about") << "about:blank" << false;
    QTest::newRow("empty") << "" << false;
}

void WebTextTest::origins()
{
    QFETCH(QString, url);
    QFETCH(bool, trusted);
    // The extra list is split at commas and trimmed. The blank entry, the text that is no address
    // and the ftp address are dropped; the last entry loses its path, equals the cloud's origin
    // and is not listed twice. Both results carry their port, which is why an address with :443
    // written out matches one without it.
    const QStringList list = WebOrigin::TrustedOrigins(
        QStringLiteral("https://"), QStringLiteral("cloud.example.com"),
        QStringLiteral(" http://127.0.0.1:18080 ,, not an address, ftp://files.example.com,https://cloud.example.com/again"));
    QCOMPARE(list, (QStringList{QStringLiteral("https://cloud.example.com:443"), QStringLiteral("http://127.0.0.1:18080")}));
    QCOMPARE(WebOrigin::IsTrusted(QUrl(url), list), trusted);
    // Without a host the scheme alone must not produce an entry.
    QVERIFY(WebOrigin::TrustedOrigins(QStringLiteral("https://"), QString(), QString()).isEmpty());
}

void WebTextTest::mainFrameNavigation()
{
    using V = WebOrigin::Verdict;
    // The verdict for an untrusted target, by navigation type; a trusted target loads whatever the
    // type.
    const struct {
        QWebEnginePage::NavigationType type;
        V foreign;
    } rows[] = {
        {QWebEnginePage::NavigationTypeTyped, V::kLoad},
        {QWebEnginePage::NavigationTypeReload, V::kLoad},
        {QWebEnginePage::NavigationTypeBackForward, V::kLoad},
        {QWebEnginePage::NavigationTypeLinkClicked, V::kOpenOutside},
        {QWebEnginePage::NavigationTypeFormSubmitted, V::kRefuse},
        {QWebEnginePage::NavigationTypeRedirect, V::kRefuse},
        {QWebEnginePage::NavigationTypeOther, V::kRefuse},
    };
    for (const auto& row : rows) {
        QCOMPARE(WebOrigin::JudgeMainFrame(true, row.type), V::kLoad);
        QCOMPARE(WebOrigin::JudgeMainFrame(false, row.type), row.foreign);
    }
}

void WebTextTest::renderRestartsAreBounded()
{
    // Restarts are granted at 0, 20000 and 40000 ms. At 59999 the first still counts and the
    // request is refused; at 60000 it no longer does.
    ManualClock clock;
    RenderRestartBudget budget;
    QVERIFY(budget.TakeRestart());
    clock.Advance(20000);
    QVERIFY(budget.TakeRestart());
    clock.Advance(20000);
    QVERIFY(budget.TakeRestart());
    QVERIFY(!budget.TakeRestart());  // the fourth within a minute
    clock.Advance(19999);
    QVERIFY(!budget.TakeRestart());
    clock.Advance(1);  // the first left the window
    QVERIFY(budget.TakeRestart());
    // The window now holds 20000, 40000 and 60000, so it is full again. The earlier refusals took
    // no place in it, or the request just before would have failed.
    QVERIFY(!budget.TakeRestart());
    // No time passes here, so the next grant can come only from the reset.
    budget.Reset();  // a fresh load
    QVERIFY(budget.TakeRestart());
}

void WebTextTest::silenceMessageIsOneLineOtherwiseUnchanged()
{
    const QString message = QStringLiteral("{\"deviceId\":\"D1\",\n\"text\":\"it's a \\\"door\\\"\\\\\"}\r\n');alert(1);('");
    const QString script = DeviceConfig::SilenceMessageScript(message);
    QVERIFY(!script.contains(QLatin1Char('\n')) && !script.contains(QLatin1Char('\r')));
    QJSEngine engine;
    // The stub alert() sets a flag, so text that broke out of its literal and ran would be
    // noticed.
    engine.evaluate(QStringLiteral("var got = []; function pushMessage(k, t) { got = [k, t]; } var alerted = false;"
                                   " function alert() { alerted = true; }"));
    const QJSValue result = engine.evaluate(script);
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    QCOMPARE(engine.evaluate(QStringLiteral("got[0]")).toString(), QStringLiteral("silenceMessage"));
    // Line breaks are taken out with nothing put in their place; quotes and backslashes must
    // survive as they were.
    QString expected = message;
    expected.remove(QLatin1Char('\n'));
    expected.remove(QLatin1Char('\r'));
    QCOMPARE(engine.evaluate(QStringLiteral("got[1]")).toString(), expected);
    QCOMPARE(engine.evaluate(QStringLiteral("alerted")).toBool(), false);
}

// A turn's device messages go in one script; the page's pushMessage failing on one of them
// (throwing) still gets every other one, in order. A lone message's script is its call.
void WebTextTest::aFailingMessageCostsThePageThatMessageAlone_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("failing");  // the message (from 1) the page throws on; 0: none
    QTest::newRow("none fails") << 6 << 0;
    QTest::newRow("the first") << 6 << 1;
    QTest::newRow("the second") << 6 << 2;
    QTest::newRow("the last") << 6 << 6;
    QTest::newRow("a lone one") << 1 << 1;
}

void WebTextTest::aFailingMessageCostsThePageThatMessageAlone()
{
    QFETCH(int, count);
    QFETCH(int, failing);
    QStringList messages;
    for (int i = 1; i <= count; ++i)
        messages << QStringLiteral("{\"msgId\":%1}").arg(i);
    const QString script = SilenceMessageBatch::ScriptFor(messages);
    if (count == 1)
        QCOMPARE(script, DeviceConfig::SilenceMessageScript(messages.first()));
    // The engine has no setTimeout: the error is not thrown again, the others still run.
    QJSEngine engine;
    // The stub records the message before it throws, so the failing one is in got too and the full
    // list is expected in every row.
    engine.evaluate(QStringLiteral("var got = []; function pushMessage(k, t) { got.push(t);"
                                   " if (t === '{\"msgId\":%1}') throw new Error('page failed'); }")
                        .arg(failing));
    // The result is not checked: a lone message's script is the bare call, so its error comes out
    // of evaluate().
    engine.evaluate(script);
    QCOMPARE(engine.evaluate(QStringLiteral("got.join('|')")).toString(), messages.join(QLatin1Char('|')));
}

void WebTextTest::corpInfoOfTheCurrentOrganisation()
{
    std::vector<ZRLogic::CorpInfo_t> corps(3);
    corps[0].strCorpId = "corp-a";
    corps[0].strCorpName = "First";
    corps[1].strCorpId = "corp-demo";
    // The line break must reach the page within the name, yet the JSON text may hold it only in
    // escaped form.
    corps[1].strCorpName = "Demo Security Ltd\r\n";
    corps[1].strCorpIcon = "/tmp/cache/123";
    // Two entries share this id; the first one is expected to win.
    corps[2].strCorpId = "corp-demo";
    corps[2].strCorpName = "A later duplicate";
    const QString json = DeviceConfig::CorpInfoJson(corps, QStringLiteral("corp-demo"));
    QVERIFY(!json.contains(QLatin1Char('\n')));
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    QCOMPARE(o.size(), 3);
    QCOMPARE(o.value("corpId").toString(), QStringLiteral("corp-demo"));
    QCOMPARE(o.value("corpName").toString(), QStringLiteral("Demo Security Ltd\r\n"));
    QCOMPARE(o.value("corpIcon").toString(), QStringLiteral("/tmp/cache/123"));
    // An unknown id gives an empty string, not an empty JSON object.
    QCOMPARE(DeviceConfig::CorpInfoJson(corps, QStringLiteral("corp-x")), QString());
    QCOMPARE(DeviceConfig::CorpInfoJson({}, QString()), QString());
}

// One window a gesture (within its time), two in all without one, however many are asked.
void WebTextTest::newWindowsAreBudgeted()
{
    NewWindowBudget budget;
    int opened = 0;
    // The times run from 1000 to 1019 ms with no gesture noted, so the allowance without a gesture
    // is used up here and every later grant must come from a gesture.
    for (int i = 0; i < 20; ++i)
        opened += budget.Take(1000 + i) ? 1 : 0;
    QCOMPARE(opened, NewWindowBudget::kWithoutGesture);
    QCOMPARE(budget.WithoutGestureLeft(), 0);
    budget.NoteGesture(5000);
    // The last millisecond of the gesture's time still counts; the check at 20000 shows that one
    // more does not.
    QVERIFY(budget.Take(5000 + NewWindowBudget::kGestureMs));
    QVERIFY(!budget.Take(5000 + NewWindowBudget::kGestureMs));  // one window a gesture
    budget.NoteGesture(20000);
    QVERIFY(!budget.Take(20000 + NewWindowBudget::kGestureMs + 1));  // too late
    budget.NoteGesture(30000);
    budget.NoteGesture(30001);
    QVERIFY(budget.Take(30002));
    QVERIFY(!budget.Take(30003));  // two gestures before it: still one window
}

// The moc include after this is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(WebTextTest)
#include "WebTextTest.moc"
