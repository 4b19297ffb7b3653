#pragma once
// The account popup under the title bar's avatar, as far as the title bar needs it: the avatar
// (a press on it asks for the avatar dialog), the nickname, "System Config" and "Logout" (after
// "Are you sure to logout?" with OK). The account pages behind it come with the account dialogs.
// GUI thread only.
#include <QString>

#include "Common/QDlgSkin.h"

class QLabel;
class QPushButton;

class UserInfoDlg : public QDlgSkin {
    Q_OBJECT
public:
    UserInfoDlg(QWidget* parent, bool bNewVersion);

    // A red dot on "System Config" marks a newer version.
    void SetNewVersionFlag(bool bNewVersion);
    bool NewVersionFlag() const { return m_bNewVersion; }
    // Loads the avatar from the file and repaints.
    void SetUserImage(QString path);
    QString UserImagePath() const { return m_strImagePath; }

Q_SIGNALS:
    void SignalUserToSystemConfig();
    void SignalOpenModifyImage();
    void SignalLogout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnLogoutClicked();

    QLabel* m_pLabAvatar = nullptr;
    QLabel* m_pLabName = nullptr;
    QPushButton* m_pBtnSystemConfig = nullptr;
    QPushButton* m_pBtnLogout = nullptr;
    QString m_strImagePath;
    bool m_bNewVersion = false;
};
