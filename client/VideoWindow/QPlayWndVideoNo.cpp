/*
 * Turns one integer state into what a cell without video looks like. SetVideoState is the hub: it
 * clears the old look, starts or stops the frame timer, styles the picture, sets the text, shows
 * the state's buttons and stores the state last. paintEvent reads the stored state and frame
 * counter, so the loading frames and the logo are painted, while picture, text and buttons are
 * child widgets. A picture click reports the stored state, three of the buttons report a fixed
 * number, and the other three have a signal of their own. State changes and resizes both run
 * FitText, since the text's height depends on both.
 */
#include "VideoWindow/QPlayWndVideoNo.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>

#include "Common/QCommon.h"
#include "KTGui/KTNormalImpPushButton.h"
#include "KTGui/KTNormalPushButton.h"
#include "System/QSystem.h"
#include "ui_QPlayWndVideoNo.h"
#include "vtl/DPrintLog.h"

namespace {

// Both ends are inclusive and must match the cases in StatePicture: a state outside 4 to 14 gets
// no picture even if the switch returns a path. From 12 on the picture is a button, below that a
// label.
constexpr int kFirstPictureState = 4;
constexpr int kLastPictureState = 14;
constexpr int kFirstClickableState = 12;

}  // namespace

// States 5 to 11 share one picture, so only their text tells them apart.
QString QPlayWndVideoNo::StatePicture(int iState)
{
    switch (iState) {
    case 4:
        return QStringLiteral("./Skin/theme1/realplay/video_offline.png");
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
        return QStringLiteral("./Skin/theme1/realplay/video_error.png");
    case 12:
        return QStringLiteral("./Skin/theme1/realplay/video_refresh.png");
    case 13:
        return QStringLiteral("./Skin/theme1/realplay/video_lock.png");
    case 14:
        return QStringLiteral("./Skin/theme1/realplay/rtspLock.png");
    default:
        return QString();
    }
}

// The text is translated at the time of the call; a label already filled keeps its wording until
// the next state change. State 4 with the extra "3 days" gives "Device Offline: 3 days", and
// without it no colon is added.
QString QPlayWndVideoNo::StateText(int iState, const QString& strExtra)
{
    switch (iState) {
    case 4:
        return strExtra.isEmpty() ? tr("Device Offline") : tr("Device Offline") + QStringLiteral(": ") + strExtra;
    case 5:
        return tr("Device has been delete.");
    case 6:
        return tr("No right");
    case 7:
    case 8:
        return tr("Network is abnormal,please check network!");
    case 9:
        return tr("No local record");
    case 10:
        return tr("No record");
    case 11:
        return tr("No sd card");
    case 12:
        return tr("Disconnected, click refresh");
    case 13:
        return tr("Please input right user-defined password");
    case 14:
        return tr("Please input right device password");
    case 15:
        return tr("Playback finished");
    case 16:
        return tr("Please open camera to play video");
    case 17:
        return tr("Video has been played in long time, are you sure to continue?");
    case 18:
        return tr("No cloud record");
    default:
        return QString();
    }
}

// The picture is a strip of frames side by side, and the border-image numbers cut it from the top,
// right, bottom and left. With 50-pixel frames in a strip 200 wide, the normal rule cuts 150 from
// the right and leaves 0 to 50, hover leaves 50 to 100 and pressed 100 to 150.
QString QPlayWndVideoNo::PictureStyle(const QString& strPath, int iIconSize, bool bClickable)
{
    QString style = bClickable
                        ? QStringLiteral("QPushButton{\tborder-width: 0;\tborder-image:url(strBorderImage) 0 iSize*3 0 0;}"
                                         "QPushButton:hover{\tborder-image:url(strBorderImage) 0 iSize*2 0 iSize*1;}"
                                         "QPushButton:pressed{\tborder-image:url(strBorderImage) 0 iSize*1 0 iSize*2;}")
                        : QStringLiteral("QLabel{\tborder-width: 0;\tborder-image:url(strBorderImage) 0 iSize*3 0 0;}");
    // replace() changes every occurrence, so one call fills the path into all three button rules.
    style.replace(QStringLiteral("strBorderImage"), strPath, Qt::CaseSensitive);
    style.replace(QStringLiteral("iSize*3"), QString::number(iIconSize * 3), Qt::CaseSensitive);
    style.replace(QStringLiteral("iSize*2"), QString::number(iIconSize * 2), Qt::CaseSensitive);
    style.replace(QStringLiteral("iSize*1"), QString::number(iIconSize), Qt::CaseSensitive);
    return style;
}

// Needs m_pBtnArea and its layout to be in place, as both are used unchecked. The area becomes the
// button's parent and so deletes it.
template <class Button>
Button* QPlayWndVideoNo::AddButton(const char* pszName, const QString& strText)
{
    auto* button = new Button(m_pBtnArea);
    button->setObjectName(QString::fromLatin1(pszName));
    button->setText(strText);
    button->setToolTip(strText);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    button->setMinimumHeight(30);
    button->setCursor(Qt::PointingHandCursor);
    // Buttons start hidden and take no room in the layout until SetVideoState shows the ones its
    // state needs.
    button->hide();
    m_pBtnArea->layout()->addWidget(button);
    return button;
}

QPlayWndVideoNo::QPlayWndVideoNo(QWidget* parent) : QWidget(parent), ui(new Ui::QPlayWndVideoNo)
{
    ui->setupUi(this);
    // Lets the first and last items of both rows stretch, when they are spacers, so that what
    // stands between them is centred. Each row must hold at least one item.
    for (QBoxLayout* layout : {static_cast<QBoxLayout*>(ui->hLayout1), static_cast<QBoxLayout*>(ui->hLayout2)})
        for (int i : {0, layout->count() - 1})
            if (QSpacerItem* spacer = layout->itemAt(i)->spacerItem())
                spacer->changeSize(20, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);

    m_pBtnArea = ui->wgtBtnArea;
    // The layout has to be installed before the first AddButton call, which adds to it.
    auto* areaLayout = new QHBoxLayout(m_pBtnArea);
    areaLayout->setSpacing(20);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    // The order of these calls is the order of the buttons in the row.
    m_btnRePlay = AddButton<KTGUI::KTNormalImpPushButton>("m_btnRePlay", tr("Replay"));
    m_btnCancelMask = AddButton<KTGUI::KTNormalImpPushButton>("m_btnCancelMask", tr("Cancel Mask"));
    m_btnContinuePlay = AddButton<KTGUI::KTNormalPushButton>("m_btnContinuePlay", tr("Continue play"));
    m_btnBuy = AddButton<KTGUI::KTNormalImpPushButton>("m_btnBuy", tr("Buy unlimited play service"));
    m_btnBuyCloud = AddButton<KTGUI::KTNormalImpPushButton>("m_btnBuyCloud", tr("Buy Cloud Service(button)"));
    m_btnOpenAlarm = AddButton<KTGUI::KTNormalImpPushButton>("m_btnOpenAlarm", tr("Enable Alarm(button)"));

    connect(ui->btnPixmap, &QPushButton::clicked, this, &QPlayWndVideoNo::OnBtnPixmap);
    connect(m_btnRePlay, &QPushButton::clicked, this, &QPlayWndVideoNo::OnBtnReplay);
    connect(m_btnContinuePlay, &QPushButton::clicked, this, &QPlayWndVideoNo::OnBtnContinuePlay);
    connect(m_btnCancelMask, &QPushButton::clicked, this, &QPlayWndVideoNo::OnBtnCancelMask);
    connect(m_btnBuy, &QPushButton::clicked, this, &QPlayWndVideoNo::OnBtnBuyUnlimit);
    connect(m_btnBuyCloud, &QPushButton::clicked, this, &QPlayWndVideoNo::OnBtnBuyCloud);
    connect(m_btnOpenAlarm, &QPushButton::clicked, this, &QPlayWndVideoNo::OnBtnOpenAlarm);

    // The image pointers are kept but not deleted by this class. They may be null, which
    // paintEvent checks before drawing.
    m_pLogo = QCommon::Instance()->GetLocalPic(QString::fromLatin1(kLogo));
    // The number is padded to three digits and counts from 1: index 0 loads video_loading_001.png,
    // index 15 video_loading_016.png.
    for (int i = 0; i < kLoadingFrames; ++i)
        m_pLoading[i] = QCommon::Instance()->GetLocalPic(
            QStringLiteral("./Skin/theme1/realplay/loading/video_loading_%1.png").arg(i + 1, 3, 10, QLatin1Char('0')));
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &QPlayWndVideoNo::OnTimeOut);
}

// The timer and the child widgets go with the object tree; ui only holds pointers to the widgets
// and needs its own delete.
QPlayWndVideoNo::~QPlayWndVideoNo()
{
    if (m_pTimer->isActive())
        m_pTimer->stop();
    delete ui;
}

// Reads the timer itself instead of a flag; SetVideoState runs it in state 2 only.
bool QPlayWndVideoNo::IsAnimating() const
{
    return m_pTimer->isActive();
}

void QPlayWndVideoNo::HideAllBtnAreaBtns()
{
    if (!m_pBtnArea) {
        VTL_LOG("QPlayWndVideoNo::HideAllBtnAreaBtns", 6, "NULL");
        return;
    }
    // Searches all descendants, so a button added to the area later is hidden too without a change
    // here.
    for (QPushButton* button : m_pBtnArea->findChildren<QPushButton*>())
        button->hide();
}

void QPlayWndVideoNo::SetVideoState(int iState, const QString& strExtra)
{
    // Repeating the same state and text must not restart the loading animation. A new mask already
    // holds state 0 with no extra text, so setting that changes nothing.
    if (iState == m_iState && strExtra == m_strExtra)
        return;
    // Everything is switched off first, so each branch below only has to turn on what its state
    // shows.
    m_bShowText = false;
    m_bShowPixmap = false;
    m_bPixmapClickable = false;
    m_pBtnArea->hide();
    HideAllBtnAreaBtns();

    if (iState == 2) {
        // The animation begins at its first frame. A timer already running is left alone, because
        // start() would begin its interval again.
        m_iFrame = 0;
        if (!m_pTimer->isActive())
            m_pTimer->start(kLoadingMs);
    } else if (m_pTimer->isActive()) {
        m_pTimer->stop();
    }

    m_strText.clear();
    if (iState >= kFirstPictureState && iState <= kLastPictureState) {
        m_bShowPixmap = true;
        // State 9 thus gets the plain label and state 12 the button; only the widget about to be
        // shown is restyled.
        m_bPixmapClickable = iState >= kFirstClickableState;
        const QString style = PictureStyle(StatePicture(iState), m_iIconSize, m_bPixmapClickable);
        if (m_bPixmapClickable)
            ui->btnPixmap->setStyleSheet(style);
        else
            ui->lblPixmap->setStyleSheet(style);
        m_bShowText = true;
        m_strText = StateText(iState, strExtra);
    } else if (iState >= 15 && iState <= 18) {
        m_bShowText = true;
        m_strText = StateText(iState, strExtra);
        switch (iState) {
        case 15:
            m_btnRePlay->show();
            break;
        case 16:
            m_btnCancelMask->show();
            break;
        case 17:
            m_btnContinuePlay->show();
            // The purchase button joins the continue button only while QSystem's Native flag is
            // set.
            if (QSystem::Instance()->Native)
                m_btnBuy->show();
            break;
        // Only state 18 gets here, as the range check above has let through 15 to 18.
        default:
            m_btnBuyCloud->show();
            m_btnOpenAlarm->show();
            break;
        }
        m_pBtnArea->show();
    }

    // The text must be in the label before FitText, which measures it.
    ui->lblText->setText(m_strText);
    ui->lblText->setVisible(m_bShowText);
    FitText();
    // At most one of the two picture widgets is visible, and neither is in states without a
    // picture.
    ui->btnPixmap->setVisible(m_bShowPixmap && m_bPixmapClickable);
    ui->lblPixmap->setVisible(m_bShowPixmap && !m_bPixmapClickable);

    // Logged before m_iState is overwritten, so that the line shows both the old and the new
    // state.
    VTL_LOG("QPlayWndVideoNo::SetVideoState", 2, "set VideoState [%d] to [%d]", m_iState, iState);
    m_iState = iState;
    m_strExtra = strExtra;
    // Going from state 2 to 3 changes only what paintEvent draws, so a repaint has to be asked
    // for.
    update();
}

void QPlayWndVideoNo::OnBtnPixmap()
{
    if (m_iState == 12 || m_iState == 13 || m_iState == 14)
        emit SignalVideoEvent(m_iState);
    else
        VTL_LOG("QPlayWndVideoNo::OnBtnPixmap", 2, "ignore click");
}

void QPlayWndVideoNo::OnBtnReplay()
{
    emit SignalVideoEvent(15);
}

// Sends 12, the same value as a click on the refresh picture, so a receiver handles both alike.
// The mask itself stays in state 17 until it is given a new one.
void QPlayWndVideoNo::OnBtnContinuePlay()
{
    emit SignalVideoEvent(12);
}

void QPlayWndVideoNo::OnBtnCancelMask()
{
    emit SignalVideoEvent(16);
}

void QPlayWndVideoNo::OnBtnBuyUnlimit()
{
    emit sgnBtnBuyUnlimit();
}

void QPlayWndVideoNo::OnBtnBuyCloud()
{
    emit sgnBtnBuyCloud();
}

void QPlayWndVideoNo::OnBtnOpenAlarm()
{
    emit sgnBtnOpenAlarm();
}

// The counter keeps growing and is wrapped only when painting. With 16 frames of 250 ms one round
// takes 4 seconds.
void QPlayWndVideoNo::OnTimeOut()
{
    ++m_iFrame;
    update();
}

bool QPlayWndVideoNo::event(QEvent* event)
{
    return QWidget::event(event);
}

// The base class ignores the press, so Qt hands it on to the parent widget; the cell sees presses
// made on the mask this way.
void QPlayWndVideoNo::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
}

void QPlayWndVideoNo::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
}

void QPlayWndVideoNo::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setPen(m_bgColor);
    painter.setBrush(m_bgColor);
    painter.drawRect(rect());
    if (m_iState == 2) {
        // The remainder wraps the counter: 15 picks the last image and 16 the first again.
        const QImage* frame = m_pLoading[m_iFrame % kLoadingFrames];
        if (frame && !frame->isNull())
            painter.drawImage((width() - frame->width()) / 2, (height() - frame->height()) / 2, *frame);
    } else if (m_iState == 3) {
        if (!m_pLogo) {
            VTL_LOG("QPlayWndVideoNo::paintEvent", 6, "NULL");
            return;
        }
        const int w = m_pLogo->width();
        const int h = m_pLogo->height();
        // A small cell gets the logo at half size. A 120x60 logo in a 200x100 cell is drawn 60x30
        // at (70, 35).
        if (IsLargeLayout())
            painter.drawImage((width() - w) / 2, (height() - h) / 2, *m_pLogo);
        else
            painter.drawImage(QRect((width() - w / 2) / 2, (height() - h / 2) / 2, w / 2, h / 2), *m_pLogo);
    }
}

void QPlayWndVideoNo::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool bLarge = IsLargeLayout();
    ui->SpaceTitleBar->setVisible(bLarge);
    // Items 1 and 5 of the vertical layout must exist; their gaps shrink from 5 pixels to none in
    // a small cell.
    for (int i : {1, 5})
        if (QSpacerItem* spacer = ui->verticalLayout->itemAt(i)->spacerItem())
            spacer->changeSize(20, bLarge ? 5 : 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    FitText();
    // A spacer's changed size takes effect only once its layout is invalidated.
    ui->verticalLayout->invalidate();
}

void QPlayWndVideoNo::FitText()
{
    const bool bLarge = IsLargeLayout();
    QLabel* label = ui->lblText;
    // The style sheet sizes the text by this property (a font set here would yield to it).
    const QVariant large = label->property("large");
    // The property is unset on the first call, so the label is always polished once, then only
    // when the cell crosses the size limit. Qt does not apply property selectors again by itself,
    // hence unpolish and polish.
    if (!large.isValid() || large.toBool() != bLarge) {
        label->setProperty("large", bLarge);
        label->style()->unpolish(label);
        label->style()->polish(label);
    }
    // Read after polishing, which may have changed the label's font.
    QFont font = label->font();
    font.setPixelSize(bLarge ? 14 : 12);
    label->setFont(font);
    // One line's height, or as many lines as the text wraps to at the cell's width (a small
    // cell's text would be cut otherwise), at most half the cell.
    const int lineHeight = bLarge ? 40 : 20;
    const int needed = label->text().isEmpty() ? 0 : label->heightForWidth(qMax(1, width()));
    // A text needing 64 pixels in a 200x100 cell gets 50, half the cell. In a cell 30 high half
    // would be 15, so the line height of 20 wins.
    label->setFixedHeight(qMax(lineHeight, qMin(needed, height() / 2)));
}
