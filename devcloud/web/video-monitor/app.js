// The device-list page of the video-monitor application as devcloud serves it: shows the
// current organisation ("GetCurCorpInfo") and the account ("getAccount"), asks the cloud for
// the first device's configuration through the client ("device.config.get") and renders the
// answer, and shows the device messages the client pushes (pushMessage), keeping the last one.
(function () {
  'use strict';
  var page = window.devcloudPage;
  // The request's own data, echoed with the answer so the page can tell it apart.
  var kConfigRequest = 'video-monitor:device.config.get:1';

  // The last device message is kept in the client's store for the page ("setLastingMap"), so
  // that it is still there when the page comes back (and a test can see that it came).
  var kLastPushKey = 'video-monitor.lastPush';
  var channel = null;
  function remember(kind, text) {
    if (!channel) return;
    channel.query('setLastingMap', JSON.stringify({ key: kLastPushKey, value: kind + ': ' + text }), function () {});
  }

  window.pushMessage = function (kind, text) {
    window.received.push({ action: 'pushMessage', kind: kind, text: text });
    page.show('push', kind + ': ' + text);
    remember(kind, text);
  };

  page.onDispatch(function (entry) {
    if (entry.action === 'notifyWindowClosed') {
      page.show('status', 'window closed');
      return;
    }
    if (entry.action !== 'onMessageCallback' || !entry.data) return;
    if (entry.data.definedData !== kConfigRequest) return;
    var answer = entry.data;
    page.show('http', String(answer.httpCode));
    page.show('code', String(answer.code));
    var response = answer.response;
    page.show('config', typeof response === 'object' ? JSON.stringify(response) : String(response));
    window.app.$store.state.config = answer;
  });

  function start(native) {
    channel = native;
    var pushed = window.received.filter(function (e) { return e.action === 'pushMessage'; });
    if (pushed.length) remember(pushed[pushed.length - 1].kind, pushed[pushed.length - 1].text);
    page.show('route', location.hash.replace(/^#\/?/, '') || 'device-list');
    native.query('GetCurCorpInfo', '', function (text) {
      var corp = page.parse(text);
      page.show('corp', corp && corp.corpName ? corp.corpName : '(no organisation)');
      window.app.$store.state.corp = corp;
    });
    native.query('getAccount', '', function (account) {
      page.show('account', account);
      window.app.$store.state.account = account;
    });
    var request = JSON.stringify({ deviceId: 'DEMO00000001', channelNo: 1 });
    native.transparentRequest(kConfigRequest, 'https', 'device.config.get', request, true, 10, function (sent) {
      page.show('status', sent ? 'configuration requested' : 'request not sent');
    });
  }

  page.whenNative(start);
})();
