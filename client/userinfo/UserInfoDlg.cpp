#include "userinfo/UserInfoDlg.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "Common/QCommon.h"
#include "MainFrame/CorpListDlg.h"
#include "MainFrame/QGRTClientApp.h"

UserInfoDlg::UserInfoDlg(QWidget* parent, bool bNewVersion) : QDlgSkin(parent), m_bNewVersion(bNewVersion)
{
    setObjectName(QStringLiteral("UserInfoDlg"));
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    m_pLabAvatar = new QLabel(this);
    m_pLabAvatar->setObjectName(QStringLiteral("labAvatar"));
    m_pLabAvatar->setFixedSize(60, 60);
    m_pLabAvatar->setCursor(Qt::PointingHandCursor);
    m_pLabAvatar->installEventFilter(this);
    layout->addWidget(m_pLabAvatar, 0, Qt::AlignHCenter);
    m_pLabName = new QLabel(theClientApp.m_strNickName, this);
    m_pLabName->setObjectName(QStringLiteral("labName"));
    m_pLabName->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_pLabName);
    m_pBtnSystemConfig = new QPushButton(tr("System Config"), this);
    m_pBtnSystemConfig->setObjectName(QStringLiteral("btnSystemConfig"));
    layout->addWidget(m_pBtnSystemConfig);
    m_pBtnLogout = new QPushButton(tr("Logout"), this);
    m_pBtnLogout->setObjectName(QStringLiteral("btnLogout"));
    layout->addWidget(m_pBtnLogout);
    setFixedSize(200, 220);
    connect(m_pBtnSystemConfig, &QPushButton::clicked, this, &UserInfoDlg::SignalUserToSystemConfig);
    connect(m_pBtnLogout, &QPushButton::clicked, this, &UserInfoDlg::OnLogoutClicked);
    SetNewVersionFlag(bNewVersion);
}

void UserInfoDlg::SetNewVersionFlag(bool bNewVersion)
{
    m_bNewVersion = bNewVersion;
    m_pBtnSystemConfig->setProperty("newVersion", bNewVersion);
    update();
}

void UserInfoDlg::SetUserImage(QString path)
{
    m_strImagePath = path;
    m_pLabAvatar->setPixmap(GetRoundPixmap(QPixmap(path), 60));
    update();
}

bool UserInfoDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pLabAvatar && event->type() == QEvent::MouseButtonPress) {
        Q_EMIT SignalOpenModifyImage();
        return true;
    }
    return QDlgSkin::eventFilter(watched, event);
}

void UserInfoDlg::OnLogoutClicked()
{
    if (QCommon::ShowMsgBox(this, tr("Are you sure to logout?"), 3, -1) != 1)
        return;
    hide();
    Q_EMIT SignalLogout();
}
