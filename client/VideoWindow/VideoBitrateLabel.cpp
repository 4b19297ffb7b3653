/*
 * Draws a cell's receive rate as centred white text: a one-second timer turns the samples into a
 * text, and the paint shows the last text stored.
 */
#include "VideoWindow/VideoBitrateLabel.h"

#include <QPainter>
#include <QTextOption>
#include <QTimer>

VideoBitrateLabel::VideoBitrateLabel(QWidget* parent) : QWidget(parent)
{
    setFixedSize(100, 20);
    setAttribute(Qt::WA_TranslucentBackground);
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &VideoBitrateLabel::OnTimeOut);
    m_pTimer->start(1000);
}

void VideoBitrateLabel::OnTimeOut()
{
    // Ticked before the visibility test, so the sampling keeps its one-second rhythm while the
    // label is hidden.
    const int rate = m_samples.Tick();
    if (isVisible()) {
        m_strText = QString::number(rate) + QStringLiteral("KB/s");
        update();
    }
}

void VideoBitrateLabel::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, 100, 20), m_strText, QTextOption(Qt::AlignCenter));
}
