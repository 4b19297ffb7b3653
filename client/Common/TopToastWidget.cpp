/*
 * Places the toast as a window of its own: the slide is worked out in the parent's coordinates,
 * turned into screen coordinates and then handed to the base class, which runs it.
 */
#include "Common/TopToastWidget.h"

#include <QGuiApplication>
#include <QScreen>

#include "Common/TranslucentWindow.h"

namespace {

QSize DesktopSize()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualSize() : QSize();
}

}  // namespace

TopToastWidget::TopToastWidget(QWidget* parent)
    : ToastWidget(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    TranslucentWindow::Apply(this);
}

// Not virtual in the base, so a call through a ToastWidget pointer would run the base's placement
// instead.
void TopToastWidget::ShowToast(const ToastParam_t& param)
{
    m_iStartY = param.startY;
    m_iEndY = param.endY;
    ApplyLook(param, DesktopSize().width());
    const QRect area = param.parent ? param.parent->rect() : QRect(QPoint(0, 0), DesktopSize());
    if (m_iStartY == -1 || m_iEndY == -1) {
        // The default end depends on the toast's height, hence ApplyLook first. With an area 698
        // high and a toast of 48, it slides from 80 to 100.
        m_iEndY = (2 * (area.height() - height())) / 13;
        m_iStartY = m_iEndY - 20;
    }
    const int x = (area.width() - width()) / 2;
    m_ptStart = QPoint(x, m_iStartY);
    m_ptEnd = QPoint(x, m_iEndY);
    if (param.parent) {
        m_ptStart = param.parent->mapToGlobal(m_ptStart);
        m_ptEnd = param.parent->mapToGlobal(m_ptEnd);
    }
    const int desktopWidth = DesktopSize().width();
    // Both ends get the same x, so the slide stays vertical.
    if (m_ptStart.x() < 0) {
        m_ptStart.setX(0);
        m_ptEnd.setX(0);
    } else if (m_ptStart.x() + width() > desktopWidth) {
        m_ptStart.setX(desktopWidth - width());
        m_ptEnd.setX(desktopWidth - width());
    }
    StartShow();
}

void TopToastWidget::OnStartHide()
{
    // Slides back from the stored end point to the stored start point, in screen coordinates.
    ToastWidget::OnStartHide();
}
