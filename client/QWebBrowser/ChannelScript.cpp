#include "QWebBrowser/ChannelScript.h"

#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "QWebBrowser/ChannelTransportGuard.h"
#include "QWebBrowser/PageCallBounds.h"
#include "vtl/DPrintLog.h"

namespace {

// Runs when the document is ready. It opens the program's channel over the transport the guard
// keeps for it (transport.programChannel; the transport itself where there is none), and once
// the channel is up sets the page's global "native", unless the page has set one itself, to an
// object whose three calls check their texts first (PageCallBounds), so that what lies beyond
// the bounds never leaves the page: a query's name too long names no query, a parameter too
// long goes as an unusable one ("{"), a print is cut, and a pass-through request too long is
// not sent (its callback gets false). Texts are taken as the program takes them: strings as
// they are, numbers and flags as text, anything else empty. %1..%6: the bounds.
const char kBootstrap[] = R"(
(function () {
  var transport = window.qt && window.qt.webChannelTransport;
  if (!transport) return;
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
  new QWebChannel(transport.programChannel || transport, function (channel) {
    var real = channel.objects.native;
    var bounded = {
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
    };
    if (window.native === undefined || window.native === null) native = bounded;
  });
})();
var native;window.native = native;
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
                  .arg(PageCallBounds::kMaxApiTextChars);
    return source;
}

bool ChannelScript::InstallInto(QWebEngineProfile* profile)
{
    ChannelTransportGuard::InstallInto(profile);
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
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(false);
    scripts->insert(script);
    return true;
}
