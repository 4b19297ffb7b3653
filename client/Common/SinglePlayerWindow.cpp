/*
 * Turns a state number into a text, a picture, a timer and a button, then paints from those
 * fields. SetVideoState updates them and asks for a repaint; paintEvent draws the mask only when
 * PaintFrame returns false. resizeEvent computes the rectangles that painting and mouse hit tests
 * share, so the picture and its click area stay together. A release on the picture becomes a
 * signal chosen by the current state.
 */
#include "Common/SinglePlayerWindow.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextOption>
#include <QTimer>

#include "KTGui/KTImpPushButton.h"

namespace {

QString GeneralText(const char* pszSource)
{
    return QCoreApplication::translate("QObject", pszSource);
}

bool IsHoverState(int iState)
{
    // State 16 reacts to clicks in mouseReleaseEvent but is left out here, so moving over its
    // picture gives neither the hand cursor nor the hover cell.
    return iState >= 12 && iState <= 15;
}

}  // namespace

SinglePlayerWindow::SinglePlayerWindow(QWidget* parent) : QWidget(parent), VideoSinkSurface(this)
{
    // Qt no longer clears the background, so each paint must cover the whole widget; PaintMask
    // does so with its first fill.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    m_pPicture = new QImage;
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &SinglePlayerWindow::OnTimeOut);
    // Names are zero-padded, 001 to 016. A file that fails to load still adds a null image, so the
    // list keeps 16 entries and the modulo in PaintMask cannot divide by zero.
    for (int i = 1; i <= 16; ++i)
        m_loading.append(
            QImage(QStringLiteral("./Skin/theme1/realplay/loading/video_loading_%1.png").arg(i, 3, 10, QLatin1Char('0'))));
    m_pBtnContinue = new KTGUI::KTImpPushButton(this);
    m_pBtnContinue->setText(tr("Continue play"));
    m_pBtnContinue->setFixedSize(120, 40);
    m_pBtnContinue->hide();
    connect(m_pBtnContinue, &QPushButton::clicked, this, &SinglePlayerWindow::SignalContinueVideo);
}

SinglePlayerWindow::~SinglePlayerWindow()
{
    if (m_pTimer->isActive())
        m_pTimer->stop();
    // The timer and button are children that Qt deletes; QImage is no QObject, so it is freed by
    // hand.
    delete m_pPicture;
}

bool SinglePlayerWindow::IsAnimating() const
{
    return m_pTimer->isActive();
}

void SinglePlayerWindow::LoadPicture(const char* pszPath)
{
    m_pPicture->load(QString::fromLatin1(pszPath));
}

void SinglePlayerWindow::SetVideoState(int iState, const QString& strExtra)
{
    m_iState = iState;
    if (iState != 17)
        m_pBtnContinue->hide();
    // The timer runs only in state 2. Setting state 2 again goes back to the first picture but
    // leaves the running timer's rhythm alone.
    if (iState == 2) {
        m_iFrame = 0;
        if (!m_pTimer->isActive())
            m_pTimer->start(kLoadingMs);
    } else if (m_pTimer->isActive()) {
        m_pTimer->stop();
    }

    switch (iState) {
    case 0:
    case 1:
        m_strText.clear();
        m_bShowPicture = false;
        break;
    case 4:
        m_strText = strExtra.isEmpty() ? tr("Device Offline") : tr("Device Offline") + QLatin1Char(':') + strExtra;
        m_bShowPicture = true;
        LoadPicture("./Skin/theme1/realplay/video_offline.png");
        break;
    case 6:
        m_strText = GeneralText("No right to open camera");
        m_bShowPicture = false;
        break;
    case 12:
        m_strText = GeneralText("Disconnected, click refresh");
        m_bShowPicture = true;
        LoadPicture("./Skin/theme1/realplay/video_refresh.png");
        break;
    case 13:
        m_strText = GeneralText("Please input right user-defined password");
        m_bShowPicture = true;
        LoadPicture("./Skin/theme1/realplay/video_lock.png");
        break;
    case 14:
        m_strText = GeneralText("Please input right device password");
        m_bShowPicture = true;
        LoadPicture("./Skin/theme1/realplay/rtspLock.png");
        break;
    case 15:
        m_strText = GeneralText("Play finished, clicked to replay");
        m_bShowPicture = true;
        LoadPicture("./Skin/theme1/realplay/video_replay.png");
        break;
    case 16:
        m_strText = GeneralText("Please open camera to play video");
        m_bShowPicture = true;
        LoadPicture("./Skin/theme1/realplay/cover.png");
        break;
    case 17:
        m_strText = tr("Video has been played in %1 minutes.Are you sure to continue ?").arg(kLongPlayMinutes);
        // bottom() is the last row inside the rectangle: at 640 x 480 the text spans rows 200 to
        // 239, so the 120-wide button lands at (260, 239).
        m_pBtnContinue->move((width() - m_pBtnContinue->width()) / 2, m_rcLongPlayText.bottom());
        m_pBtnContinue->show();
        break;
    default:
        break;
    }
    update();
}

void SinglePlayerWindow::SetText(const QString& strText)
{
    m_strText = strText;
    update();
}

void SinglePlayerWindow::OnTimeOut()
{
    ++m_iFrame;
    update();
}

void SinglePlayerWindow::mousePressEvent(QMouseEvent* event)
{
    const bool pressed = m_rcPicture.contains(event->pos());
    if (pressed != m_bPressed) {
        m_bPressed = pressed;
        update();
    }
}

void SinglePlayerWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_rcPicture.contains(event->pos()))
        return;
    // The flags are cleared before the signal, since a directly connected slot runs inside the
    // emit. Such a slot must not delete this window, because update() may still be called on it
    // afterwards.
    const bool changed = m_bPressed;
    m_bPressed = false;
    m_bHover = false;
    switch (m_iState) {
    case 12:
        emit SignalRefreshVideo();
        break;
    case 13:
        emit SignalUnlockVideo();
        break;
    case 14:
        emit SignalUnlockDevice();
        break;
    case 15:
        emit SignalReplayVideo();
        break;
    case 16:
        emit SignalOpenCameraAndPlayVideo();
        break;
    default:
        break;
    }
    if (changed)
        update();
}

void SinglePlayerWindow::mouseMoveEvent(QMouseEvent* event)
{
    const bool hover = m_rcPicture.contains(event->pos()) && IsHoverState(m_iState);
    setCursor(hover ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (hover != m_bHover) {
        m_bHover = hover;
        update();
    }
}

void SinglePlayerWindow::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    if (!PaintFrame(painter, rect()))
        PaintMask(painter);
}

void SinglePlayerWindow::PaintMask(QPainter& painter)
{
    painter.fillRect(rect(), QColor(102, 102, 102));
    if (m_iState == 2) {
        // The counter grows freely and is wrapped here: count 17 shows index 1, and at 300 ms a
        // tick the loop takes 4.8 seconds.
        const QImage& frame = m_loading.at(m_iFrame % m_loading.size());
        painter.drawImage((width() - frame.width()) / 2, (height() - frame.height()) / 2, frame);
        return;
    }
    if (m_bShowPicture) {
        // The picture is read as a row of 50-pixel cells: normal at x 0, hover at 50, pressed at
        // 100. A press without hover still shows the first cell.
        const int frame = !m_bHover ? 0 : (m_bPressed ? 2 : 1);
        painter.drawImage(m_rcPicture, *m_pPicture, QRect(frame * kPictureSide, 0, kPictureSide, kPictureSide));
    }
    painter.setPen(Qt::white);
    QTextOption option(Qt::AlignTop | Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.drawText(m_iState == 17 ? m_rcLongPlayText : m_rcText, m_strText, option);
}

void SinglePlayerWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // At 640 x 480 the picture covers rows 190 to 239 and the text starts at 250, leaving ten rows
    // between them.
    m_rcPicture = QRect((w - kPictureSide) / 2, (h - 100) / 2, kPictureSide, kPictureSide);
    m_rcText = QRect(0, (h + 20) / 2, w, 40);
    m_rcLongPlayText = QRect(0, (h - 80) / 2, w, 40);
    SetFrameSize(event->size());
}
