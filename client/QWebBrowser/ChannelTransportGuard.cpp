#include "QWebBrowser/ChannelTransportGuard.h"

#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "QWebBrowser/PageCallBounds.h"

namespace {

// %1: the longest message sent; %2: the prefix of the program channel's ids. The page may
// change JSON and the like later: what the guard uses is taken now. Answers to the program's
// channel are found by the prefix first (a plain text search), so a page's own traffic is
// read by the guard only when its text holds the prefix.
const char kSource[] = R"(
(function () {
  var transport = window.qt && window.qt.webChannelTransport;
  if (!transport || transport.programChannel) return;
  var rawSend = transport.send, parse = JSON.parse, stringify = JSON.stringify;
  var maxMessage = %1, prefix = '%2', marker = '"' + prefix;
  function send(message) {
    if (typeof message !== 'string' || message.length > maxMessage) return false;
    rawSend.call(transport, message);
    return true;
  }
  var program = {
    send: function (message) {
      if (typeof message !== 'string' || message.length > maxMessage) return false;
      var data;
      try { data = parse(message); } catch (e) { return false; }
      if (data && typeof data === 'object' && data.id !== undefined) data.id = prefix + data.id;
      return send(stringify(data));
    },
    onmessage: null
  };
  var pageHandler = null;
  function deliver(message) {
    var text = message && message.data;
    if (typeof text === 'string' && text.indexOf(marker) >= 0) {
      var data = null;
      try { data = parse(text); } catch (e) {}
      if (data && typeof data.id === 'string' && data.id.indexOf(prefix) === 0) {
        data.id = Number(data.id.substring(prefix.length));
        if (typeof program.onmessage === 'function') program.onmessage({data: data});
        return;
      }
    }
    if (typeof pageHandler === 'function') pageHandler.call(transport, message);
  }
  try {
    Object.defineProperty(transport, 'send', {value: send, writable: false, configurable: false, enumerable: true});
    Object.defineProperty(transport, 'onmessage', {
      get: function () { return deliver; },
      set: function (handler) { pageHandler = handler; },
      configurable: false, enumerable: true
    });
    Object.defineProperty(transport, 'programChannel',
                          {value: program, writable: false, configurable: false, enumerable: false});
  } catch (e) {}
})();
)";

}  // namespace

QString ChannelTransportGuard::Source()
{
    return QString::fromLatin1(kSource).arg(PageCallBounds::kMaxMessageChars).arg(QString::fromLatin1(kIdPrefix));
}

void ChannelTransportGuard::InstallInto(QWebEngineProfile* profile)
{
    QWebEngineScriptCollection* scripts = profile->scripts();
    if (!scripts->findScript(QString::fromLatin1(kName)).isNull())
        return;
    QWebEngineScript script;
    script.setSourceCode(Source());
    script.setName(QString::fromLatin1(kName));
    script.setWorldId(QWebEngineScript::MainWorld);
    // Before any script of the page: no script of it ever holds the transport's own send.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    scripts->insert(script);
}
