#include "QWebBrowser/ChannelTransportGuard.h"

#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "QWebBrowser/PageCallBounds.h"

namespace {

// %1: the longest message sent; %2: the most characters of messages waiting for their answers;
// %3: what each of them counts besides its text; %4: the most calls (messages with an id) waiting
// for their answers; %5: the prefix of the ids the transport gives; %6: the program's channel
// (run with `port`).
//
// Every call sent (the page's and the program's) leaves with an id of the transport's own: the
// prefix, a secret drawn here (128 random bits, held only in this closure) and the call's own id.
// Only the program can answer with such an id, so only its answers free what waits; an answer a
// page makes up and hands to the deliverer frees nothing and reaches no callback of the
// program's channel. The page's handler gets its answers with the ids it sent. What waits is a
// list in the order sent, and an answer frees its call and every message sent before it (the
// program handles a page's messages in the order sent, so they have all been handled). No page
// code ever sees a message with the secret: JSON texts are made with the toJSON the page may set
// on Object.prototype shadowed.
//
// `window.qt` and `qt.webChannelTransport` are fixed (not writable, not configurable): the engine
// looks them up by name for every message it delivers, so no object of the page's takes the
// program's answers. The page's global "native" is a plain property of the window here, so that
// the page may declare its own (let, const, class or function) and the program's object goes
// there only when the page left the name free (ChannelScript).
const char kSource[] = R"(
(function () {
  'use strict';
  var transport = window.qt && window.qt.webChannelTransport;
  if (!transport) return;
  var held = Object.getOwnPropertyDescriptor(transport, 'send');
  if (held && !held.configurable) return;
  if (!Object.prototype.hasOwnProperty.call(window, 'native')) window.native = undefined;
  var uncurry = Function.prototype.bind.bind(Function.prototype.call);
  var rawSend = Function.prototype.bind.call(transport.send, transport);
  var apply = Reflect.apply, parse = JSON.parse, stringify = JSON.stringify, freeze = Object.freeze;
  var defineProperty = Object.defineProperty, toNumber = Number, RangeErrorType = RangeError;
  var hasOwn = uncurry(Object.prototype.hasOwnProperty), indexOf = uncurry(String.prototype.indexOf);
  var substring = uncurry(String.prototype.substring);
  var maxMessage = %1, maxWaiting = %2, entryChars = %3, maxCalls = %4, prefix = '%5';

  var random = new Uint8Array(16), secret = prefix;
  crypto.getRandomValues(random);
  for (var i = 0; i < random.length; ++i) secret += (random[i] + 256).toString(16).substring(1);
  secret += ':';
  var programMark = secret + 'program:';

  var first = null, last = null, waiting = 0, calls = 0;
  function keyOf(id) {
    return typeof id === 'number' || typeof id === 'string' ? typeof id + ':' + id : null;
  }
  function idOfKey(key) {
    return indexOf(key, 'number:') === 0 ? toNumber(substring(key, 7)) : substring(key, 7);
  }
  function idOf(data) {
    return data !== null && typeof data === 'object' && hasOwn(data, 'id') ? data.id : undefined;
  }
  function text(data) {
    defineProperty(data, 'toJSON', {value: undefined});
    return stringify(data);
  }
  function sendCounted(message, key) {
    var chars = message.length + entryChars;
    if (key !== null && calls >= maxCalls)
      throw new RangeErrorType('qt.webChannelTransport: ' + calls + ' calls are waiting for their answers, ' +
                               'as many as may wait: wait for the answers first');
    if (waiting + chars > maxWaiting)
      throw new RangeErrorType('qt.webChannelTransport: ' + waiting + ' characters of messages are waiting for ' +
                               'their answers; this one of ' + chars + ' would pass the bound of ' + maxWaiting +
                               ': wait for the answers first');
    rawSend(message);
    var entry = {key: key, chars: chars, next: null};
    if (last !== null) last.next = entry; else first = entry;
    last = entry;
    waiting += chars;
    if (key !== null) ++calls;
    return true;
  }
  function answered(key) {
    var entry = first;
    while (entry !== null && entry.key !== key) entry = entry.next;
    if (entry === null) return;
    var stop = entry.next;
    while (first !== stop) {
      waiting -= first.chars;
      if (first.key !== null) --calls;
      first = first.next;
    }
    if (first === null) last = null;
  }
  function send(message) {
    if (typeof message !== 'string' || message.length > maxMessage) return false;
    var data = null;
    try { data = parse(message); } catch (e) {}
    var id = idOf(data), key = keyOf(id);
    if (typeof id === 'string' && indexOf(id, prefix) === 0) return false;
    if (key === null) return sendCounted(message, null);
    data.id = secret + key;
    return sendCounted(text(data), data.id);
  }
  var port = {
    send: function (message) {
      if (typeof message !== 'string' || message.length > maxMessage) return false;
      var data;
      try { data = parse(message); } catch (e) { return false; }
      var key = null;
      if (idOf(data) !== undefined) {
        data.id = programMark + data.id;
        key = data.id;
      }
      return sendCounted(text(data), key);
    },
    onmessage: null
  };
  var pageHandler = null;
  function deliver(message) {
    var data = message && message.data;
    if (typeof data === 'string' && indexOf(data, secret) >= 0) {
      var answer = null;
      try { answer = parse(data); } catch (e) {}
      var id = idOf(answer);
      if (typeof id === 'string' && indexOf(id, secret) === 0) {
        answered(id);
        if (indexOf(id, programMark) === 0) {
          answer.id = toNumber(substring(id, programMark.length));
          if (typeof port.onmessage === 'function') port.onmessage({data: answer});
          return;
        }
        answer.id = idOfKey(substring(id, secret.length));
        message = {data: text(answer)};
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
  try {
    var qt = window.qt;
    defineProperty(qt, 'webChannelTransport', {value: transport, writable: false, configurable: false, enumerable: true});
    defineProperty(window, 'qt', {value: qt, writable: false, configurable: false, enumerable: true});
  } catch (e) {}
  (function (port) {
%6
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
        .arg(PageCallBounds::kMaxWaitingCalls)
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
