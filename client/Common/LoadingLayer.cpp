/*
 * Draws a white veil, with an optional turning picture, that follows the visibility of the page it
 * stands for. Start and Stop set the running flag, and Follow turns that flag plus the owner's
 * state into shown or hidden. Event filters on the owner and its window call Follow again when
 * either is shown or changes state, so a veil started over a hidden page appears later without a
 * second Start.
 */
#include "Common/LoadingLayer.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include "Common/ModalPrompts.h"
#include "Common/QCommon.h"
#include "Common/TranslucentWindow.h"

LoadingLayer::LoadingLayer(QWidget* parent, bool spinner, bool translucent)
    : QWidget(parent)
    , m_bTranslucent(translucent)
    , m_bSpinner(spinner)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    TranslucentWindow::Apply(this);
    m_pPicture = QCommon::Instance()->GetLocalPic(QString::fromLatin1(kPicture));
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &LoadingLayer::OnTimeOut);
    WatchOwner();
}

void LoadingLayer::SetOwner(QWidget* owner)
{
    m_pOwner = owner;
    WatchOwner();
    if (m_bRunning)
        Follow();
}

QWidget* LoadingLayer::Owner() const
{
    return m_pOwner ? m_pOwner.data() : parentWidget();
}

void LoadingLayer::WatchOwner()
{
    QWidget* owner = Owner();
    QWidget* window = owner ? owner->window() : nullptr;
    if (owner == m_pWatched && window == m_pWatchedWindow)
        return;
    // The old filters must go before the pointers are overwritten, or a former owner would go on
    // sending its events here.
    if (m_pWatched)
        m_pWatched->removeEventFilter(this);
    if (m_pWatchedWindow)
        m_pWatchedWindow->removeEventFilter(this);
    m_pWatched = owner;
    // Stays null when the owner is itself the window, so that one filter serves for both.
    m_pWatchedWindow = window != owner ? window : nullptr;
    if (owner)
        owner->installEventFilter(this);
    if (m_pWatchedWindow)
        m_pWatchedWindow->installEventFilter(this);
}

void LoadingLayer::Follow()
{
    if (!m_bRunning) {
        hide();
        return;
    }
    WatchOwner();  // the owner may have been placed in another window since
    QWidget* owner = Owner();
    // Shown only where the person sees the page: not over another program while the page's
    // window is minimised or hidden.
    if (owner && !ModalPrompts::PageShown(owner)) {
        hide();
        return;
    }
    // Only a veil that is a window takes the owner's rectangle, in screen coordinates; a child
    // veil keeps the geometry it was given.
    if (owner && isWindow())
        setGeometry(QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size()));
    show();
    raise();
}

bool LoadingLayer::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_pWatched || watched == m_pWatchedWindow) && m_bRunning) {
        // A hide that leaves the owner visible (its window minimised) hides the veil too; a
        // restore of the window shows it again.
        if (event->type() == QEvent::Hide)
            hide();
        else if (event->type() == QEvent::Show || event->type() == QEvent::WindowStateChange)
            Follow();
    }
    return QWidget::eventFilter(watched, event);
}

void LoadingLayer::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        WatchOwner();
}

bool LoadingLayer::IsTimerActive() const
{
    return m_pTimer->isActive();
}

void LoadingLayer::Start()
{
    m_iAngle = 0;
    if (m_bSpinner && !m_pTimer->isActive())
        m_pTimer->start(kStepMs);
    m_bRunning = true;
    // Needs the running flag already set, since Follow hides a veil that is not running.
    Follow();
}

void LoadingLayer::Stop()
{
    m_iAngle = 0;
    if (m_bSpinner)
        m_pTimer->stop();
    hide();
    m_bRunning = false;
}

void LoadingLayer::OnTimeOut()
{
    // Wraps after eight steps: 315 + 45 = 360 becomes 0.
    m_iAngle = (m_iAngle + 45) % 360;
    update();
}

void LoadingLayer::paintEvent(QPaintEvent* /*event*/)
{
    if (!m_bRunning)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), m_bTranslucent ? QColor(255, 255, 255, 178) : QColor(Qt::white));
    if (!m_bSpinner || !m_pPicture || m_pPicture->isNull())
        return;
    painter.translate(width() / 2, height() / 2);
    painter.rotate(m_iAngle);
    // With the origin moved to the middle of the veil, an offset of -13 centres a picture of 26 x
    // 26 and lets it turn about its own centre.
    painter.drawImage(QPoint(-13, -13), *m_pPicture);
}
