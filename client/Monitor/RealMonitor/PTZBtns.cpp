#include "Monitor/RealMonitor/PTZBtns.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "Common/TranslucentWindow.h"

namespace {

const char kBg[] = "./Skin/theme1/common/PTZ_bg.png";
const char kNormal[] = "./Skin/theme1/common/PTZ_normal.png";
const char kHover[] = "./Skin/theme1/common/PTZ_hover.png";
const char kDisable[] = "./Skin/theme1/common/PTZ_disable.png";
const char kPressed[] = "./Skin/theme1/common/PTZ_pressed.png";

// The available area of the primary screen (empty without a screen).
QSize AvailableSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}

}  // namespace

PTZBtns::PTZBtns(QWidget* parent, bool bFourDirection)
    : QFrame(parent)
    , m_bFourDirection(bFourDirection)
{
    setObjectName(QStringLiteral("PTZBtns"));
    setMouseTracking(true);
    // A missing file gives an empty pixmap: without the background the pad is 0 x 0.
    m_pixBg = QPixmap(QString::fromLatin1(kBg));
    m_pixNormal = QPixmap(QString::fromLatin1(kNormal));
    m_pixHover = QPixmap(QString::fromLatin1(kHover));
    m_pixDisable = QPixmap(QString::fromLatin1(kDisable));
    m_pixPressed = QPixmap(QString::fromLatin1(kPressed));
    m_ptCenter = QPoint(m_pixBg.width() / 2, m_pixBg.height() / 2);
    m_dTan = PTZPadGeometry::SectorTangents();
    m_iArrowWidth = m_pixNormal.width();
    m_iArrowHeight = m_pixNormal.height();

    setFixedSize(m_pixBg.size());
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    // Round by its mask, so the corners never show, composited or not; translucent (soft disc
    // edge) only where the desktop composites.
    TranslucentWindow::Apply(this);
    const QRegion disc = DiscRegion(size());
    if (!disc.isEmpty())
        setMask(disc);

    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &PTZBtns::OnTimeOut);
}

PTZBtns::~PTZBtns()
{
    m_pTimer->stop();
}

QRegion PTZBtns::DiscRegion(const QSize& size)
{
    if (size.isEmpty())
        return QRegion();
    return QRegion(QRect(QPoint(0, 0), size), QRegion::Ellipse);
}

void PTZBtns::ShowPad(bool bShow)
{
    // A window manager that minimises the window the pad floats over minimises the pad with it
    // (it is that window's tool window), and the pad keeps that state once hidden. Shown so, it
    // would ask the window manager to map it minimised, which minimises the whole group again:
    // the main window and the grid with it. It shows as a normal window.
    if (bShow && isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    setVisible(bShow);
    if (bShow)
        raise();
}

void PTZBtns::FloatOver(QWidget* owner, bool bStayOnTop)
{
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, bStayOnTop);
    if (owner == parentWidget() && flags == windowFlags())
        return;
    // A new owner or new flags hide the window: a visible pad is shown again where it was.
    const bool visible = isVisible();
    const QPoint at = pos();
    setParent(owner, flags);
    move(at);
    if (visible)
        ShowPad(true);
}

void PTZBtns::SetFourDirection(bool bFourDirection)
{
    m_bFourDirection = bFourDirection;
    update();
}

void PTZBtns::SetEnable(bool bEnable)
{
    m_bEnable = bEnable;
    m_iBtnState = bEnable ? 0 : 3;
    update();
}

QString PTZBtns::GetDirectionName(int iDirection)
{
    return PTZPadGeometry::DirectionName(iDirection);
}

bool PTZBtns::Blocked(int iDirection) const
{
    return PTZPadGeometry::IsBlocked(iDirection, m_bFourDirection);
}

void PTZBtns::OnTimeOut()
{
    if (m_bPressed && m_iDirection != PTZPadGeometry::kNone && !Blocked(m_iDirection))
        emit SignalDirection(m_iDirection);
}

void PTZBtns::EndHold()
{
    m_pTimer->stop();
    const bool held = m_bPressed && m_iDirection != PTZPadGeometry::kNone && !Blocked(m_iDirection);
    m_bPressed = false;
    m_bMoving = false;
    if (held)
        emit SignalDirection(PTZPadGeometry::kStop);
}

void PTZBtns::mousePressEvent(QMouseEvent* event)
{
    if (m_iBtnState == 3)
        return;
    const int direction = PTZPadGeometry::HitTest(event->pos(), m_ptCenter, m_dTan, m_iMinRadius2, m_iMaxRadius2);
    m_iDirection = direction;
    if (direction == PTZPadGeometry::kNone) {
        // Outside the ring: a drag of the pad begins.
        m_iBtnState = 0;
        m_ptLastGlobal = event->globalPos();
        m_bMoving = true;
    } else {
        if (!Blocked(direction))
            emit SignalDirection(direction);
        m_iBtnState = 2;
        m_bPressed = true;
    }
    if (!m_pTimer->isActive())
        m_pTimer->start(kRepeatMs);
    update();
}

void PTZBtns::mouseMoveEvent(QMouseEvent* event)
{
    // A move with no button held while a direction is held or the pad dragged: the press's
    // release went elsewhere (a dialog ran in between). It ends here as the release ends it.
    if ((m_bPressed || m_bMoving) && event->buttons() == Qt::NoButton) {
        EndHold();
        m_iBtnState = m_bEnable ? 0 : 3;
    }
    // A held direction does not change while the button is down.
    if (m_iBtnState == 3 || m_bPressed)
        return;
    m_iDirection = PTZPadGeometry::HitTest(event->pos(), m_ptCenter, m_dTan, m_iMinRadius2, m_iMaxRadius2);
    m_iBtnState = m_iDirection != PTZPadGeometry::kNone ? 1 : 0;
    if (m_bMoving) {
        const QPoint wanted = pos() + (event->globalPos() - m_ptLastGlobal);
        move(PTZPadGeometry::ClampDrag(wanted, size(), AvailableSize()));
        m_ptLastGlobal = event->globalPos();
    }
    update();
}

void PTZBtns::mouseReleaseEvent(QMouseEvent* /*event*/)
{
    m_pTimer->stop();
    if (m_iBtnState != 3 && m_iDirection != PTZPadGeometry::kNone && m_bPressed && !Blocked(m_iDirection))
        emit SignalDirection(PTZPadGeometry::kStop);
    m_bPressed = false;
    m_bMoving = false;
    // A pad that is not enabled stays so (a click on it must not bring it back).
    m_iBtnState = m_bEnable ? 0 : 3;
    update();
}

void PTZBtns::leaveEvent(QEvent* event)
{
    // A direction held while the pointer leaves ends with a stop, so the head never keeps going.
    EndHold();
    m_iDirection = PTZPadGeometry::kNone;
    m_iBtnState = m_bEnable ? 0 : 3;
    update();
    QFrame::leaveEvent(event);
}

void PTZBtns::hideEvent(QHideEvent* event)
{
    EndHold();
    m_iDirection = PTZPadGeometry::kNone;
    m_iBtnState = m_bEnable ? 0 : 3;
    QFrame::hideEvent(event);
}

void PTZBtns::DrawArrow(QPainter& painter, const QPixmap& arrow, int iDirection, int iSide) const
{
    painter.save();
    painter.rotate(iDirection * 45.0);
    painter.drawPixmap(PTZPadGeometry::ArrowRect(iSide, QSize(m_iArrowWidth, m_iArrowHeight)), arrow);
    painter.restore();
}

void PTZBtns::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.drawPixmap(rect(), m_pixBg);
    const int side = qMin(m_pixBg.width(), m_pixBg.height());
    painter.translate(side / 2, side / 2);
    const QPixmap& arrow = m_bEnable ? m_pixNormal : m_pixDisable;
    if (!arrow.isNull()) {
        for (int d = 0; d < PTZPadGeometry::kDirections; ++d)
            DrawArrow(painter, arrow, d, side);
    }
    if (m_bEnable && (m_iBtnState == 1 || m_iBtnState == 2) && m_iDirection != PTZPadGeometry::kNone &&
        !Blocked(m_iDirection)) {
        const QPixmap& lit = m_iBtnState == 1 ? m_pixHover : m_pixPressed;
        if (!lit.isNull())
            DrawArrow(painter, lit, m_iDirection, side);
    }
}
