#include "QWebBrowser/ChannelTransportGuard.h"

#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "QWebBrowser/PageCallBounds.h"

namespace {

// %1: the longest message sent; %2: the most characters of messages waiting for their answers;
// %3: what each of them counts besides its text; %4: the prefix of the program channel's ids;
// %5: the program's channel (run with `port`). Answers are found by their ids; what waits is
// a list in the order sent, and an answer frees its call and every message sent before it (the
// program handles a page's messages in the order sent, so they have all been handled). The
// page's global "native" is declared here, before any script of the page.
const char kSource[] = R"(
var native;
(function () {
  'use strict';
  var transport = window.qt && window.qt.webChannelTransport;
  if (!transport) return;
  var held = Object.getOwnPropertyDescriptor(transport, 'send');
  if (held && !held.configurable) return;
  var uncurry = Function.prototype.bind.bind(Function.prototype.call);
  var rawSend = Function.prototype.bind.call(transport.send, transport);
  var apply = Reflect.apply, parse = JSON.parse, stringify = JSON.stringify, freeze = Object.freeze;
  var defineProperty = Object.defineProperty, toNumber = Number, RangeErrorType = RangeError;
  var hasOwn = uncurry(Object.prototype.hasOwnProperty), indexOf = uncurry(String.prototype.indexOf);
  var substring = uncurry(String.prototype.substring);
  var maxMessage = %1, maxWaiting = %2, entryChars = %3, prefix = '%4', marker = '"' + prefix;

  var first = null, last = null, waiting = 0;
  function keyOf(id) {
    return typeof id === 'number' || typeof id === 'string' ? typeof id + ':' + id : null;
  }
  function idOf(data) {
    return data !== null && typeof data === 'object' && hasOwn(data, 'id') ? data.id : undefined;
  }
  function sendCounted(message, key) {
    if (typeof message !== 'string' || message.length > maxMessage) return false;
    var chars = message.length + entryChars;
    if (waiting + chars > maxWaiting)
      throw new RangeErrorType('qt.webChannelTransport: ' + waiting + ' characters of messages are waiting for ' +
                               'their answers; this one of ' + chars + ' would pass the bound of ' + maxWaiting +
                               ': wait for the answers first');
    rawSend(message);
    var entry = {key: key, chars: chars, next: null};
    if (last !== null) last.next = entry; else first = entry;
    last = entry;
    waiting += chars;
    return true;
  }
  function answered(key) {
    var entry = first;
    while (entry !== null && entry.key !== key) entry = entry.next;
    if (entry === null) return;
    var stop = entry.next;
    while (first !== stop) { waiting -= first.chars; first = first.next; }
    if (first === null) last = null;
  }
  function send(message) {
    if (typeof message !== 'string' || message.length > maxMessage) return false;
    var data = null;
    try { data = parse(message); } catch (e) {}
    var id = idOf(data);
    if (typeof id === 'string' && indexOf(id, prefix) === 0) return false;
    return sendCounted(message, keyOf(id));
  }
  var port = {
    send: function (message) {
      if (typeof message !== 'string' || message.length > maxMessage) return false;
      var data;
      try { data = parse(message); } catch (e) { return false; }
      var key = null;
      if (idOf(data) !== undefined) {
        data.id = prefix + data.id;
        key = keyOf(data.id);
      }
      return sendCounted(stringify(data), key);
    },
    onmessage: null
  };
  var pageHandler = null;
  function deliver(message) {
    var text = message && message.data;
    if (typeof text === 'string' && (first !== null || indexOf(text, marker) >= 0)) {
      var data = null;
      try { data = parse(text); } catch (e) {}
      var id = idOf(data);
      if (id !== undefined) {
        if (first !== null) answered(keyOf(id));
        if (typeof id === 'string' && indexOf(id, prefix) === 0) {
          data.id = toNumber(substring(id, prefix.length));
          if (typeof port.onmessage === 'function') port.onmessage({data: data});
          return;
        }
      }
    }
    if (typeof pageHandler === 'function') apply(pageHandler, transport, [message]);
  }
  try {
    defineProperty(transport, 'send', {value: send, writable: false, configurable: false, enumerable: true});
    defineProperty(transport, 'onmessage', {
      get: function () { return deliver; },
      set: function (handler) { pageHandler = handler; },
      configurable: false, enumerable: true
    });
  } catch (e) { return; }
  (function (port) {
%5
  })(port);
  freeze(port);
})();
)";

}  // namespace

QString ChannelTransportGuard::Source(const QString& programChannel)
{
    return QString::fromLatin1(kSource)
        .arg(PageCallBounds::kMaxMessageChars)
        .arg(PageCallBounds::kMaxWaitingChars)
        .arg(PageCallBounds::kWaitingEntryChars)
        .arg(QString::fromLatin1(kIdPrefix), programChannel);
}

void ChannelTransportGuard::InstallInto(QWebEngineScriptCollection* scripts, const QString& programChannel)
{
    if (!scripts->findScript(QString::fromLatin1(kName)).isNull())
        return;
    QWebEngineScript script;
    script.setSourceCode(Source(programChannel));
    script.setName(QString::fromLatin1(kName));
    script.setWorldId(QWebEngineScript::MainWorld);
    // Before any script of the page: no script of it ever holds the transport's own send.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    scripts->insert(script);
}
