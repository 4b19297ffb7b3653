#include "Monitor/MonitorTabBG.h"

#include <QColor>
#include <QPainter>

namespace {
const QColor kBarColour(0xDD, 0xE3, 0xF3);
const QColor kPageColour(0xF5, 0xF8, 0xFF);
}  // namespace

MonitorTabBG::MonitorTabBG(QWidget* parent) : QWidget(parent) {}

void MonitorTabBG::SetCurrentButton(QWidget* button)
{
    m_pCurButton = button;
    update();
}

void MonitorTabBG::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect(), kBarColour);
    if (!m_pCurButton)
        return;

    const QPoint topLeft = mapFromGlobal(m_pCurButton->mapToGlobal(QPoint(0, 0)));
    const QRect button(topLeft, m_pCurButton->size());
    const int r = m_iRadius;
    // Squares in the page's colour above and below the button's right end, then the bar's
    // colour rounded into them: a concave corner joining the button to the page.
    painter.fillRect(QRect(button.right() - r, button.top() - r, r + 1, r + 1), kPageColour);
    painter.fillRect(QRect(button.right() - r, button.bottom(), r + 1, r + 1), kPageColour);
    painter.setBrush(kBarColour);
    painter.drawEllipse(QRect(button.right() - 2 * r, button.top() - 2 * r, 2 * r + 1, 2 * r));
    painter.drawEllipse(QRect(button.right() - 2 * r, button.bottom(), 2 * r + 1, 2 * r));
}
