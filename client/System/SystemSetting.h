#pragma once
// The about and settings dialog: the logo, the client version, an update button while a newer
// client is offered, and links to the website, the service agreement and the privacy
// agreement. The main window makes the one instance hidden at start-up and runs it modally from
// the account menu's "System Config". Slots open the feedback dialog and a bare view of the
// version-update dialog; in test builds six right-button releases within two seconds open the
// test configuration. It takes the user manager's feedback and cloud-decode answers as observer
// callbacks. The website addresses are settings (Settings.ini [Website] "Website" and
// "Website_en"); every address opens through the desktop's URL opener (http and https only).
//
// GUI thread, except OnLogicEvent and OnNotifyEvent (bus thread), which only emit queued signals.
#include <functional>

#include "Common/QDlgSkin.h"
#include "Common/RightClickSeries.h"
#include "IZRLogicObserver.h"

namespace Ui {
class SystemSetting;
}
class VersionUpdateDlg;

class SystemSetting : public QDlgSkin, public ZRLogic::IZRLogicObserver {
    Q_OBJECT
public:
    explicit SystemSetting(QWidget* parent);
    ~SystemSetting() override;

    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override;

    // The maker's website of the edition (domestic when `bNative`), from Settings.ini.
    static QString WebsiteAddress(bool bNative);

    // Where the update button finds the version-update dialog it shows: by default the main
    // window's (null once the main window deleted it). Tests name another.
    void SetUpdateDlgSource(std::function<VersionUpdateDlg*()> source);

Q_SIGNALS:
    void SignalGetEncryptPermisson(int iResult, bool bOn);
    void SignalSetEncryptPermisson(int iResult, bool bOn);
    void SignalSubmitFeedback(int iResult);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private Q_SLOTS:
    void OnBtnClose();
    void OnOpenLocation();
    void OnChangePath();
    void OnBtnUpdate();
    void OnBtnVersionIntroduce();
    void OnBtnFeedback();
    void OnBtnTarvolinWebsite();
    void OnBtnServiceLicense();
    void OnBtnPrivateLicense();
    void OnMessagePromptStateChanged(int iCheck);
    void OnToneChanged();
    void OnCloudDecodeStateChanged(int iCheck);
    void OnDealGetEncryptPermisson(int iResult, bool bOn);
    void OnDealSetEncryptPermisson(int iResult, bool bOn);
    void OnDealSubmitFeedback(int iResult);
    void OnEnableUpdateButton(bool bEnable, bool bNewVersion, bool bForceUpdate);

private:
    void Init();
    void OpenTestVersionConfigs();

    Ui::SystemSetting* ui;
    RightClickSeries m_rightClicks;
    std::function<VersionUpdateDlg*()> m_updateDlgSource;
};
