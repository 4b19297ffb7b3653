#include "QWebBrowser/ChannelScript.h"

#include <QFile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "QWebBrowser/ChannelTransportGuard.h"
#include "QWebBrowser/PageCallBounds.h"
#include "vtl/DPrintLog.h"

namespace {

// Runs inside the transport's guard with `port`, after the client script. Once the channel is
// up and the document ready, it sets the page's global "native", where the page left that name
// free (see nameIsFree), to an object whose three calls check their texts first (PageCallBounds), so
// that what lies beyond the bounds never leaves the page: a query's name too long names no
// query, a parameter too long goes as an unusable one ("{"), a print is cut, and a pass-through
// request too long is not sent (its callback gets false). Texts are taken as the program takes
// them: strings as they are, numbers and flags as text, anything else empty. %1..%6: the bounds.
const char kBootstrap[] = R"(
  var maxName = %1, maxParam = %2, maxPrint = %3, maxRequest = %4, maxDefinedData = %5, maxApiText = %6;
  var listen = Function.prototype.bind.call(EventTarget.prototype.addEventListener, document);
  function text(v) {
    if (typeof v === 'string') return v;
    return typeof v === 'number' || typeof v === 'boolean' ? String(v) : '';
  }
  function callbackOf(args) {
    for (var i = args.length - 1; i >= 0; --i)
      if (typeof args[i] === 'function') return args[i];
    return undefined;
  }
  var bounded = null, documentReady = document.readyState !== 'loading';
  // A channel's object: ours, or one of a channel the page opened itself.
  function isChannelObject(v) {
    try {
      return v === bounded || (v !== null && typeof v === 'object' && typeof v.__id__ === 'string' &&
                               !!v.webChannel && typeof v.webChannel.exec === 'function');
    } catch (e) { return false; }
  }
  var ownDescriptor = Object.getOwnPropertyDescriptor, hasOwnProperty = Object.prototype.hasOwnProperty;
  // Whether the page left its global "native" free: not a binding of its own (a top-level let,
  // const or class, which the window does not hold; one not yet initialised throws), nor a
  // function or accessor of its own, nor a channel's object. A placeholder value is free.
  function nameIsFree() {
    var own = ownDescriptor(window, 'native');
    if (own && (!hasOwnProperty.call(own, 'value') || !own.writable)) return false;
    var before = own ? own.value : undefined;
    if (typeof before === 'function' || isChannelObject(before)) return false;
    var probe = {}, seen = null;
    window.native = probe;
    try { seen = native; } catch (e) {}
    window.native = before;
    return seen === probe;
  }
  function publish() {
    if (bounded === null || !documentReady) return;
    try { if (nameIsFree()) window.native = bounded; } catch (e) {}
  }
  if (!documentReady) listen('DOMContentLoaded', function () { documentReady = true; publish(); });
  new QWebChannel(port, function (channel) {
    var real = channel.objects.native;
    bounded = {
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
    publish();
  });
)";

QString ClientScript()
{
    QFile file(QString::fromLatin1(ChannelScript::kResource));
    if (!file.open(QIODevice::ReadOnly)) {
        VTL_LOG("ChannelScript::Source", 6, "[WEB ERR] cannot read %s", ChannelScript::kResource);
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

}  // namespace

QString ChannelScript::Source()
{
    return ClientScript();
}

QString ChannelScript::ProgramChannel()
{
    const QString client = ClientScript();
    if (client.isEmpty())
        return QString();
    return client + QString::fromLatin1(kBootstrap)
                        .arg(PageCallBounds::kMaxNameChars)
                        .arg(PageCallBounds::kMaxParamChars)
                        .arg(PageCallBounds::kMaxPrintChars)
                        .arg(PageCallBounds::kMaxRequestChars)
                        .arg(PageCallBounds::kMaxDefinedDataChars)
                        .arg(PageCallBounds::kMaxApiTextChars);
}

bool ChannelScript::InstallInto(QWebEngineScriptCollection* scripts)
{
    ChannelTransportGuard::InstallInto(scripts, ProgramChannel());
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
