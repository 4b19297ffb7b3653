#pragma once
// The sign-in dialog. The application object runs it modally at start-up; it ends accepted only
// once the account has signed in and the cloud returned at least one organisation, which it has
// stored in the application object with the session's strings. Three pages: the account form
// (with an image-code row the cloud may demand), "signing in" with the progress avatar, and the
// prompt for an account without organisations. It remembers the login in SystemConfig.ini
// (LoginIdentity), offers a tray icon while it is up, opens the sign-up, password-reset and
// enterprise pages in the browser, checks the version silently at start and, on a test build,
// opens the test configuration after six right-button releases within two seconds.
//
// GUI thread, except OnLogicEvent and OnNotifyEvent (bus thread): OnLogicEvent only takes its own
// sequence numbers out of the pending list under m_mutex, copies the answer into Qt values and
// emits a signal that continues queued on the GUI thread.
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QSystemTrayIcon>
#include <QTime>
#include <vector>

#include "Common/QDlgSkin.h"
#include "IZRLogicObserver.h"
#include "ZRLogicRecords.h"
#include "desktop/TrayMenuEntry.h"

class LoginingIconLabel;
class QCheckBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QStringListModel;
class VersionUpdateDlg;
namespace desktop {
class SystemTray;
}

Q_DECLARE_METATYPE(std::vector<ZRLogic::CorpInfo_t>)

class LoginDlg : public QDlgSkin, public ZRLogic::IZRLogicObserver {
    Q_OBJECT
public:
    explicit LoginDlg(QWidget* parent);
    ~LoginDlg() override;

    // Pages of "stkLogin".
    enum Page { kPageForm = 0, kPageSigningIn = 1, kPagePrompt = 2 };
    // Actions of the tray menu (their data).
    enum TrayAction { kTrayShow = 1, kTrayHide = 2, kTrayExit = 3 };

    // The tray menu's entries, (text, data), for a dialog that is shown or not.
    static QList<QPair<QString, int>> TrayMenuItems(bool bDialogShown);
    // The same entries as the tray menu's model.
    static desktop::TrayMenu TrayMenu(bool bDialogShown);
    // The masked account kept for display (LoginIdentity::MaskAccount).
    static QString MaskAccount(const QString& account);

    // The remembered login: stored after a successful sign-in, restored at construction; the
    // automatic sign-in once the version check let it.
    void SaveLoginInfo();
    void CheckAutoLogin();

    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override;

    // Acts on a chosen entry of the tray menu.
    void RunTrayAction(int iAction);

Q_SIGNALS:
    void SignalNotifyLoginResult(int iResult, QString s1, QString s2, QString s3, QString s4, QString s5,
                                 QString s6, QString s7, bool bReport);
    void SignalGetImageCode(int iResult, QString strKey, QString strPicture);
    void SignalVerifyImageCode(int iResult);
    void SignalGetCorpMiniAppList(int iResult, std::vector<ZRLogic::CorpInfo_t> vecCorp);

public Q_SLOTS:
    void OnBtnMin();
    void OnBtnClose();
    void OnBtnLogin();
    void OnBtnRegister();
    void OnBtnForgetPwd();
    void OnBtnCreateEnterprise();
    void OnBtnUserNameTextChanged(const QString& text);
    void OnBtnPwdTextChanged(const QString& text);
    void OnBtnLoginEnabled(const QString& text);
    void OnBtnUserNameClear();
    void OnBtnPwdClear();
    void OnChangePwdShow(bool bChecked);
    void OnBtnCancelLogin();
    void OnBtnBackToLogin();
    void OnDealLoginResult(int iResult, QString s1, QString s2, QString s3, QString s4, QString s5, QString s6,
                           QString s7, bool bReport);
    void OnDealGetImageCode(int iResult, QString strKey, QString strPicture);
    void OnDealVerifyImageCode(int iResult);
    void OnGetCorpMiniAppList(int iResult, std::vector<ZRLogic::CorpInfo_t> vecCorp);
    void OnQueryInfoCallback(bool bQueried, bool bHasNew, bool bForce);
    void OnSystemTrayActivated(QSystemTrayIcon::ActivationReason reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The first show brings the dialog to the front once its window is on the screen.
    void showEvent(QShowEvent* event) override;

private:
    void BuildForm();
    void InitUI();
    void RestoreLoginInfo();
    // Shows `text` in the message line ("labTip"), whole: see FitMessage.
    void ShowMessage(const QString& text);
    void ClearMessage();
    // Gives the message line the height its text needs at the form's width, and the form the
    // height that line takes.
    void FitMessage();
    // The account form's height: with or without the image-code row, and the message line's
    // lines beyond its first.
    int FormHeight() const;
    void ShowFormPage();
    void EnterImageCodeMode();
    void RequestImageCode();
    void OpenAccountPage(const QString& path);

    // The form's widgets.
    QWidget* m_pWgtBG = nullptr;
    QPushButton* m_pBtnBack = nullptr;
    QPushButton* m_pBtnMin = nullptr;
    QPushButton* m_pBtnClose = nullptr;
    QStackedWidget* m_pStkLogin = nullptr;
    QStackedWidget* m_pStkLoginMode = nullptr;
    QPushButton* m_pBtnRegister = nullptr;
    QLabel* m_pLabLogo = nullptr;
    QLabel* m_pLabTip = nullptr;
    QLineEdit* m_pLeUser = nullptr;
    QPushButton* m_pBtnUserNameClear = nullptr;
    QLineEdit* m_pLePwd = nullptr;
    QPushButton* m_pBtnPwdClear = nullptr;
    QPushButton* m_pBtnPwdVisible = nullptr;
    QWidget* m_pWgtImgCode = nullptr;
    QLineEdit* m_pLeVerifyCode = nullptr;
    QLabel* m_pLabVerifyCode = nullptr;
    QCheckBox* m_pCbAutoLogin = nullptr;
    QPushButton* m_pBtnForgetPwd = nullptr;
    QPushButton* m_pBtnLogin = nullptr;
    LoginingIconLabel* m_pLabLogingIcon = nullptr;
    QLabel* m_pLabLoging = nullptr;
    QPushButton* m_pBtnCancelLogin = nullptr;
    QLabel* m_pLabPromptIcon = nullptr;
    QLabel* m_pLabPrompt = nullptr;
    QPushButton* m_pBtnCreate = nullptr;

    QString m_strImageCodeKey;
    bool m_bImageCodeMode = false;
    QString m_strMachineUuid;
    QCompleter* m_pCompleter = nullptr;
    QStringListModel* m_pAccountModel = nullptr;
    QList<int> m_listRequestSeq;
    QMutex m_mutex;
    VersionUpdateDlg* m_pVersionUpdateDlg = nullptr;
    desktop::SystemTray* m_pSystemTray = nullptr;
    QLabel* m_pBgLabel = nullptr;
    int m_iRightClickCount = 0;
    QTime m_timeRightClick;
    bool m_bBroughtToFront = false;
};
