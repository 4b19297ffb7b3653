/*
 * Draws and drives the title bar: the current organisation in the middle, the user and the window
 * buttons at the right. The constructor builds the form, fills it from theClientApp and the
 * settings, and registers with the user manager. Requests go out through that manager; their
 * answers come back in OnLogicEvent, which turns them into signals for this object's own slots.
 * Downloaded pictures take another path, from PictureDownloader through
 * PictureDownloadFinishByPath to ShowUserImage or ShowLogo. Minimising, maximising, closing and
 * logging out are announced by signals, and the receiver has to carry them out.
 */
#include "MainFrame/TitleBarWidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>

#include "Common/CryptoHelper.h"
#include "Common/DownloadManager/PictureDownloader.h"
#include "Common/ModalPrompts.h"
#include "Common/QCommon.h"
#include "Common/ScaledPictureLoader.h"
#include "MainFrame/CorpListDlg.h"
#include "MainFrame/ExitDlg.h"
#include "MainFrame/ILogicAccess.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "PushManager/IPushManager.h"
#include "System/IniConfig.h"
#include "System/QSystem.h"
#include "UserManager/IUserManager.h"
#include "ZRSecurity.h"
#include "userinfo/ModifyUserImageDlg.h"
#include "userinfo/ModifyUserPasswordDlg.h"
#include "userinfo/UserInfoDlg.h"
#include "ZRLogicEvent.h"
#include "vtl/DPrintLog.h"

namespace {

const char kDefaultLogo[] = "./Skin/theme1/main/Tarvolin.ico";
const char kDefaultAvatar[] = "./Skin/theme1/common/avatar30.png";

// The codes passed in lie in Unicode's private use area (E000 to F8FF), so the text shows the
// intended picture only in a font that defines those code points.
QString Glyph(ushort code)
{
    return QString(QChar(code));
}

QPushButton* Button(QWidget* parent, const char* name, bool pointing)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(20, 20);
    if (pointing)
        b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The context must be the one the translations are filed under; a text not found there is shown as
// written in the source.
QString Tr(const char* text)
{
    return QCoreApplication::translate("TitleBarWidget", text);
}

}  // namespace

// The order matters: BuildForm makes the widgets that InitTitleBar fills, and the avatar image
// must exist before InitTitleBar installs the event filter that paints it.
TitleBarWidget::TitleBarWidget(QWidget* parent) : QFrame(parent, Qt::WindowFlags()), m_pParent(parent)
{
    BuildForm();
    m_pUserImage = new QImage(QString::fromLatin1(kDefaultAvatar));
    if (theClientApp.m_pUserManager)
        theClientApp.m_pUserManager->AddObserver(this);
    if (theClientApp.m_pPictureDownloader) {
        // An icon address containing this file name, spelt just so, is not downloaded, and the
        // built-in avatar stays.
        if (!theClientApp.m_strIconUrl.contains(QLatin1String("defalt.jpg")))
            theClientApp.m_pPictureDownloader->AddDownload(theClientApp.m_strIconUrl);
        // Queued, so the slot runs from the event loop and not inside the downloader's emit. By
        // then the constructor is through and m_pModifyImageDlg exists, which ShowUserImage uses
        // without a check.
        connect(theClientApp.m_pPictureDownloader, &PictureDownloader::SignalDownloadFinish, this,
                &TitleBarWidget::PictureDownloadFinishByPath, Qt::QueuedConnection);
    }
    InitTitleBar();
    m_pBtnTop->setToolTip(Tr("Top"));
    m_pBtnMin->setToolTip(Tr("Min"));
    m_pBtnMax->setToolTip(Tr("Max"));
    m_pBtnClose->setToolTip(QCoreApplication::translate("QObject", "Close"));
    m_pBtnUser->setToolTip(Tr("User Info"));
    const QString nick = theClientApp.m_strNickName;
    // The name is cut to 75 pixels to fit the 80-pixel label; the tooltip keeps it whole.
    m_pLabUsrName->setText(QFontMetrics(m_pLabUsrName->font()).elidedText(nick, Qt::ElideRight, 75));
    m_pLabUsrName->setToolTip(nick);
    m_pModifyImageDlg = new ModifyUserImageDlg(m_pParent);
    connect(m_pModifyImageDlg, &ModifyUserImageDlg::SignalModifyAvatar, this, &TitleBarWidget::OnModifyAvatar);
}

// QGRTClientApp::UnInit deletes the main window before it shuts the logic library down, so the
// manager still exists when the observer is removed here. Keep that order, or this call reaches a
// manager that is gone.
TitleBarWidget::~TitleBarWidget()
{
    if (theClientApp.m_pUserManager)
        theClientApp.m_pUserManager->RemoveObserver(this);
    delete m_pUserImage;
}

// The bar is one row: a fixed gap of 270 pixels, an expanding spacer, the organisation box, a
// second expanding spacer, then the user and window buttons. The two expanding spacers share the
// spare width and keep the box between them as the window grows.
void TitleBarWidget::BuildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TitleBarWidget"));
    setWindowTitle(QStringLiteral("TitleBarWidget"));
    resize(1032, 53);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(53);
    m_pLayout = new QHBoxLayout(this);
    m_pLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    m_pLayout->setSpacing(0);
    m_pLayout->setContentsMargins(24, 0, 24, 0);
    m_pLayout->addSpacerItem(new QSpacerItem(270, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_pLayout->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pWgtCorp = new QWidget(this);
    m_pWgtCorp->setObjectName(QStringLiteral("wgtCorp"));
    m_pWgtCorp->setFixedSize(340, 38);
    auto* corp = new QHBoxLayout(m_pWgtCorp);
    corp->setObjectName(QStringLiteral("horizontalLayout"));
    corp->setSpacing(20);
    corp->setContentsMargins(12, 0, 20, 0);
    m_pLabLogo = new QLabel(m_pWgtCorp);
    m_pLabLogo->setObjectName(QStringLiteral("labLogo"));
    m_pLabLogo->setFixedSize(25, 25);
    m_pLabCorpName = new QLabel(m_pWgtCorp);
    m_pLabCorpName->setObjectName(QStringLiteral("labCorpName"));
    m_pLabCorpName->setFixedHeight(25);
    m_pLabCorpName->setAlignment(Qt::AlignCenter);
    m_pBtnExpand = Button(m_pWgtCorp, "btnExpand", false);
    corp->addWidget(m_pLabLogo);
    corp->addWidget(m_pLabCorpName);
    corp->addWidget(m_pBtnExpand);
    m_pLayout->addWidget(m_pWgtCorp);
    m_pLayout->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // Made without a parent; addLayout at the end hands it to m_pLayout, which owns it from then
    // on.
    auto* right = new QHBoxLayout;
    right->setObjectName(QStringLiteral("horizontalLayout_2"));
    right->setSpacing(15);
    right->setContentsMargins(0, 0, 0, 0);
    m_pBtnUser = new QPushButton(this);
    m_pBtnUser->setObjectName(QStringLiteral("btnUser"));
    m_pBtnUser->setFixedSize(30, 30);
    m_pBtnUser->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_pBtnUser->setCursor(Qt::PointingHandCursor);
    m_pLabUsrName = new QLabel(this);
    m_pLabUsrName->setObjectName(QStringLiteral("labUsrName"));
    m_pLabUsrName->setFixedSize(80, 20);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFixedSize(1, 20);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    m_pBtnTop = Button(this, "btnTop", false);
    m_pBtnTop->setCheckable(true);
    m_pBtnMin = Button(this, "btnMin", true);
    m_pBtnMax = Button(this, "btnMax", true);
    m_pBtnMax->setCheckable(true);
    m_pBtnClose = Button(this, "btnClose", true);
    // The order of this list is the order on the screen, from left to right.
    for (QWidget* w : std::initializer_list<QWidget*>{m_pBtnUser, m_pLabUsrName, line, m_pBtnTop, m_pBtnMin,
                                                      m_pBtnMax, m_pBtnClose})
        right->addWidget(w);
    m_pLayout->addLayout(right);
}

// Settles the current organisation first, since the list dialog, the logo, the name and the
// downloads all depend on it. With an empty list the id stays empty and the logo and name stay
// blank. Called once, from the constructor: a second call would make another list dialog and
// connect the buttons twice.
void TitleBarWidget::InitTitleBar()
{
    QSystem* system = QSystem::Instance();
    std::vector<ZRLogic::CorpInfo_t>& corps = theClientApp.m_vecCorpInfo;
    m_strCurCorpId.clear();
    // Points into theClientApp.m_vecCorpInfo, so nothing may add to or replace that vector before
    // this method is done with it.
    const ZRLogic::CorpInfo_t* current = nullptr;
    for (const ZRLogic::CorpInfo_t& corp : corps) {
        if (!current && QString::fromStdString(corp.strCorpId) == system->CurCopId) {
            current = &corp;
            m_strCurCorpId = system->CurCopId;
        }
    }
    // The stored id is empty or matches no organisation in the list, so the first one is taken and
    // becomes the stored choice.
    if (!current && !corps.empty()) {
        current = &corps.front();
        m_strCurCorpId = QString::fromStdString(current->strCorpId);
        // Into the file and the loaded settings alike, so that the next save keeps it.
        if (system->m_pSettingsIni)
            system->m_pSettingsIni->SetString(QStringLiteral("Function"), QStringLiteral("CurCopId"), m_strCurCorpId);
        system->CurCopId = m_strCurCorpId;
    }
    if (current)
        ILogicAccess::Current().SetCurCorpId(current->strCorpId, current->strSdkParam, current->strPushParam);
    if (theClientApp.m_pPushManager)
        theClientApp.m_pPushManager->SetAppPush(nullptr);

    m_pCorpListDlg = new CorpListDlg(this);
    m_pCorpListDlg->InitCorpList(m_strCurCorpId);
    theClientApp.m_strCurCorpId = m_strCurCorpId;
    connect(m_pCorpListDlg, &CorpListDlg::SignalCorpChanged, this, &TitleBarWidget::OnCorpChanged);
    connect(m_pCorpListDlg, &CorpListDlg::SignalHide, this, &TitleBarWidget::OnCorpListHide);

    PictureDownloader* downloader = theClientApp.m_pPictureDownloader;
    auto downloadAll = [downloader](const ZRLogic::CorpInfo_t& corp) {
        if (!downloader)
            return;
        downloader->AddDownload(QString::fromStdString(corp.strCorpIcon));
        for (const ZRLogic::MiniAppInfo_t& app : corp.vecMiniApp)
            downloader->AddDownload(QString::fromStdString(app.strAppIcon));
    };
    // The current organisation's pictures are asked for first, then those of the others. Until its
    // logo arrives, the default one is shown.
    if (current) {
        m_pLabLogo->setScaledContents(true);
        m_pLabLogo->setPixmap(GetRoundPixmap(QPixmap(QString::fromLatin1(kDefaultLogo)), 30));
        SetCorpName(QString::fromStdString(current->strCorpName));
        downloadAll(*current);
        for (const ZRLogic::CorpInfo_t& corp : corps) {
            if (&corp != current)
                downloadAll(corp);
        }
    }
    // With a single organisation there is nothing to choose, so the arrow is hidden; OnCorpList
    // also returns at once then, because a click on the box still reaches it.
    m_pBtnExpand->setVisible(corps.size() > 1);
    m_pBtnExpand->setText(Glyph(0xE6A8));
    m_pBtnTop->setText(Glyph(0xE695));
    m_pBtnMin->setText(Glyph(0xE6A0));
    m_pBtnMax->setText(Glyph(0xE6AD));
    m_pBtnClose->setText(Glyph(0xE696));

    m_pBtnUser->installEventFilter(this);
    m_pWgtCorp->installEventFilter(this);
    connect(m_pBtnTop, &QPushButton::clicked, this, &TitleBarWidget::OnBtnTop);
    connect(m_pBtnClose, &QPushButton::clicked, this, &TitleBarWidget::OnBtnClose);
    connect(m_pBtnMax, &QPushButton::clicked, this, &TitleBarWidget::OnBtnMax);
    connect(m_pBtnMin, &QPushButton::clicked, this, &TitleBarWidget::OnBtnMin);
    connect(m_pBtnUser, &QPushButton::clicked, this, &TitleBarWidget::OnUserInfo);
    connect(m_pBtnExpand, &QPushButton::clicked, this, &TitleBarWidget::OnCorpList);
    // These three signals are emitted by OnLogicEvent and received by the same object. With Qt's
    // automatic connection an emit from another thread is queued to this object's thread, so the
    // slots may touch widgets.
    connect(this, &TitleBarWidget::SignalLogoutEvent, this, &TitleBarWidget::OnLogoutEvent);
    connect(this, &TitleBarWidget::SignalModifyUserIcon, this, &TitleBarWidget::OnModifyUserIconEvent);
    connect(this, &TitleBarWidget::SignalModifyPasswordEvent, this, &TitleBarWidget::OnModifyPasswordEvent);
}

// Sizes the box to the name, up to 220 pixels of text, plus 120 for the rest: margins of 12 and
// 20, the 25-pixel logo, the 20-pixel arrow and two gaps of 20 make 117, which leaves 3 spare. A
// name 150 pixels wide gives a box of 270; one of 400 gives 340 and is elided, with the full text
// in the tooltip.
void TitleBarWidget::SetCorpName(const QString& name)
{
    m_strCorpName = name;
    const int w = QFontMetrics(m_pLabCorpName->font()).horizontalAdvance(name);
    m_pWgtCorp->setFixedWidth(qMin(w, 220) + 120);
    m_pLabCorpName->setText(
        QFontMetrics(m_pLabCorpName->font()).elidedText(name, Qt::ElideRight, m_pLabCorpName->width()));
    m_pLabCorpName->setToolTip(name);
}

// The elision in SetCorpName uses the label's width at that moment, which before the first show
// need not be the one the layout gives it. Setting the kept, unshortened name again fits it to the
// real width.
void TitleBarWidget::showEvent(QShowEvent* event)
{
    SetCorpName(m_strCorpName);
    QFrame::showEvent(event);
}

// Watches two children: it paints the user button in place of the button itself, and makes the
// whole organisation box clickable.
bool TitleBarWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pBtnUser && event->type() == QEvent::Paint) {
        QPainter painter(m_pBtnUser);
        painter.drawImage(m_pBtnUser->rect(), *m_pUserImage);
        // The mask picture is laid over the avatar, so it has to be drawn second; without it the
        // plain picture is shown.
        QImage* mask = QCommon::Instance()->GetLocalPic(QStringLiteral("./Skin/theme1/common/mask.png"));
        if (mask && !mask->isNull())
            painter.drawImage(m_pBtnUser->rect(), *mask);
        // Ends the event here; otherwise the button's own painting would run next and cover the
        // avatar.
        return true;
    }
    // A left click on the arrow is taken by that button and comes through its clicked signal, so
    // it does not toggle the list a second time here.
    if (watched == m_pWgtCorp && event->type() == QEvent::MouseButtonRelease) {
        OnCorpList();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// Toggles the user panel. It is made at the first click and then only hidden and shown, so the
// account, country and nickname are those held at that first click unless the panel changes them
// itself.
void TitleBarWidget::OnUserInfo()
{
    if (!m_pUserInfoDlg) {
        m_pUserInfoDlg = new UserInfoDlg(this, m_bNewVersion);
        m_pUserInfoDlg->SetAccount(theClientApp.m_strShowAccount);
        m_pUserInfoDlg->SetCountry(theClientApp.m_strCountry);
        m_pUserInfoDlg->SetNickName(theClientApp.m_strNickName);
        connect(m_pUserInfoDlg, &UserInfoDlg::SignalUserToMyFile, this, &TitleBarWidget::SignalUserToMyFile);
        connect(m_pUserInfoDlg, &UserInfoDlg::SignalUserToMyCloud, this, &TitleBarWidget::SignalUserToMyCloud);
        connect(m_pUserInfoDlg, &UserInfoDlg::SignalUserToMyFriend, this, &TitleBarWidget::SignalUserToMyFriend);
        connect(m_pUserInfoDlg, &UserInfoDlg::SignalUserToMyShare, this, &TitleBarWidget::SignalUserToMyShare);
        connect(m_pUserInfoDlg, &UserInfoDlg::SignalUserToSystemConfig, this, &TitleBarWidget::SignalUserToSystemConfig);
        connect(m_pUserInfoDlg, &UserInfoDlg::SignalUserToSystemMsg, this, &TitleBarWidget::SignalUserToSystemMsg);
        connect(m_pUserInfoDlg, &UserInfoDlg::SignalOpenModifyPassword, this, &TitleBarWidget::OnShowPasswordDlg);
        connect(m_pUserInfoDlg, &UserInfoDlg::SignalOpenModifyImage, this, &TitleBarWidget::OnShowModifyIconDlg);
        connect(m_pUserInfoDlg, &UserInfoDlg::SignalModifyNickname, this, &TitleBarWidget::OnModifyNickname);
        connect(m_pUserInfoDlg, &UserInfoDlg::SignalLogout, this, &TitleBarWidget::OnLogout);
        // The path is empty until ShowUserImage has run once; a picture that arrived before the
        // panel was made is handed over here.
        m_pUserInfoDlg->SetUserImage(m_strUserImagePath.isEmpty() ? QStringLiteral("./Skin/theme1/common/avatar60.png")
                                                                  : m_strUserImagePath);
    }
    if (m_pUserInfoDlg->isHidden()) {
        // The panel is centred under the button, in the bar's coordinates until mapToGlobal. For a
        // button at left 800 and 30 wide and a panel 300 wide, x is 800 + 15 - 150 = 665. With the
        // button's top at 11, bottom() is 40 and y is 49.
        const QRect button = m_pBtnUser->geometry();
        const int x = button.left() + button.width() / 2 - m_pUserInfoDlg->width() / 2;
        const int y = button.bottom() + 9;
        m_pUserInfoDlg->move(mapToGlobal(QPoint(x, y)));
        m_pUserInfoDlg->show();
        m_pUserInfoDlg->activateWindow();
    } else {
        m_pUserInfoDlg->hide();
    }
}

void TitleBarWidget::ShowUserImage(const QString& path)
{
    // The default picture until the new one, decoded off the GUI thread at the button's size,
    // arrives; a picture that is refused or not a picture leaves the default.
    m_strUserImagePath = path;
    *m_pUserImage = QImage(QString::fromLatin1(kDefaultAvatar));
    m_pBtnUser->update();
    // Loading ends later, so the callback compares its path with the latest one: if A is asked for
    // and then B, a late A is dropped and cannot replace B.
    ScaledPictureLoader::Instance()->Load(path, m_pBtnUser->size(), Qt::IgnoreAspectRatio, this,
                                          [this, path](const QImage& picture) {
                                              if (path != m_strUserImagePath)
                                                  return;
                                              *m_pUserImage = picture;
                                              m_pBtnUser->update();
                                          });
    if (m_pUserInfoDlg)
        m_pUserInfoDlg->SetUserImage(path);
    m_pModifyImageDlg->SetUserImage(path);
}

// Works as ShowUserImage does: the default logo at once, the loaded one later, and only if its
// path is still the latest. The picture is made for 30 pixels and shrunk to the 25-pixel label by
// the scaled contents set in InitTitleBar.
void TitleBarWidget::ShowLogo(const QString& path)
{
    m_strLogoPath = path;
    m_pLabLogo->setPixmap(GetRoundPixmap(QPixmap(QString::fromLatin1(kDefaultLogo)), 30));
    ScaledPictureLoader::Instance()->Load(path, QSize(30, 30), Qt::IgnoreAspectRatio, this,
                                          [this, path](const QImage& picture) {
                                              if (path == m_strLogoPath)
                                                  m_pLabLogo->setPixmap(GetRoundPixmap(QPixmap::fromImage(picture), 30));
                                          });
}

void TitleBarWidget::OnShowModifyIconDlg()
{
    m_pModifyImageDlg->ExecOnScreen(-1);
}

void TitleBarWidget::OnShowPasswordDlg()
{
    if (!m_pModifyPasswordDlg) {
        m_pModifyPasswordDlg = new ModifyUserPasswordDlg(m_pParent);
        connect(m_pModifyPasswordDlg, &ModifyUserPasswordDlg::SignalModifyPassword, this,
                &TitleBarWidget::OnModifyPassword);
    }
    m_pModifyPasswordDlg->ExecOnScreen(-1);
}

void TitleBarWidget::OnModifyPassword(QString strOld, QString strNew)
{
    if (!theClientApp.m_pUserManager)
        return;
    // The cloud takes neither password in the clear: each goes as its digest, encrypted.
    const auto sealed = [](const QString& password) {
        const QByteArray bytes = password.toUtf8();
        const std::string digest = ZRSecurity::Md5Digest(bytes.constData(), bytes.size());
        return CryptoHelper::Instance()->EncryptDevicePassword(QString(), QString::fromStdString(digest)).toUtf8();
    };
    theClientApp.m_pUserManager->ModifyPassword(sealed(strOld).constData(), sealed(strNew).constData());
}

// Result 0 closes the dialog and asks for a new sign-in; a reply of 1 logs out. Result 10 means
// the old password was wrong, and the tip goes into the dialog, which stays open for another try.
// Any other result gives a failure message.
void TitleBarWidget::OnModifyPasswordEvent(int iResult)
{
    QWidget* owner = theClientApp.m_pMainFrame ? theClientApp.m_pMainFrame->Widget() : this->window();
    if (iResult == 0) {
        if (m_pModifyPasswordDlg)
            m_pModifyPasswordDlg->close();
        // Asked once the window is shown (never over another program while it is minimised).
        ModalPrompts::WhenPageShown(owner, this, [this, owner] {
            if (QCommon::ShowMsgBox(owner, Tr("Password is modified, please login in again."), 1, -1) == 1)
                OnLogout();
        });
        return;
    }
    if (iResult == 10) {
        if (m_pModifyPasswordDlg)
            m_pModifyPasswordDlg->ShowTip(Tr("Old password is invalid!"));
        return;
    }
    ModalPrompts::ShowOutcomeToast({owner, Tr("Failed to modify the password!"), false, -1, -1});
}

void TitleBarWidget::OnModifyNickname(QString strNickName)
{
    if (theClientApp.m_pUserManager)
        theClientApp.m_pUserManager->ModifyNickname(strNickName.toUtf8().constData());
}

// Opening the file only tests that it can be read; the manager is given the path, not the
// contents. The path is kept because the answer carries just a result, and OnModifyUserIconEvent
// needs to know which picture to show.
void TitleBarWidget::OnModifyAvatar(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    m_strUploadImagePath = path;
    if (theClientApp.m_pUserManager)
        theClientApp.m_pUserManager->ModifyUserIcon(path.toUtf8().constData());
}

void TitleBarWidget::OnModifyUserIconEvent(int iResult)
{
    QWidget* owner = theClientApp.m_pMainFrame ? theClientApp.m_pMainFrame->Widget() : this->window();
    // Nothing over another program while the window is minimised or hidden: a failure is told
    // once the window is shown again, a success dropped (the title bar shows the new picture).
    if (iResult != 0) {
        ModalPrompts::ShowOutcomeToast({owner, Tr("Failed to modify the usericon of user!"), false, -1, -1});
        return;
    }
    ModalPrompts::ShowPageToast({owner, Tr("Success to modify the usericon of user!"), true, -1, -1});
    ShowUserImage(m_strUploadImagePath);
}

// Matches a finished download to its use by address: first the user's avatar, then the
// organisations' logos and application icons. A failed download changes nothing, so the default
// picture stays.
void TitleBarWidget::PictureDownloadFinishByPath(int iError, QString strUrl, QString strFilePath)
{
    if (iError != 0 || strFilePath.isEmpty())
        return;
    if (strUrl == theClientApp.m_strIconUrl) {
        VTL_LOG("TitleBarWidget::PictureDownloadFinishByPath", 2, "user head pic path[%s]", strUrl.toUtf8().constData());
        ShowUserImage(strFilePath);
        return;
    }
    const std::string url = strUrl.toStdString();
    for (ZRLogic::CorpInfo_t& corp : theClientApp.m_vecCorpInfo) {
        const QString id = QString::fromStdString(corp.strCorpId);
        if (corp.strCorpIcon == url) {
            // The record now holds the local file instead of the address, so OnCorpChanged can
            // hand it straight to ShowLogo when this organisation is chosen later.
            corp.strCorpIcon = strFilePath.toStdString();
            if (id == m_strCurCorpId)
                ShowLogo(strFilePath);
            m_pCorpListDlg->SetCorpIcon(id, strFilePath);
            return;
        }
        for (const ZRLogic::MiniAppInfo_t& app : corp.vecMiniApp) {
            if (app.strAppIcon == url) {
                // Application icons are passed on only for the organisation on show. The search
                // goes on through the other organisations, as the same icon may be listed under
                // several.
                if (id == m_strCurCorpId)
                    Q_EMIT SignalShowAppIcon(QString::fromStdString(app.strAppId), strFilePath);
                break;
            }
        }
    }
}

// Toggles the list below the organisation box, with the current entry selected each time. The list
// is centred on the box: a box at left 400 and 340 wide with a list 300 wide gives x = 400 + 20 =
// 420.
void TitleBarWidget::OnCorpList()
{
    if (!m_pCorpListDlg || theClientApp.m_vecCorpInfo.size() == 1)
        return;
    m_pCorpListDlg->SelectCorp(m_strCurCorpId);
    if (m_pCorpListDlg->isHidden()) {
        m_pBtnExpand->setText(Glyph(0xE6B1));
        const QRect area = m_pWgtCorp->geometry();
        const int x = area.left() + (area.width() - m_pCorpListDlg->width()) / 2;
        m_pCorpListDlg->move(mapToGlobal(QPoint(x, area.bottom())));
        m_pCorpListDlg->show();
        m_pCorpListDlg->activateWindow();
    } else {
        m_pCorpListDlg->hide();
    }
}

// The arrow is turned back here, on the list's own signal, and not in OnCorpList, so it also
// follows when the list is hidden by something other than a click on the box.
void TitleBarWidget::OnCorpListHide()
{
    m_pBtnExpand->setText(Glyph(0xE6A8));
}

// An id not in the list changes nothing. Both copies of the current id are set before
// SignalCorpChanged goes out, so its receivers already read the new one.
void TitleBarWidget::OnCorpChanged(QString corpId)
{
    for (const ZRLogic::CorpInfo_t& corp : theClientApp.m_vecCorpInfo) {
        if (QString::fromStdString(corp.strCorpId) != corpId)
            continue;
        ShowLogo(QString::fromStdString(corp.strCorpIcon));
        SetCorpName(QString::fromStdString(corp.strCorpName));
        m_strCurCorpId = corpId;
        theClientApp.m_strCurCorpId = corpId;
        Q_EMIT SignalCorpChanged(corpId);
        return;
    }
}

// Fits the bar to the current organisation's record after that has changed: the name at once, here
// and in the list dialog, the logo when its download ends in PictureDownloadFinishByPath.
void TitleBarWidget::RefreshCorpInfo()
{
    for (const ZRLogic::CorpInfo_t& corp : theClientApp.m_vecCorpInfo) {
        if (QString::fromStdString(corp.strCorpId) != m_strCurCorpId)
            continue;
        if (theClientApp.m_pPictureDownloader)
            theClientApp.m_pPictureDownloader->AddDownload(QString::fromStdString(corp.strCorpIcon));
        const QString name = QString::fromStdString(corp.strCorpName);
        SetCorpName(name);
        m_pCorpListDlg->SetCorpName(m_strCurCorpId, name);
        return;
    }
}

void TitleBarWidget::SetNewVersionFlag(bool bNewVersion)
{
    // Kept as well as passed on, because the user panel may not exist yet; OnUserInfo gives it the
    // kept value when it makes the panel.
    m_bNewVersion = bNewVersion;
    if (m_pUserInfoDlg)
        m_pUserInfoDlg->SetNewVersionFlag(bNewVersion);
}

void TitleBarWidget::OnLogout()
{
    ZRLogic::IUserManager* user = theClientApp.m_pUserManager;
    // Held across Logout and the append. An answer arriving on another thread in between waits in
    // OnLogicEvent until its number is listed; without this it would find no match and the logout
    // would never finish.
    QMutexLocker lock(&m_mutexSeq);
    if (!user)
        return;
    ZRLogic::LogReportInfo_t flush;
    flush.bFlush = true;
    user->SetLogReportInfo(flush);
    const int seq = user->Logout();
    if (seq != -1) {
        m_listSeq.append(seq);
        return;
    }
    // Nothing was posted, so no answer will come: log out at once.
    lock.unlock();
    OnLogoutEvent(-1);
}

// The result is ignored: the client logs out whether or not the server accepted the request, and
// also when OnLogout could not send it.
void TitleBarWidget::OnLogoutEvent(int)
{
    Q_EMIT SignalLogout();
}

// Closing may be stopped twice: by the main window when CheckDownloadTasks returns true, and by
// the person dismissing the exit dialog. Otherwise the answer, or the stored choice when no
// question is to be asked, decides between tray and exit; a stored 0 means the tray, any other
// value exit.
void TitleBarWidget::OnBtnClose()
{
    if (theClientApp.m_pMainFrame && theClientApp.m_pMainFrame->CheckDownloadTasks())
        return;
    if (!m_pExitDlg)
        m_pExitDlg = new ExitDlg(m_pParent);
    QSystem* system = QSystem::Instance();
    if (system->AskExitChoice) {
        m_pExitDlg->ExecOnScreen(-1);
        if (!m_pExitDlg->IsAccepted())
            return;
        if (m_pExitDlg->IsCloseClient())
            Q_EMIT SignalClose();
        else
            Q_EMIT SignalMinToSystemTray();
        return;
    }
    if (system->DefaultExitChoice == 0)
        Q_EMIT SignalMinToSystemTray();
    else
        Q_EMIT SignalClose();
}

void TitleBarWidget::OnBtnTop()
{
    // Qt toggles a checkable button before it emits clicked, so this is already the new state.
    const bool top = m_pBtnTop->isChecked();
    m_pBtnTop->setText(Glyph(top ? 0xE69B : 0xE695));
    m_pBtnTop->setToolTip(top ? Tr("Cancel top") : Tr("Top"));
    Q_EMIT SignalTop(top);
}

void TitleBarWidget::OnBtnMin()
{
    Q_EMIT SignalMin();
}

void TitleBarWidget::OnBtnMax()
{
    // m_bMax decides the direction, not the button's checked state, since a double click on the
    // bar also gets here and does not toggle the button.
    if (m_bMax) {
        m_pBtnMax->setText(Glyph(0xE6AD));
        m_pBtnMax->setToolTip(Tr("Max"));
        m_bMax = false;
        Q_EMIT SignalNormal();
    } else {
        m_pBtnMax->setText(Glyph(0xE6C1));
        m_pBtnMax->setToolTip(Tr("Restore"));
        m_bMax = true;
        Q_EMIT SignalMax();
    }
}

void TitleBarWidget::mouseDoubleClickEvent(QMouseEvent*)
{
    OnBtnMax();
}

// Takes the user manager's answers by event type: 1005 for logout, 1028 for the avatar, 1006 for
// the password. It touches no widgets and only emits, as it may run outside the GUI thread.
int TitleBarWidget::OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (!pEvent)
        return 0;
    if (pEvent->iType == 1005) {
        {
            // An answer counts only if OnLogout listed its number, and removing the number makes
            // it count once. The inner block releases the mutex before the emit, which on the same
            // thread would run the logout slots directly.
            QMutexLocker lock(&m_mutexSeq);
            if (!m_listSeq.removeOne(pEvent->iSeq))
                return 0;
        }
        Q_EMIT SignalLogoutEvent(pEvent->iResult);
    } else if (pEvent->iType == 1028) {
        Q_EMIT SignalModifyUserIcon(pEvent->iResult);
    } else if (pEvent->iType == 1006) {
        Q_EMIT SignalModifyPasswordEvent(pEvent->iResult);
    }
    return 0;
}

// Notify events are not used by the title bar; the answers it waits for come through OnLogicEvent.
int TitleBarWidget::OnNotifyEvent(ZRLogic::ZRLogicEvent*)
{
    return 0;
}
