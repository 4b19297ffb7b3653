/*
 * Keeps a shrunk flag in step with a checkable button. A click flips the flag and emits the
 * signal, while setting the state from code stays silent because the slot listens to clicked,
 * which setChecked does not emit.
 */
#include "Monitor/Playback/ShrinkWidget.h"

#include <QPainter>
#include <QPushButton>

namespace {
const QColor kEdge(229, 229, 229);
}

ShrinkWidget::ShrinkWidget(QWidget* parent) : QFrame(parent)
{
    resize(23, 62);
    m_btnShrink = new QPushButton(this);
    m_btnShrink->setObjectName(QStringLiteral("m_btnShrink"));
    m_btnShrink->setGeometry(2, 6, 18, 50);
    m_btnShrink->setCheckable(true);
    m_btnShrink->setChecked(false);
    m_btnShrink->setCursor(Qt::PointingHandCursor);
    connect(m_btnShrink, &QPushButton::clicked, this, &ShrinkWidget::OnShrinkBtnClicked);
}

void ShrinkWidget::SetShrink(bool bShrink)
{
    m_bShrink = bShrink;
    m_btnShrink->setChecked(bShrink);
}

// The checkable button has already toggled its own mark when clicked arrives, so only the flag
// needs flipping here.
void ShrinkWidget::OnShrinkBtnClicked()
{
    m_bShrink = !m_bShrink;
    emit SignalShrink(m_bShrink);
}

void ShrinkWidget::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // The fill covers what the base class drew, so the edge lines must follow it.
    painter.fillRect(rect(), Qt::white);
    painter.setPen(kEdge);
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
}
