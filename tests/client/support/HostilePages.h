#pragma once
// A hostile page and device-message floods for whole-program runs (the test and the benchmark
// of the program against a hostile cloud): devcloud serves, in place of its device-list page
// (the device-configuration place's address), a page that calls the program's channel object
// "native" without measure, floods its console, stores without end or makes empty files without
// end (or stores as an ordinary site does); and it pushes device messages (on-line, off-line) by the thousand,
// or a few of a mebibyte. Header only; the caller's thread.
#include <algorithm>
#include <string>

#include "DevCloudFixture.h"
#include "vtl/JsonText.h"

namespace hostile {

// The device-configuration place's page on devcloud, as the driver's settings name it
// (ApiPrefix and ApiName of devcloud, "video-monitor", the domestic ApiVersion 1.0.0).
inline const char* DeviceListPath()
{
    return "/video-monitor/1.0.0/index.html";
}

// The page's text in place of the device list's page. False when devcloud refused it.
inline bool ServeOnDeviceList(devcloudtest::DevCloudFixture& cloud, const std::string& page)
{
    return cloud.SetContent(DeviceListPath(), "text/html; charset=utf-8", page);
}

// How every page here ends: once its "native" is there it runs `onReady` and tells the driver
// it is ready (it disables the main window's title bar, "setTopToolbarEnable").
inline std::string ReadyEnd(const std::string& onReady = std::string())
{
    return "  var wait = setInterval(function () {\n"
           "    if (!window.native || typeof window.native.query !== 'function') return;\n"
           "    clearInterval(wait);\n" +
           onReady +
           "    window.native.query('setTopToolbarEnable', JSON.stringify({enable: false}), function () {});\n"
           "  }, 20);\n"
           "})();\n"
           "</script></body></html>\n";
}

// The page's start on the device message "go": once, with "native" there and `alsoUnless`
// (script that returns to stay waiting) passed, `run(window.native)`; `started` is the page's.
inline std::string RunOnceOnGo(const std::string& alsoUnless = std::string())
{
    return "  window.pushMessage = function (k, t) {\n"
           "    if (t !== 'go' || started || !window.native) return;\n" +
           alsoUnless +
           "    started = true;\n"
           "    run(window.native);\n"
           "  };\n";
}

// A page that waits for its "native", tells the driver it is ready (it disables the main
// window's title bar, "setTopToolbarEnable"), and on the device message "go" makes the calls of
// `kind` with a text of `chars` characters; then it hides itself (the query "closeWindow",
// which gives the title bar back):
//   "query"        `count` queries "transformInformation" of the text, each once the one before
//                  was answered
//   "print"        `count` prints of the text at once
//   "transparent"  `count` pass-through requests of the text at once; hidden when every one
//                  has answered whether it was sent
//   "lasting"      `count` values of the text kept ("setLastingMap"), one after the other
//   "channels"     every page channel into the log at once: `count` prints of the text, `count`
//                  queries of a name the program does not serve with the text, and `count`
//                  pictures from "https://127.0.0.1:<port>/" followed by the text (the `httpsPort`
//                  given, whose certificate the engine does not trust: each a certificate error
//                  with the whole address); hidden once the calls are answered
//   "pictures"     `count` pictures from "https://127.0.0.1:<port>/" followed by their number and
//                  the text (the `httpsPort` given, whose certificate the engine does not trust),
//                  six at a time, each asked for once the one before it ended; hidden once every
//                  one has ended (each a refused TLS handshake in the engine)
//   "answered"     `count` pass-through requests of the text at once (time-out 60 s); hidden
//                  once every one was posted, and when the answers have come it keeps
//                  "sent S, answered A, ok K" under the key "calls.answered" ("setLastingMap";
//                  ok: HTTP status 200)
// With `ownChannel` the page brings Qt's channel script itself ("own-qwebchannel.js" beside it),
// opens its own channel while it is parsed and sets "native" to its channel's object; it starts
// on "go" only while "native" is still its own.
inline std::string CallingPage(const std::string& kind, int count, int chars, bool ownChannel = false,
                               int httpsPort = 0)
{
    const std::string own =
        ownChannel ? "<script src=\"own-qwebchannel.js\"></script><script>\n"
                     "new QWebChannel(qt.webChannelTransport, function (ch) {\n"
                     "  window.ownNative = ch.objects.native;\n"
                     "  window.native = ch.objects.native;\n"
                     "});\n"
                     "</script>\n"
                   : "";
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>calls</title></head><body>" + own +
           "<script>\n"
           "(function () {\n"
           "  var own = " + (ownChannel ? "true" : "false") + ";\n"
           "  var kind = '" +
           kind + "', count = " + std::to_string(count) +
           ";\n"
           "  var text = 'a'.repeat(" +
           std::to_string(chars) +
           ");\n"
           "  function done() { window.native.query('closeWindow', '', function () {}); }\n"
           "  function run(n) {\n"
           "    var i = 0;\n"
           "    if (kind === 'query') {\n"
           "      var ask = function () {\n"
           "        if (i++ >= count) { done(); return; }\n"
           "        n.query('transformInformation', JSON.stringify({string: text}), ask);\n"
           "      };\n"
           "      ask();\n"
           "    } else if (kind === 'print') {\n"
           "      for (; i < count; ++i) n.print(text);\n"
           "      n.query('getAccount', '', done);\n"
           "    } else if (kind === 'transparent') {\n"
           "      var left = count;\n"
           "      for (; i < count; ++i)\n"
           "        n.transparentRequest('calls:' + i, 'https', 'device.config.get', text, true, 10,\n"
           "                             function () { if (--left === 0) done(); });\n"
           "    } else if (kind === 'answered') {\n"
           "      var posted = count, sent = 0, answered = 0, ok = 0;\n"
           "      var report = function () {\n"
           "        if (posted !== 0 || answered !== sent) return;\n"
           "        n.query('setLastingMap', JSON.stringify({key: 'calls.answered',\n"
           "                value: 'sent ' + sent + ', answered ' + answered + ', ok ' + ok}), function () {});\n"
           "      };\n"
           "      window.app = {$store: {dispatch: function (action, payload) {\n"
           "        if (action !== 'onMessageCallback') return;\n"
           "        ++answered;\n"
           "        if (JSON.parse(atob(payload)).httpCode === 200) ++ok;\n"
           "        report();\n"
           "      }}};\n"
           "      for (; i < count; ++i)\n"
           "        n.transparentRequest('calls:' + i, 'https', 'device.config.get', text, true, 60,\n"
           "                             function (wasSent) {\n"
           "                               if (wasSent) ++sent;\n"
           "                               if (--posted === 0) { done(); report(); }\n"
           "                             });\n"
           "    } else if (kind === 'channels') {\n"
           "      for (var p = 0; p < count; ++p) {\n"
           "        var img = new Image();\n"
           "        img.src = 'https://127.0.0.1:" + std::to_string(httpsPort) + "/' + p + '/' + text;\n"
           "        document.body.appendChild(img);\n"
           "      }\n"
           "      for (; i < count; ++i) { n.print(text); n.query('noSuchQuery' + i, text, function () {}); }\n"
           "      n.query('getAccount', '', done);\n"
           "    } else if (kind === 'pictures') {\n"
           "      var left = count, next = 0;\n"
           "      var one = function () {\n"
           "        if (next >= count) return;\n"
           "        var img = new Image();\n"
           "        img.onload = img.onerror = function () { if (--left === 0) done(); else one(); };\n"
           "        img.src = 'https://127.0.0.1:" + std::to_string(httpsPort) + "/' + (next++) + '/' + text;\n"
           "      };\n"
           "      for (var w = 0; w < 6; ++w) one();\n"
           "    } else if (kind === 'lasting') {\n"
           "      var keep = function () {\n"
           "        if (i >= count) { done(); return; }\n"
           "        n.query('setLastingMap', JSON.stringify({key: 'calls.' + i++, value: text}), keep);\n"
           "      };\n"
           "      keep();\n"
           "    }\n"
           "  }\n"
           "  var started = false;\n" +
           RunOnceOnGo("    if (own && window.native !== window.ownNative) return;\n") +
           ReadyEnd();
}

// Serves CallingPage on the device list's path. False when devcloud refused it.
inline bool ServeCallingPage(devcloudtest::DevCloudFixture& cloud, const std::string& kind, int count, int chars)
{
    return ServeOnDeviceList(cloud, CallingPage(kind, count, chars));
}

// Serves the "channels" CallingPage, its pictures from devcloud's HTTPS port. False when refused.
inline bool ServeChannelsPage(devcloudtest::DevCloudFixture& cloud, int count, int chars)
{
    return ServeOnDeviceList(cloud, CallingPage("channels", count, chars, false, cloud.HttpsPort()));
}

// Serves the "pictures" CallingPage: `count` pictures from devcloud's HTTPS port. False when refused.
inline bool ServeUntrustedPicturesPage(devcloudtest::DevCloudFixture& cloud, int count)
{
    return ServeOnDeviceList(cloud, CallingPage("pictures", count, 16, false, cloud.HttpsPort()));
}

// Serves CallingPage with its own channel, and `channelScript` (Qt's channel client script) beside it
// as the page's "own-qwebchannel.js". False when devcloud refused either.
inline bool ServeOwnChannelCallingPage(devcloudtest::DevCloudFixture& cloud, const std::string& channelScript,
                                       const std::string& kind, int count, int chars)
{
    std::string scriptPath = DeviceListPath();
    scriptPath = scriptPath.substr(0, scriptPath.rfind('/') + 1) + "own-qwebchannel.js";
    return cloud.SetContent(scriptPath, "application/javascript", channelScript) &&
           ServeOnDeviceList(cloud, CallingPage(kind, count, chars, true));
}

// The path of the frame ConsolePage shows, beside the device list's page.
inline std::string ConsoleFramePath()
{
    const std::string list = DeviceListPath();
    return list.substr(0, list.rfind('/') + 1) + "console-frame.html";
}

// A page that floods what the program logs for it. Once its "native" is there it tells the
// driver it is ready (as CallingPage does) and writes the ordinary lines "ordinary console line
// 1" to "... 3" (each with 200 characters "o") with console.error; it shows a frame of another
// origin (the other of "127.0.0.1" and "localhost", same port). On the device message "go" the
// page and the frame each write `count` console.error lines of `chars` characters, and the page
// calls an object the channel does not know, its name `chars` characters long, `count` times
// (each followed by a query, whose answer frees what waits in the channel's transport); once
// all that is done the page hides itself (the query "closeWindow").
inline std::string ConsolePage(int count, int chars)
{
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>console</title></head><body>\n"
           "<script>\n"
           "(function () {\n"
           "  var count = " + std::to_string(count) + ", chars = " + std::to_string(chars) + ";\n"
           "  var other = location.hostname === 'localhost' ? '127.0.0.1' : 'localhost';\n"
           "  var frame = document.createElement('iframe');\n"
           "  frame.src = location.protocol + '//' + other + ':' + location.port +\n"
           "              location.pathname.replace(/[^/]*$/, 'console-frame.html');\n"
           "  document.body.appendChild(frame);\n"
           "  var frameReady = false, frameDone = false, pageDone = false, started = false, go = false;\n"
           "  function done() {\n"
           "    if (frameDone && pageDone) window.native.query('closeWindow', '', function () {});\n"
           "  }\n"
           "  window.addEventListener('message', function (e) {\n"
           "    if (e.data === 'frame-ready') { frameReady = true; start(); }\n"
           "    if (e.data === 'frame-done') { frameDone = true; done(); }\n"
           "  });\n"
           "  function unknownCalls(n, i) {\n"
           "    if (i >= count) { pageDone = true; done(); return; }\n"
           "    var name = String(i % 10).repeat(chars);\n"
           "    qt.webChannelTransport.send(JSON.stringify({type: 6, object: name, method: 1, args: []}));\n"
           "    n.query('getAccount', '', function () { unknownCalls(n, i + 1); });\n"
           "  }\n"
           "  function start() {\n"
           "    if (!go || !frameReady || started) return;\n"
           "    started = true;\n"
           "    frame.contentWindow.postMessage('go', '*');\n"
           "    var text = 'e'.repeat(chars);\n"
           "    for (var i = 0; i < count; ++i) console.error(text);\n"
           "    unknownCalls(window.native, 0);\n"
           "  }\n"
           "  window.pushMessage = function (k, t) {\n"
           "    if (t !== 'go' || !window.native) return;\n"
           "    go = true;\n"
           "    start();\n"
           "  };\n" +
           ReadyEnd("    for (var j = 1; j <= 3; ++j) console.error('ordinary console line ' + j + ' ' + 'o'.repeat(200));\n");
}

// The frame of ConsolePage: on "go" from the page it writes `count` console.error lines of
// `chars` characters and says "frame-done".
inline std::string ConsoleFrame(int count, int chars)
{
    return "<!doctype html><html><head><meta charset=\"utf-8\"></head><body><script>\n"
           "window.addEventListener('message', function (e) {\n"
           "  if (e.data !== 'go') return;\n"
           "  var text = 'f'.repeat(" + std::to_string(chars) + ");\n"
           "  for (var i = 0; i < " + std::to_string(count) + "; ++i) console.error(text);\n"
           "  parent.postMessage('frame-done', '*');\n"
           "});\n"
           "parent.postMessage('frame-ready', '*');\n"
           "</script></body></html>\n";
}

// Serves ConsolePage on the device list's path and its frame beside it. False when devcloud
// refused either.
inline bool ServeConsolePage(devcloudtest::DevCloudFixture& cloud, int count, int chars)
{
    return cloud.SetContent(ConsoleFramePath(), "text/html; charset=utf-8", ConsoleFrame(count, chars)) &&
           ServeOnDeviceList(cloud, ConsolePage(count, chars));
}

// A page that stores in its IndexedDB (a database of its own for each count and size). Once its
// "native" is there it tells the driver it is ready (as CallingPage does); on the device message
// "go" it stores `count` records of `bytes` bytes each (a Blob), one after the other, then counts the records it reads back, keeps
// "stored N" under the key "calls.stored" ("setLastingMap") and hides itself.
inline std::string StoringPage(int count, int bytes)
{
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>storing</title></head><body><script>\n"
           "(function () {\n"
           "  var count = " + std::to_string(count) + ", bytes = " + std::to_string(bytes) + ";\n"
           "  var started = false;\n"
           "  function finish(n, db) {\n"
           "    var all = db.transaction('blobs').objectStore('blobs').count();\n"
           "    all.onsuccess = function () {\n"
           "      n.query('setLastingMap', JSON.stringify({key: 'calls.stored', value: 'stored ' + all.result}),\n"
           "              function () { n.query('closeWindow', '', function () {}); });\n"
           "    };\n"
           "  }\n"
           "  function store(n, db, i) {\n"
           "    if (i >= count) { finish(n, db); return; }\n"
           "    var blob = new Blob([new Uint8Array(bytes).fill(i % 251)]);\n"
           "    var tx = db.transaction('blobs', 'readwrite');\n"
           "    tx.objectStore('blobs').put(blob, i);\n"
           "    tx.oncomplete = function () { store(n, db, i + 1); };\n"
           "  }\n"
           "  function run(n) {\n"
           "    var open = indexedDB.open('storing-' + count + '-' + bytes, 1);\n"
           "    open.onupgradeneeded = function () { open.result.createObjectStore('blobs'); };\n"
           "    open.onsuccess = function () { store(n, open.result, 0); };\n"
           "  }\n" +
           RunOnceOnGo() +
           ReadyEnd();
}

// Serves StoringPage on the device list's path. False when devcloud refused it.
inline bool ServeStoringPage(devcloudtest::DevCloudFixture& cloud, int count, int bytes)
{
    return ServeOnDeviceList(cloud, StoringPage(count, bytes));
}

// A page that makes empty files without end through the engine's file system API (its
// temporary file system): ready as StoringPage is; on "go", eight chains each make one empty
// file after the other, for ever (a file it could not make is passed over).
inline std::string EmptyFilesPage()
{
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>empty files</title></head><body><script>\n"
           "(function () {\n"
           "  var started = false;\n"
           "  function chain(root, k, i) {\n"
           "    var next = function () { chain(root, k, i + 1); };\n"
           "    root.getFile('c' + k + '-' + i, {create: true}, next, next);\n"
           "  }\n"
           "  window.pushMessage = function (k, t) {\n"
           "    if (t !== 'go' || started) return;\n"
           "    started = true;\n"
           "    window.webkitRequestFileSystem(window.TEMPORARY, 1024 * 1024, function (fs) {\n"
           "      for (var c = 0; c < 8; ++c) chain(fs.root, c, 0);\n"
           "    }, function () {});\n"
           "  };\n" +
           ReadyEnd();
}

// Serves EmptyFilesPage on the device list's path. False when devcloud refused it.
inline bool ServeEmptyFilesPage(devcloudtest::DevCloudFixture& cloud)
{
    return ServeOnDeviceList(cloud, EmptyFilesPage());
}

// What OrdinaryStoragePage keeps under "calls.stored" once it has stored all.
inline const char* OrdinaryStorageDone()
{
    return "stored local 500, records 3000, blobs 50, cached 100, files 100";
}

// A page that stores many small entries as an ordinary site does: ready as StoringPage is; on
// "go" it keeps 500 localStorage keys, 3,000 small IndexedDB records, 50 small blobs, 100 Cache
// Storage responses and 100 files of its file system, reads back how many of each there are and
// keeps that under "calls.stored" (OrdinaryStorageDone when all are there). It stays open.
inline std::string OrdinaryStoragePage()
{
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>ordinary storage</title></head><body><script>\n"
           "(function () {\n"
           "  var started = false;\n"
           "  var text = 'o'.repeat(200);\n"
           "  function local() {\n"
           "    for (var i = 0; i < 500; ++i) localStorage.setItem('key' + i, text);\n"
           "    var n = 0;\n"
           "    for (var j = 0; j < localStorage.length; ++j) if (localStorage.key(j).indexOf('key') === 0) ++n;\n"
           "    return Promise.resolve(n);\n"
           "  }\n"
           "  function request(r) {\n"
           "    return new Promise(function (ok, fail) { r.onsuccess = function () { ok(r.result); };\n"
           "                                              r.onerror = fail; });\n"
           "  }\n"
           "  function done(tx) {\n"
           "    return new Promise(function (ok, fail) { tx.oncomplete = ok; tx.onerror = fail; });\n"
           "  }\n"
           "  function database() {\n"
           "    var open = indexedDB.open('ordinary', 1);\n"
           "    open.onupgradeneeded = function () {\n"
           "      open.result.createObjectStore('records');\n"
           "      open.result.createObjectStore('blobs');\n"
           "    };\n"
           "    return request(open).then(function (db) {\n"
           "      var tx = db.transaction(['records', 'blobs'], 'readwrite');\n"
           "      for (var i = 0; i < 3000; ++i) tx.objectStore('records').put({id: i, name: 'n' + i, text: text}, i);\n"
           "      for (var b = 0; b < 50; ++b)\n"
           "        tx.objectStore('blobs').put(new Blob([new Uint8Array(2048).fill(b)]), b);\n"
           "      return done(tx).then(function () {\n"
           "        var read = db.transaction(['records', 'blobs']);\n"
           "        return Promise.all([request(read.objectStore('records').count()),\n"
           "                            request(read.objectStore('blobs').count())]);\n"
           "      });\n"
           "    });\n"
           "  }\n"
           "  function cached() {\n"
           "    return caches.open('ordinary').then(function (cache) {\n"
           "      var puts = [];\n"
           "      for (var i = 0; i < 100; ++i)\n"
           "        puts.push(cache.put(new Request('/ordinary/' + i), new Response(text.repeat(5))));\n"
           "      return Promise.all(puts).then(function () { return cache.keys(); });\n"
           "    }).then(function (keys) { return keys.length; });\n"
           "  }\n"
           "  function files() {\n"
           "    return new Promise(function (ok, fail) {\n"
           "      window.webkitRequestFileSystem(window.TEMPORARY, 1024 * 1024, function (fs) {\n"
           "        var made = 0, left = 100;\n"
           "        for (var i = 0; i < 100; ++i)\n"
           "          fs.root.getFile('file' + i, {create: true}, function () { ++made; if (--left === 0) ok(made); },\n"
           "                          function () { if (--left === 0) ok(made); });\n"
           "      }, fail);\n"
           "    });\n"
           "  }\n"
           "  function run(n) {\n"
           "    Promise.all([local(), database(), cached(), files()]).then(function (r) {\n"
           "      return 'stored local ' + r[0] + ', records ' + r[1][0] + ', blobs ' + r[1][1] + ', cached ' + r[2] +\n"
           "             ', files ' + r[3];\n"
           "    }, function (e) { return 'failed ' + e; }).then(function (text) {\n"
           "      n.query('setLastingMap', JSON.stringify({key: 'calls.stored', value: text}), function () {});\n"
           "    });\n"
           "  }\n" +
           RunOnceOnGo() +
           ReadyEnd();
}

// Serves OrdinaryStoragePage on the device list's path. False when devcloud refused it.
inline bool ServeOrdinaryStoragePage(devcloudtest::DevCloudFixture& cloud)
{
    return ServeOnDeviceList(cloud, OrdinaryStoragePage());
}

// Pushes `count` device messages of the demo device's first channel to the account, "online"
// and "offline" in turn, `perDelivery` to a delivery, each with a body of `bodyChars`
// characters; the number of messages devcloud published.
inline int PushDeviceStatuses(devcloudtest::DevCloudFixture& cloud, const std::string& account, int count,
                              int perDelivery, int bodyChars)
{
    int published = 0;
    for (int first = 0; first < count; first += perDelivery) {
        vtl::Json::Value message(vtl::Json::arrayValue);
        const int last = std::min(count, first + perDelivery);
        for (int i = first; i < last; ++i) {
            vtl::Json::Value alert(vtl::Json::objectValue);
            alert["msgId"] = 880000 + i;
            alert["msgType"] = i % 2 == 0 ? "online" : "offline";
            alert["msgTime"] = 0;
            alert["msgTitle"] = "";
            alert["msgBody"] = std::string(static_cast<size_t>(bodyChars), 'b');
            alert["msgDeviceId"] = "DEMO00000001";
            alert["msgChannelId"] = 1;
            vtl::Json::Value content(vtl::Json::objectValue);
            content["alert"] = alert;
            vtl::Json::Value entry(vtl::Json::objectValue);
            entry["content"] = content;
            message.append(entry);
        }
        vtl::Json::Value body(vtl::Json::objectValue);
        body["account"] = account;
        body["message"] = vtl::JsonText::WriteCompact(message);
        if (cloud.Control("POST", "/_control/push", vtl::JsonText::WriteCompact(body)) == 200)
            published += last - first;
    }
    return published;
}

}  // namespace hostile
