#pragma once
// The strip across the top of the main window. At construction it decides the current
// organisation (the stored one, else the first), tells the logic library and the push service,
// and starts the downloads of every organisation logo and application icon. It shows the current
// organisation (round logo, name, the switcher under it) and the user (round avatar, nickname,
// the account popup, the avatar dialog and its upload, logout), carries the stay-on-top,
// minimise, maximise and close buttons, and runs the close flow (keep downloads, the exit
// prompt or the remembered choice). The main window connects its signals.
//
// GUI thread, except OnLogicEvent and OnNotifyEvent (bus thread): OnLogicEvent only takes its
// own logout numbers out of the pending list under m_mutexSeq and emits queued signals.
#include <QFrame>
#include <QList>
#include <QMutex>
#include <QString>

#include "IZRLogicObserver.h"

class CorpListDlg;
class ExitDlg;
class ModifyUserImageDlg;
class ModifyUserPasswordDlg;
class QHBoxLayout;
class QImage;
class QLabel;
class QPushButton;
class UserInfoDlg;

class TitleBarWidget : public QFrame, public ZRLogic::IZRLogicObserver {
    Q_OBJECT
public:
    explicit TitleBarWidget(QWidget* parent);
    ~TitleBarWidget() override;

    void RefreshCorpInfo();
    void SetNewVersionFlag(bool bNewVersion);
    bool IsMax() const { return m_bMax; }
    QString CurCorpId() const { return m_strCurCorpId; }
    ExitDlg* GetExitDlg() const { return m_pExitDlg; }
    CorpListDlg* GetCorpListDlg() const { return m_pCorpListDlg; }
    UserInfoDlg* GetUserInfoDlg() const { return m_pUserInfoDlg; }
    // The password dialog, made on the first OnShowPasswordDlg; null before.
    ModifyUserPasswordDlg* GetModifyPasswordDlg() const { return m_pModifyPasswordDlg; }
    QString UserImagePath() const { return m_strUserImagePath; }

    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override;

Q_SIGNALS:
    void SignalTop(bool bTop);
    void SignalMin();
    void SignalMax();
    void SignalNormal();
    void SignalClose();
    void SignalMinToSystemTray();
    void SignalLogout();
    void SignalUserToSystemConfig();
    void SignalShowAppIcon(QString appId, QString filePath);
    void SignalCorpChanged(QString corpId);
    void SignalLogoutEvent(int iResult);
    void SignalModifyUserIcon(int iResult);
    void SignalModifyPasswordEvent(int iResult);
    // The account pop-up's entries, passed on to the main window.
    void SignalUserToMyFile();
    void SignalUserToMyCloud();
    void SignalUserToMyFriend();
    void SignalUserToMyShare();
    void SignalUserToSystemMsg();

public Q_SLOTS:
    void OnBtnTop();
    void OnBtnMin();
    void OnBtnMax();
    void OnBtnClose();
    void OnUserInfo();
    void OnCorpList();
    void OnCorpListHide();
    void OnCorpChanged(QString corpId);
    void OnShowModifyIconDlg();
    void OnModifyAvatar(QString path);
    void OnModifyUserIconEvent(int iResult);
    // The password change: the dialog (made once, shown modal on the default screen), the
    // request (MD5 digests of both passwords, each encrypted as a device password without a
    // serial) and its answer (0 done: sign in again; 10 wrong old password; else a toast).
    void OnShowPasswordDlg();
    void OnModifyPassword(QString strOld, QString strNew);
    void OnModifyPasswordEvent(int iResult);
    void OnModifyNickname(QString strNickName);
    void OnLogout();
    void OnLogoutEvent(int iResult);
    void PictureDownloadFinishByPath(int iError, QString strUrl, QString strFilePath);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildForm();
    void InitTitleBar();
    void SetCorpName(const QString& name);
    void ShowUserImage(const QString& path);
    void ShowLogo(const QString& path);

    QHBoxLayout* m_pLayout = nullptr;
    QWidget* m_pWgtCorp = nullptr;
    QLabel* m_pLabLogo = nullptr;
    QLabel* m_pLabCorpName = nullptr;
    QPushButton* m_pBtnExpand = nullptr;
    QPushButton* m_pBtnUser = nullptr;
    QLabel* m_pLabUsrName = nullptr;
    QPushButton* m_pBtnTop = nullptr;
    QPushButton* m_pBtnMin = nullptr;
    QPushButton* m_pBtnMax = nullptr;
    QPushButton* m_pBtnClose = nullptr;

    QWidget* m_pParent = nullptr;
    bool m_bMax = false;
    UserInfoDlg* m_pUserInfoDlg = nullptr;
    CorpListDlg* m_pCorpListDlg = nullptr;
    ModifyUserImageDlg* m_pModifyImageDlg = nullptr;
    ModifyUserPasswordDlg* m_pModifyPasswordDlg = nullptr;
    ExitDlg* m_pExitDlg = nullptr;
    QString m_strUserImagePath;
    QString m_strLogoPath;  // the logo asked for last
    QString m_strUploadImagePath;
    QImage* m_pUserImage = nullptr;
    QList<int> m_listSeq;
    QMutex m_mutexSeq;
    bool m_bNewVersion = false;
    QString m_strCurCorpId;
    QString m_strCorpName;
};
