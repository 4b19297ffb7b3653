// The workbench applications as devcloud serves them: each page shows the signed-in account.
window.devcloudPage.whenNative(function (native) {
  native.query('getAccount', '', function (account) { window.devcloudPage.show('account', account); });
});
