/*
 * Draws the avatar over a ring driven by one looping animation. The animation writes the progress
 * property, SetProgress derives radius and alpha from it and asks for a repaint, and paintEvent
 * draws from those stored values.
 */
#include "MainFrame/LoginingIconLabel.h"

#include <QImage>
#include <QPainter>
#include <QPropertyAnimation>

LoginingIconLabel::LoginingIconLabel(QWidget* parent) : QLabel(parent, Qt::WindowFlags())
{
    m_pAnimation = new QPropertyAnimation(this, "m_iLoginingProgress", this);
    m_pAnimation->setDuration(1600);
    m_pAnimation->setKeyValueAt(0, 0);
    m_pAnimation->setKeyValueAt(0.5, 5000);
    m_pAnimation->setKeyValueAt(1, 10000);
    connect(m_pAnimation, &QPropertyAnimation::finished, this, &LoginingIconLabel::OnAnimationFinish);
    m_pAnimation->start();
}

int LoginingIconLabel::RingRadius(int iProgress, int iWidth)
{
    const int q = (iWidth - 120) / 2;
    // On a label 200 wide q is 40, so the radius goes from 60 (the avatar's edge) through 80 at
    // 5000 to 100, the label's edge.
    return static_cast<int>((q * iProgress) / 10000.0 + 60);
}

int LoginingIconLabel::RingAlpha(int iProgress)
{
    // Truncated to 114 at progress 0, 57 at 5000 and 0 at 10000.
    return static_cast<int>((1 - iProgress / 10000.0) * 114.75);
}

void LoginingIconLabel::SetProgress(int iProgress)
{
    m_iLoginingProgress = iProgress;
    m_iLoginingRadius = RingRadius(iProgress, width());
    m_iLoginingAlpha = RingAlpha(iProgress);
    update();
}

void LoginingIconLabel::OnAnimationFinish()
{
    m_pAnimation->start();
}

void LoginingIconLabel::paintEvent(QPaintEvent* event)
{
    const int w = width();
    {
        // The inner scope ends this painter before QLabel paints, since a widget takes one active
        // painter at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(69, 112, 254, m_iLoginingAlpha));
        painter.drawEllipse(QPoint(w / 2, w / 2), m_iLoginingRadius, m_iLoginingRadius);
        const QImage avatar(QStringLiteral("./Skin/theme1/login/avatar120_login.png"));
        painter.drawImage(QPoint((w - 120) / 2, (w - 120) / 2), avatar);
    }
    QLabel::paintEvent(event);
}
