#include "QWebBrowser/ChannelScript.h"

#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "QWebBrowser/PageCallBounds.h"
#include "vtl/DPrintLog.h"

namespace {

// Runs before any script of the page. The channel's transport stays where the engine delivers
// its answers (qt.webChannelTransport), but its send is replaced, for good, by one that sends
// no message longer than %7 characters (it answers false for one); and the page's "native"
// checks the texts of its three calls first (PageCallBounds), so that what lies beyond the
// bounds never leaves the page: a query's name too long names no query, a parameter too long
// goes as an unusable one ("{"), a print is cut, and a pass-through request too long is not
// sent (its callback gets false). Texts are taken as the program takes them: strings as they
// are, numbers and flags as text, anything else empty. %1..%6: the bounds.
const char kBootstrap[] = R"(
(function () {
  var transport = window.qt && window.qt.webChannelTransport;
  if (!transport) return;
  var send = transport.send;
  var maxMessage = %7;
  try {
    Object.defineProperty(transport, 'send', {
      value: function (message) {
        if (typeof message !== 'string' || message.length > maxMessage) return false;
        send.call(transport, message);
        return true;
      },
      writable: false, configurable: false, enumerable: true
    });
  } catch (e) {}
  var maxName = %1, maxParam = %2, maxPrint = %3, maxRequest = %4, maxDefinedData = %5, maxApiText = %6;
  function text(v) {
    if (typeof v === 'string') return v;
    return typeof v === 'number' || typeof v === 'boolean' ? String(v) : '';
  }
  function callbackOf(args) {
    for (var i = args.length - 1; i >= 0; --i)
      if (typeof args[i] === 'function') return args[i];
    return undefined;
  }
  new QWebChannel(transport, function (channel) {
    var real = channel.objects.native;
    var bounded = Object.freeze({
      print: function (s) {
        var t = text(s);
        real.print(t.length > maxPrint ? t.substring(0, maxPrint) : t);
      },
      query: function (name, param) {
        var callback = callbackOf(arguments);
        var n = text(name), p = text(param);
        if (n.length > maxName) { n = ''; p = ''; }
        else if (p.length > maxParam) p = '{';
        return callback ? real.query(n, p, callback) : real.query(n, p);
      },
      transparentRequest: function (definedData, protocol, apiName, request, saas, timeout) {
        var callback = callbackOf(arguments);
        var d = text(definedData), pr = text(protocol), a = text(apiName), r = text(request);
        if (d.length > maxDefinedData || pr.length > maxApiText || a.length > maxApiText || r.length > maxRequest) {
          if (callback) setTimeout(function () { callback(false); }, 0);
          return;
        }
        return callback ? real.transparentRequest(d, pr, a, r, saas, timeout, callback)
                        : real.transparentRequest(d, pr, a, r, saas, timeout);
      }
    });
    Object.defineProperty(window, 'native', {value: bounded, writable: false, configurable: false, enumerable: true});
  });
})();
)";

}  // namespace

QString ChannelScript::Source()
{
    QFile file(QString::fromLatin1(kResource));
    if (!file.open(QIODevice::ReadOnly)) {
        VTL_LOG("ChannelScript::Source", 6, "[WEB ERR] cannot read %s", kResource);
        return QString();
    }
    QString source = QString::fromUtf8(file.readAll());
    source += QString::fromLatin1(kBootstrap)
                  .arg(PageCallBounds::kMaxNameChars)
                  .arg(PageCallBounds::kMaxParamChars)
                  .arg(PageCallBounds::kMaxPrintChars)
                  .arg(PageCallBounds::kMaxRequestChars)
                  .arg(PageCallBounds::kMaxDefinedDataChars)
                  .arg(PageCallBounds::kMaxApiTextChars)
                  .arg(PageCallBounds::kMaxMessageChars);
    return source;
}

bool ChannelScript::InstallInto(QWebEngineProfile* profile)
{
    QWebEngineScriptCollection* scripts = profile->scripts();
    if (!scripts->findScript(QString::fromLatin1(kName)).isNull())
        return true;
    const QString source = Source();
    if (source.isEmpty())
        return false;
    QWebEngineScript script;
    script.setSourceCode(source);
    script.setName(QString::fromLatin1(kName));
    script.setWorldId(QWebEngineScript::MainWorld);
    // Before any script of the page: no script of it ever holds the transport's own send.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    scripts->insert(script);
    return true;
}
