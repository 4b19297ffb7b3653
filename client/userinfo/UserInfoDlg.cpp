#include "userinfo/UserInfoDlg.h"

#include <QColor>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "Common/QCommon.h"
#include "Common/TranslucentWindow.h"
#include "Common/ScaledPictureLoader.h"
#include "MainFrame/QGRTClientApp.h"
#include "userinfo/UserInfoDraw.h"

namespace {

void DrawPicture(QPainter* painter, const QString& path, const QRect& target)
{
    const QImage* image = QCommon::Instance()->GetLocalPic(path);
    if (image && !image->isNull())
        painter->drawImage(target, *image);
}

}  // namespace

QString UserInfoDlg::ElidedNickName(const QString& strNickName)
{
    QFont font;
    font.setPixelSize(19);
    return QFontMetrics(font).elidedText(strNickName, Qt::ElideRight, 140);
}

UserInfoDlg::UserInfoDlg(QWidget* parent, bool bNewVersion) : QDlgSkin(parent), m_bNewVersion(bNewVersion)
{
    setObjectName(QStringLiteral("UserInfoDlg"));
    setWindowTitle(QStringLiteral("UserInfoDlg"));
    setFixedSize(262, 242);
    m_pLayout = new QVBoxLayout(this);
    m_pLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    m_pLayout->setSpacing(0);
    m_pLayout->setContentsMargins(6, 6, 6, 6);
    m_pWgtBG = new UserInfoDraw(this);
    m_pWgtBG->setObjectName(QStringLiteral("wgtBG"));
    m_pWgtBG->setMinimumHeight(20);
    auto* inner = new QVBoxLayout(m_pWgtBG);
    inner->setObjectName(QStringLiteral("verticalLayout"));
    inner->setSpacing(0);
    inner->setContentsMargins(0, 0, 0, 0);
    m_pLayout->addWidget(m_pWgtBG);

    SetDrawBorder(false);
    TranslucentWindow::Apply(this);
    // The name and the two buttons stand at fixed points of the pop-up, so its room stays.
    TranslucentWindow::GiveShadow(m_pWgtBG, 6, TranslucentWindow::Room::kKeep);
    m_pWgtBG->SetUserInfoDlg(this);
    m_pWgtBG->setMouseTracking(true);

    const QString nickName = theClientApp.m_strNickName;
    m_pLabNickName = new QLabel(this);
    m_pLabNickName->setObjectName(QStringLiteral("labNickName"));
    m_pLabNickName->setGeometry(91, 96, 140, 25);
    m_pLabNickName->setText(ElidedNickName(nickName));
    m_pLabNickName->setToolTip(nickName);

    m_pBtnSystemConfig = new QPushButton(this);
    m_pBtnSystemConfig->setObjectName(QStringLiteral("btnSystemConfig"));
    m_pBtnSystemConfig->setGeometry(26, 155, 200, 20);
    m_pBtnSystemConfig->setCursor(Qt::PointingHandCursor);
    m_pBtnSystemConfig->setIconSize(QSize(20, 20));
    m_pBtnSystemConfig->setIcon(QIcon(QStringLiteral("./Skin/theme1/common/usrInfo_setting.svg")));
    m_pBtnSystemConfig->setText(tr("System Config"));
    m_pBtnLogout = new QPushButton(this);
    m_pBtnLogout->setObjectName(QStringLiteral("btnLogout"));
    m_pBtnLogout->setGeometry(26, 191, 200, 20);
    m_pBtnLogout->setCursor(Qt::PointingHandCursor);
    m_pBtnLogout->setIconSize(QSize(20, 20));
    m_pBtnLogout->setIcon(QIcon(QStringLiteral("./Skin/theme1/common/usrInfo_logout.svg")));
    m_pBtnLogout->setText(tr("Logout"));

    connect(m_pBtnLogout, &QPushButton::clicked, this, &UserInfoDlg::OnLogout);
    // The relay first, then the pop-up hides.
    connect(m_pBtnSystemConfig, &QPushButton::clicked, this, &UserInfoDlg::SignalUserToSystemConfig);
    connect(m_pBtnSystemConfig, &QPushButton::clicked, this, &UserInfoDlg::OnBtnClicked);

    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setMouseTracking(true);
}

void UserInfoDlg::SetUserImage(QString path)
{
    m_strImagePath = path;
    m_imgUser = QImage();
    m_pWgtBG->update();
    // Decoded off the GUI thread at the picture area's size; nothing is drawn for a picture
    // that is refused or not a picture.
    ScaledPictureLoader::Instance()->Load(path, PictureArea().size(), Qt::IgnoreAspectRatio, this,
                                          [this, path](const QImage& picture) {
                                              if (path != m_strImagePath)
                                                  return;
                                              m_imgUser = picture;
                                              m_pWgtBG->update();
                                          });
}

void UserInfoDlg::SetNewVersionFlag(bool bNewVersion)
{
    m_bNewVersion = bNewVersion;
    m_pWgtBG->update();
}

void UserInfoDlg::SetAccount(QString /*strAccount*/) {}

void UserInfoDlg::SetCountry(const QString& /*strCountry*/) {}

void UserInfoDlg::SetNickName(QString /*strNickName*/) {}

void UserInfoDlg::DrawUserInfo(QPainter* painter)
{
    // Where nothing composites the pop-up is shaped to the card and has no shadow: the card is
    // square, as the window, and keeps a border of its own, so that it stands out from a white
    // page below it.
    const bool composited = property("translucent").toBool();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    const int radius = composited ? 10 : 0;
    painter->drawRoundedRect(m_pWgtBG->rect(), radius, radius, Qt::AbsoluteSize);

    const QImage* background = QCommon::Instance()->GetLocalPic(QStringLiteral("./Skin/theme1/common/UserBg.png"));
    if (background && !background->isNull())
        painter->drawImage(QPoint(0, 0), *background);
    if (!m_imgUser.isNull())
        painter->drawImage(PictureArea(), m_imgUser);
    DrawPicture(painter, QStringLiteral("./Skin/theme1/common/userInfo_mask.png"), PictureArea());
    if (m_bHover)
        DrawPicture(painter, QStringLiteral("./Skin/theme1/common/modifyImageNotify.png"), PictureArea());
    if (m_bNewVersion) {
        const QColor red(0xff, 0x5d, 0x5c);
        // The button's corner in the pop-up's coordinates, used as they are on the card.
        const QPoint corner = mapFromGlobal(m_pBtnSystemConfig->mapToGlobal(QPoint(0, 0)));
        painter->setPen(QPen(red, 1));
        painter->setBrush(red);
        painter->drawEllipse(QRect(corner.x() - 6, corner.y() - 6, 6, 6));
    }
    if (!composited) {
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QColor(0xdd, 0xdd, 0xdd));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(m_pWgtBG->rect().adjusted(0, 0, -1, -1));
    }
}

bool UserInfoDlg::InPictureArea(const QPoint& posInDialog) const
{
    return PictureArea().contains(m_pWgtBG->mapFrom(this, posInDialog));
}

void UserInfoDlg::OnLogout()
{
    if (QCommon::ShowMsgBox(parentWidget(), tr("Are you sure to logout?"), 3, -1) != 1)
        return;
    Q_EMIT SignalLogout();
    hide();
}

void UserInfoDlg::OnBtnClicked()
{
    hide();
}

bool UserInfoDlg::event(QEvent* event)
{
    // The desktop draws no shadow of its own for a pop-up here, so only the card's shadow shows.
    return QDlgSkin::event(event);
}

void UserInfoDlg::mousePressEvent(QMouseEvent* event)
{
    // A plain widget's press: the pop-up is not dragged, and a press outside closes it.
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && InPictureArea(event->pos())) {
        Q_EMIT SignalOpenModifyImage();
        hide();
    }
    setCursor(Qt::ArrowCursor);
}

void UserInfoDlg::mouseMoveEvent(QMouseEvent* event)
{
    const bool hover = InPictureArea(event->pos());
    setCursor(hover ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (hover != m_bHover) {
        m_bHover = hover;
        m_pWgtBG->update();
    }
}

void UserInfoDlg::keyPressEvent(QKeyEvent* event)
{
    // Not the skin's (which swallows every key): Escape closes the pop-up.
    QWidget::keyPressEvent(event);
}

void UserInfoDlg::leaveEvent(QEvent* event)
{
    setCursor(Qt::ArrowCursor);
    QDlgSkin::leaveEvent(event);
}

void UserInfoDlg::paintEvent(QPaintEvent* event)
{
    QDlgSkin::paintEvent(event);
}

void UserInfoDlg::resizeEvent(QResizeEvent* event)
{
    QDlgSkin::resizeEvent(event);
}

void UserInfoDlg::showEvent(QShowEvent* event)
{
    m_pWgtBG->repaint();
    QDlgSkin::showEvent(event);
}
