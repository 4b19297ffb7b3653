// What devcloud's pages share: waiting for the client's channel object, the store that
// receives the client's answers, and small helpers. Plain JavaScript, no libraries.
//
// The client injects Qt's channel script and sets the global `native` once the channel is up;
// a page outside the client (a plain browser) never gets one and says so.
(function () {
  'use strict';

  // Every call the client made into the page, in order: {action, payload, data} for the
  // store's dispatch (data: the decoded Base64 JSON payload), {action: "pushMessage", kind, text}.
  window.received = [];

  function decodeBase64Utf8(text) {
    var binary = atob(text);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return new TextDecoder('utf-8').decode(bytes);
  }

  var listeners = [];
  window.app = {
    $store: {
      state: {},
      dispatch: function (action, payload) {
        var entry = { action: action, payload: payload, data: null };
        if (payload) {
          try {
            entry.data = JSON.parse(decodeBase64Utf8(payload));
          } catch (e) {
            entry.error = String(e);
          }
        }
        window.received.push(entry);
        listeners.forEach(function (listener) { listener(entry); });
      }
    }
  };

  window.devcloudPage = {
    // Calls back with the channel object once the client has set it (polls, 20 ms).
    whenNative: function (callback, waitedMs) {
      waitedMs = waitedMs || 0;
      if (window.native && typeof window.native.query === 'function') {
        callback(window.native);
        return;
      }
      if (waitedMs > 10000) {
        window.devcloudPage.show('status', 'no client channel');
        return;
      }
      setTimeout(function () { window.devcloudPage.whenNative(callback, waitedMs + 20); }, 20);
    },
    onDispatch: function (listener) { listeners.push(listener); },
    show: function (id, text) {
      var element = document.getElementById(id);
      if (element) element.textContent = text;
    },
    // The query's answer parsed as JSON; null when it is not JSON.
    parse: function (text) {
      try {
        return JSON.parse(text);
      } catch (e) {
        return null;
      }
    }
  };
})();
