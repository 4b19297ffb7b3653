// The device-list page of the video-monitor application as devcloud serves it: shows the
// current organisation ("GetCurCorpInfo") and the account ("getAccount"), asks the cloud for
// the first device's configuration through the client ("device.config.get") and shows it as
// labelled fields, and shows the device messages the client pushes (pushMessage), keeping the
// last one. It speaks the client's language (the "LanguageCode" of "GetClientInfo"): Chinese for
// zh_CN, else English.
//
// Every text from the cloud or the client reaches the page through textContent only, never as
// markup.
(function () {
  'use strict';
  var page = window.devcloudPage;
  // The request's own data, echoed with the answer so the page can tell it apart.
  var kConfigRequest = 'video-monitor:device.config.get:1';
  // The business code of a successful cloud answer.
  var kCodeOk = 10000;
  // Longest text shown for one value; more is cut.
  var kMaxValueChars = 256;

  var kTexts = {
    en: {
      title: 'Device configuration', signedIn: 'Signed in as', noCorp: 'No organisation',
      loading: 'Loading the device configuration…',
      failed: 'The device configuration could not be loaded. Please try again later.',
      lastMessage: 'Latest device message', yes: 'On', no: 'Off',
      kinds: { online: 'Device online', offline: 'Device offline' },
      fields: {
        deviceName: 'Name', model: 'Model', serial: 'Serial number', channels: 'Channels',
        firmware: 'Firmware', network: 'Network', ip: 'IP address', mask: 'Subnet mask',
        gateway: 'Gateway', dhcp: 'DHCP', brightness: 'Brightness', contrast: 'Contrast',
        osd: 'On-screen text'
      }
    },
    zh_CN: {
      title: '设备配置', signedIn: '当前账号', noCorp: '无组织',
      loading: '正在读取设备配置…',
      failed: '无法读取设备配置，请稍后重试。',
      lastMessage: '最新设备消息', yes: '开启', no: '关闭',
      kinds: { online: '设备上线', offline: '设备离线' },
      fields: {
        deviceName: '名称', model: '型号', serial: '序列号', channels: '通道数',
        firmware: '固件版本', network: '网络', ip: 'IP 地址', mask: '子网掩码',
        gateway: '网关', dhcp: 'DHCP', brightness: '亮度', contrast: '对比度',
        osd: '画面字幕'
      }
    }
  };

  // The order of the known fields (the answer's own order does not survive the client); other
  // fields follow in the order they come.
  var kFieldOrder = ['model', 'serial', 'channels', 'firmware', 'network', 'ip', 'mask', 'gateway', 'dhcp',
                     'osd', 'brightness', 'contrast'];

  function orderedKeys(object) {
    var keys = Object.keys(object);
    function rank(key) {
      var at = kFieldOrder.indexOf(key);
      return at < 0 ? kFieldOrder.length + keys.indexOf(key) : at;
    }
    return keys.slice().sort(function (a, b) { return rank(a) - rank(b); });
  }

  // What the page shows; render() draws all of it in the current language.
  var state = { texts: null, corp: null, corpKnown: false, config: null, failed: false, push: null };

  function cut(text) {
    text = String(text);
    return text.length > kMaxValueChars ? text.slice(0, kMaxValueChars) + '…' : text;
  }

  function valueText(value) {
    if (value === true) return state.texts.yes;
    if (value === false) return state.texts.no;
    if (value === null || value === undefined) return '';
    return cut(value);
  }

  // The labelled fields of one object into `list` (a <dl>); an object inside gets a list of
  // its own (one level deep; deeper ones are left out).
  function fillFields(list, object, depth) {
    orderedKeys(object).forEach(function (key) {
      var value = object[key];
      if (key === 'deviceName' && depth === 0) return;  // the card's heading
      if (Array.isArray(value) || (value !== null && typeof value === 'object' && depth > 0)) return;
      var term = document.createElement('dt');
      term.textContent = state.texts.fields[key] || cut(key);
      term.dataset.field = key;
      var detail = document.createElement('dd');
      detail.dataset.field = key;
      if (value !== null && typeof value === 'object') {
        var inner = document.createElement('dl');
        fillFields(inner, value, depth + 1);
        detail.appendChild(inner);
      } else {
        detail.textContent = valueText(value);
      }
      list.appendChild(term);
      list.appendChild(detail);
    });
  }

  function messageText(text) {
    var alert = page.parse(text);
    if (!alert || typeof alert !== 'object' || Array.isArray(alert)) return cut(text);
    var parts = [];
    if (alert.msgType) parts.push(state.texts.kinds[alert.msgType] || cut(alert.msgType));
    if (alert.msgDeviceId) parts.push(cut(alert.msgDeviceId));
    if (typeof alert.msgTime === 'number' && alert.msgTime > 0) parts.push(new Date(alert.msgTime * 1000).toLocaleString());
    if (alert.msgTitle) parts.push(cut(alert.msgTitle));
    return parts.join(' · ');
  }

  function render() {
    var t = state.texts;
    if (!t) return;
    document.documentElement.lang = t === kTexts.zh_CN ? 'zh-CN' : 'en';
    document.title = t.title;
    if (state.corpKnown) page.show('corp', state.corp && state.corp.corpName ? cut(state.corp.corpName) : t.noCorp);
    page.show('account-label', t.signedIn);
    page.show('title', t.title);
    var config = state.config;
    page.show('device-name', config && config.deviceName ? cut(config.deviceName) : '');
    var message = document.getElementById('config-message');
    message.textContent = state.failed ? t.failed : (config ? '' : t.loading);
    message.className = state.failed ? 'message failure' : 'message';
    var list = document.getElementById('fields');
    list.textContent = '';
    if (config && !state.failed) fillFields(list, config, 0);
    document.getElementById('push-section').hidden = state.push === null;
    page.show('push-title', t.lastMessage);
    if (state.push !== null) page.show('push', messageText(state.push));
    document.getElementById('page').hidden = false;
  }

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
    state.push = String(text);
    render();
    remember(kind, text);
  };

  page.onDispatch(function (entry) {
    if (entry.action !== 'onMessageCallback' || !entry.data) return;
    if (entry.data.definedData !== kConfigRequest) return;
    var answer = entry.data;
    var response = answer.response;
    var good = answer.httpCode === 200 && (answer.code === kCodeOk || answer.code === 0) &&
        response !== null && typeof response === 'object' && !Array.isArray(response);
    state.config = good ? response : null;
    state.failed = !good;
    window.app.$store.state.config = answer;
    render();
  });

  function start(native) {
    channel = native;
    var pushed = window.received.filter(function (e) { return e.action === 'pushMessage'; });
    if (pushed.length) remember(pushed[pushed.length - 1].kind, pushed[pushed.length - 1].text);
    // Answers come in the order asked: the language first.
    native.query('GetClientInfo', '', function (text) {
      var info = page.parse(text);
      var code = info && typeof info.LanguageCode === 'string' ? info.LanguageCode : '';
      state.texts = code === 'zh_CN' ? kTexts.zh_CN : kTexts.en;
      render();
    });
    native.query('GetCurCorpInfo', '', function (text) {
      var corp = page.parse(text);
      state.corp = corp;
      state.corpKnown = true;
      window.app.$store.state.corp = corp;
      render();
    });
    native.query('getAccount', '', function (account) {
      page.show('account', account);
      window.app.$store.state.account = account;
    });
    var request = JSON.stringify({ deviceId: 'DEMO00000001', channelNo: 1 });
    native.transparentRequest(kConfigRequest, 'https', 'device.config.get', request, true, 10, function (sent) {
      if (sent) return;
      state.failed = true;
      render();
    });
  }

  page.whenNative(start);
})();
