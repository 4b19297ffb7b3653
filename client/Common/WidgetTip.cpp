/*
 * Measures a tip's text once in SetTip, keeps the resulting rectangles, and paints from them.
 * Layout fixes the widget's size from the same measurement, so SetTip has to run again whenever
 * the text, icon or area changes.
 */
#include "Common/WidgetTip.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <climits>

#include "MainFrame/QGRTClientApp.h"
#include "ui_WidgetTip.h"

namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

}  // namespace

WidgetTip::WidgetTip(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WidgetTip)
{
    ui->setupUi(this);
    QFont tipFont(theClientApp.m_strFontFamily);
    tipFont.setPixelSize(12);
    setFont(tipFont);
}

WidgetTip::~WidgetTip()
{
    delete ui;
}

void WidgetTip::SetTip(const QRect& area, const QString& iconPath, const QString& text)
{
    m_rectArea = area;
    // The picture is read from its path only when the path differs from the last one.
    if (iconPath != m_strIconPath) {
        m_strIconPath = iconPath;
        m_pixIcon = QPixmap(iconPath);
    }
    m_strText = text;
    Layout();
    update();
}

void WidgetTip::Layout()
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    ui->wgtTipLayout->getContentsMargins(&left, &top, &right, &bottom);
    const QFontMetrics metrics(font());
    m_iLineSpacing = metrics.lineSpacing();
    const int textWidth = m_rectArea.width() - left - right;
    // The height is left practically unlimited so that only the width forces wrapping. Painting
    // uses the same flags and font, so the lines break where they were measured.
    const QRect bounds = metrics.boundingRect(QRect(0, 0, textWidth, INT_MAX), kTextFlags, m_strText);
    m_rectText = QRect(left, top, textWidth, bounds.height());
    setFixedWidth(m_rectArea.width());
    setFixedHeight(bounds.height() + top + bottom);
    // With the text at (30, 10), a font height of 16 and a 14 x 14 icon, the line's centre is at y
    // 18 and the icon's corner at (11, 11), leaving a gap of 5 before the text.
    m_ptFirstLine = QPoint(m_rectText.x(), m_rectText.y() + metrics.height() / 2);
    m_rectIcon = QRect(m_rectText.x() - m_pixIcon.width() - 5, m_ptFirstLine.y() - m_pixIcon.height() / 2,
                       m_pixIcon.width(), m_pixIcon.height());
}

void WidgetTip::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QStringLiteral("#ededed")));
    painter.drawRoundedRect(rect(), 5, 5);
    // An icon that could not be loaded is skipped; the text keeps its place.
    if (!m_pixIcon.isNull())
        painter.drawPixmap(m_rectIcon, m_pixIcon);
    painter.setPen(QColor(QStringLiteral("#f98e0b")));
    painter.drawText(m_rectText, kTextFlags, m_strText);
}

void WidgetTip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
}
