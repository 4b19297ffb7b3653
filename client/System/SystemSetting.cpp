/*
 * Runs a modal dialog that shows the version, opens web pages through the desktop and offers the
 * update dialog. Button clicks go straight to their slots. Answers from the user manager take a
 * longer way: OnLogicEvent, called on this object as an observer, emits a signal whose queued
 * connection runs the matching OnDeal slot later from the event loop. What the update button does
 * depends on m_updateDlgSource, a function asked for the dialog each time it is needed.
 */
#include "System/SystemSetting.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>

#include "Common/AppClock.h"
#include "Common/DesktopServices.h"
#include "Common/TranslucentWindow.h"
#include "Common/ModalPrompts.h"
#include "Common/Notify/MessageInfo.h"
#include "Common/QCommon.h"
#include "MainFrame/AppWindowFactory.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "System/FeedbackDlg.h"
#include "System/IniConfig.h"
#include "System/QSystem.h"
#include "System/VersionUpdateDlg.h"
#include "UserManager/IUserManager.h"
#include "UserManagerEvents.h"
#include "desktop/UrlOpener.h"
#include "ui_SystemSetting.h"

namespace {

const char* const kDefaultWebsite = "https://www.veskpro.invalid/";
const char* const kDefaultWebsiteEn = "https://global.veskpro.invalid/";

// Asks the main window afresh on each call, as the dialog can be deleted in between; nullptr
// without a main window or a dialog.
VersionUpdateDlg* MainWindowUpdateDlg()
{
    const IMainWindow* mainWindow = theClientApp.m_pMainFrame;
    return mainWindow ? mainWindow->GetVersionUpdateDlg() : nullptr;
}

// StrictMode leaves a malformed address an invalid QUrl, where Qt's default mode would try to
// correct it.
void OpenWebAddress(const QString& address)
{
    // The desktop's answer is not reported: without a browser nothing happens.
    DesktopServices::UrlOpener().OpenWebAddress(QUrl(address, QUrl::StrictMode));
}

}  // namespace

SystemSetting::SystemSetting(QWidget* parent)
    : QDlgSkin(parent), ui(new Ui::SystemSetting), m_updateDlgSource(MainWindowUpdateDlg)
{
    ui->setupUi(this);
    if (theClientApp.m_pUserManager)
        theClientApp.m_pUserManager->AddObserver(this);
    Init();
}

SystemSetting::~SystemSetting()
{
    // Removed first, so that the manager keeps no pointer to a dialog that is going away. This
    // needs theClientApp to hold the same manager the constructor registered with.
    if (theClientApp.m_pUserManager)
        theClientApp.m_pUserManager->RemoveObserver(this);
    delete ui;
}

void SystemSetting::Init()
{
    SetMoveTarget(this, true);
    setModal(true);
    // Changing the flags hides a window already shown, so this is done before the first show.
    setWindowFlags(windowFlags() | Qt::Dialog);
    SetDrawBorder(false);
    // Translucent where the desktop composites it (else opaque, without black bands).
    TranslucentWindow::Apply(this);

    TranslucentWindow::GiveShadow(ui->wgtCompany, 14);

    ui->btnClose->setText(QString(QChar(0xE696)));
    // The path is relative to the working directory. A missing image leaves the label empty.
    ui->labLogo->setPixmap(QPixmap(QStringLiteral("./Skin/theme1/main/Tarvolin.ico"))
                               .scaled(100, 100, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    ui->btnUpdate->setText(tr("Update version"));
    ui->labVersionInfo->setText(tr("Version Info") + QStringLiteral("      ") + QSystem::Instance()->m_strVersion);
    ui->labVersion->hide();

    connect(ui->btnClose, &QPushButton::clicked, this, &SystemSetting::OnBtnClose);
    connect(ui->btnUpdate, &QPushButton::clicked, this, &SystemSetting::OnBtnUpdate);
    connect(ui->btnTarvolinWebsite, &QPushButton::clicked, this, &SystemSetting::OnBtnTarvolinWebsite);
    connect(ui->btnServiceArgeement, &QPushButton::clicked, this, &SystemSetting::OnBtnServiceLicense);
    connect(ui->btnPrivacyAgreement, &QPushButton::clicked, this, &SystemSetting::OnBtnPrivateLicense);

    // Queued, so OnLogicEvent returns without waiting for the slots, and these run in this
    // dialog's thread, where widgets may be touched, even if the event came from another one.
    connect(this, &SystemSetting::SignalGetEncryptPermisson, this, &SystemSetting::OnDealGetEncryptPermisson,
            Qt::QueuedConnection);
    connect(this, &SystemSetting::SignalSetEncryptPermisson, this, &SystemSetting::OnDealSetEncryptPermisson,
            Qt::QueuedConnection);
    connect(this, &SystemSetting::SignalSubmitFeedback, this, &SystemSetting::OnDealSubmitFeedback,
            Qt::QueuedConnection);
}

// Key and default are chosen together: bNative true reads Website/Website with kDefaultWebsite as
// the fallback, false reads Website/Website_en with kDefaultWebsiteEn. Without a settings object
// the default is returned directly.
QString SystemSetting::WebsiteAddress(bool bNative)
{
    const QString key = bNative ? QStringLiteral("Website") : QStringLiteral("Website_en");
    const QString fallback = QString::fromLatin1(bNative ? kDefaultWebsite : kDefaultWebsiteEn);
    IniConfig* ini = QSystem::Instance()->m_pSettingsIni;
    return ini ? ini->GetString(QStringLiteral("Website"), key, fallback) : fallback;
}

// An empty source is allowed: showEvent then hides the update button and OnBtnUpdate does nothing.
// A new source affects the button's visibility only at the next showing.
void SystemSetting::SetUpdateDlgSource(std::function<VersionUpdateDlg*()> source)
{
    m_updateDlgSource = std::move(source);
}

// Copies plain values out of the event, so the queued slots never need pEvent itself. The casts
// are unchecked and rest on iType matching the event's real class. Other types are ignored.
int SystemSetting::OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (!pEvent)
        return 0;
    switch (pEvent->iType) {
    case ZRLogic::UserManagerSuggestEvent::kTypeId:
        Q_EMIT SignalSubmitFeedback(pEvent->iResult);
        break;
    case ZRLogic::UserManagerGetEncryptPermissionEvent::kTypeId:
        Q_EMIT SignalGetEncryptPermisson(
            pEvent->iResult, static_cast<ZRLogic::UserManagerGetEncryptPermissionEvent*>(pEvent)->bPermission);
        break;
    case ZRLogic::UserManagerSetEncryptPermissionEvent::kTypeId:
        Q_EMIT SignalSetEncryptPermisson(
            pEvent->iResult, static_cast<ZRLogic::UserManagerSetEncryptPermissionEvent*>(pEvent)->bPermission);
        break;
    default:
        break;
    }
    return 0;
}

int SystemSetting::OnNotifyEvent(ZRLogic::ZRLogicEvent*)
{
    return 0;
}

// Decides the button's visibility anew at each showing. The order of the conditions matters:
// calling an empty std::function throws, so the source is tested before it is called.
void SystemSetting::showEvent(QShowEvent* event)
{
    // Only while there is a dialog to show: the main window deletes its own when its check
    // offers nothing, while the flag may come from the sign-in's check.
    ui->btnUpdate->setVisible(VersionUpdateDlg::HasNewVersion() && m_updateDlgSource && m_updateDlgSource());
    QDialog::showEvent(event);
}

void SystemSetting::paintEvent(QPaintEvent* event)
{
    QDlgSkin::paintEvent(event);
}

// With TestVersion set, each right-button release passes the current time to m_rightClicks, and
// one for which Release returns true opens the test dialog. The event goes on to the base class
// either way.
void SystemSetting::mouseReleaseEvent(QMouseEvent* event)
{
    if (QSystem::Instance()->TestVersion && event->type() == QEvent::MouseButtonRelease &&
        event->button() == Qt::RightButton) {
        if (m_rightClicks.Release(AppClock::Instance().Now().time()))
            OpenTestVersionConfigs();
    }
    QDlgSkin::mouseReleaseEvent(event);
}

void SystemSetting::OpenTestVersionConfigs()
{
    // Made on first use and kept in theClientApp, so later openings show the same dialog while
    // that pointer stays set.
    if (!theClientApp.m_pTestVersionConfigs)
        theClientApp.m_pTestVersionConfigs = AppWindowFactory::Current().CreateTestVersionConfigs();
    // qobject_cast gives nullptr for a dialog that is no QDlgSkin as well as for a null pointer,
    // hence the second test before the plain Exec.
    if (auto* dialog = qobject_cast<QDlgSkin*>(theClientApp.m_pTestVersionConfigs))
        dialog->ExecOnScreen(-1);
    else if (theClientApp.m_pTestVersionConfigs)
        ModalPrompts::Exec(theClientApp.m_pTestVersionConfigs);
}

void SystemSetting::OnBtnClose()
{
    close();
}

void SystemSetting::OnOpenLocation() {}

void SystemSetting::OnChangePath() {}

void SystemSetting::OnBtnUpdate()
{
    // Asked again at the click: the dialog seen by showEvent may have been deleted since, and then
    // nothing opens.
    if (VersionUpdateDlg* dialog = m_updateDlgSource ? m_updateDlgSource() : nullptr)
        dialog->show();
}

void SystemSetting::OnBtnVersionIntroduce()
{
    // A separate dialog, not the one from m_updateDlgSource, and destroyed when this method
    // returns.
    VersionUpdateDlg dialog(this);
    dialog.HideDetail();
    ModalPrompts::Exec(&dialog);
}

// Sends the text only when the dialog ends with 1, the value of QDialog::Accepted. The outcome is
// not known here: it comes back as a UserManagerSuggestEvent and ends in OnDealSubmitFeedback.
void SystemSetting::OnBtnFeedback()
{
    FeedbackDlg dialog(this);
    if (dialog.ExecOnScreen(-1) != 1 || !theClientApp.m_pUserManager)
        return;
    // The named arrays keep the UTF-8 bytes alive while Suggest reads them through raw pointers.
    const QByteArray content = dialog.GetFeedback().toUtf8();
    const QByteArray contact = dialog.GetEmail().toUtf8();
    theClientApp.m_pUserManager->Suggest(content.constData(), contact.constData());
}

void SystemSetting::OnBtnTarvolinWebsite()
{
    OpenWebAddress(WebsiteAddress(QSystem::Instance()->Native));
}

void SystemSetting::OnBtnServiceLicense()
{
    OpenWebAddress(QCommon::GetWebPageUrl(1));
}

void SystemSetting::OnBtnPrivateLicense()
{
    OpenWebAddress(QCommon::GetWebPageUrl(2));
}

void SystemSetting::OnMessagePromptStateChanged(int) {}

void SystemSetting::OnToneChanged() {}

void SystemSetting::OnCloudDecodeStateChanged(int) {}

void SystemSetting::OnDealGetEncryptPermisson(int, bool) {}

void SystemSetting::OnDealSetEncryptPermisson(int, bool) {}

// A result of 0 means success. The toast is filled before the way of telling is chosen, as the
// desktop notice reuses its text.
void SystemSetting::OnDealSubmitFeedback(int iResult)
{
    ToastParam_t toast;
    toast.parent = this;
    toast.success = iResult == 0;
    toast.text = iResult == 0 ? tr("Submit successfully, thanks for your feedback")
                              : tr("Fail to submit, please try later");
    if (ModalPrompts::PageShown(this)) {
        ModalPrompts::ShowToast(toast);
        return;
    }
    // The settings closed (or the window minimised) before the answer: a success is dropped, a
    // feedback not sent is told as a desktop notification, on any page.
    if (iResult == 0)
        return;
    // Only a failure gets this far, so toast.text holds the failure message.
    MessageInfo_t notice;
    notice.iMsgKind = 0;
    notice.strText = toast.text;
    theClientApp.AddNotifyMessage(notice, -1);
}

void SystemSetting::OnEnableUpdateButton(bool, bool, bool) {}
