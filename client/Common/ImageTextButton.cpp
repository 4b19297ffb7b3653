/*
 * Draws a button from a picture strip and a text, with one number, m_iState, indexing both the
 * frames and the colours. event() moves the state with the mouse, SetEnabled and SetSelected set
 * it directly, and paintEvent reads it. ComputeRects places picture and text from the image, the
 * indent and the widget's size, so it has to run again when one of them changes.
 */
#include "Common/ImageTextButton.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextOption>
#include <algorithm>

ImageTextButton::ImageTextButton(QWidget* parent)
    : QPushButton(parent)
{
    // Hover events drive the hover state.
    setAttribute(Qt::WA_Hover);
}

void ImageTextButton::SetTextAndImage(const QString& text, const QString& imagePath)
{
    m_strText = text;
    m_image = QImage(imagePath);
    // An 82-pixel strip gives frames 20 wide and leaves the last 2 pixels unused. The selected
    // state has no frame of its own and borrows the pressed one.
    const int w4 = m_image.width() / 4;
    const int ih = m_image.height();
    for (int i = 0; i < 4; ++i)
        m_frames[i] = QRect(w4 * i, 0, w4, ih);
    m_frames[4] = QRect(2 * w4, 0, w4, ih);
    ComputeRects();
    update();
}

void ImageTextButton::SetNormalTextColor(const QColor& color)
{
    m_colors[0] = color;
}

void ImageTextButton::SetHoverTextColor(const QColor& color)
{
    m_colors[1] = color;
    m_colors[2] = color;
}

void ImageTextButton::SetText(const QString& text)
{
    m_strText = text;
    update();
}

void ImageTextButton::SetEnabled(bool enabled)
{
    // While m_bEnabled is false, event() leaves the state alone, so the mouse cannot move it away
    // from 3. Enabling also ends a selected state.
    setEnabled(enabled);
    m_bEnabled = enabled;
    m_iState = enabled ? 0 : 3;
    update();
}

void ImageTextButton::SetTextIndentEnabled(bool on)
{
    m_bTextIndent = on;
    ComputeRects();
    update();
}

void ImageTextButton::SetTextIndent(int indent)
{
    m_iTextIndent = indent;
    ComputeRects();
    update();
}

void ImageTextButton::SetSelected(bool selected)
{
    if (selected)
        m_iState = 4;
}

QSize ImageTextButton::sizeHint() const
{
    const int w4 = m_image.width() / 4;
    const QSize text = fontMetrics().size(Qt::TextSingleLine, m_strText);
    int width = text.width() + w4 + 4;
    if (m_bTextIndent)
        width += m_iTextIndent;
    return QSize(width, std::max(m_image.height(), text.height()));
}

bool ImageTextButton::event(QEvent* event)
{
    // The base class runs first, so a clicked() handler that calls SetEnabled(false) has already
    // cleared m_bEnabled, and the release does not overwrite state 3.
    QPushButton::event(event);
    if (m_bEnabled) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_iState = 2;
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::HoverLeave:
            m_iState = 0;
            break;
        case QEvent::HoverMove:
            m_iState = 1;
            break;
        default:
            break;
        }
    }
    return true;
}

// With an 80 by 16 strip in a 100 by 32 button, the picture sits at (2, 8) and the text starts at
// x 24, 76 wide; an indent of 8 makes that 32 and 68.
void ImageTextButton::ComputeRects()
{
    const int w4 = m_image.width() / 4;
    const int ih = m_image.height();
    m_rectImage = QRect(2, (height() - ih) / 2, w4, ih);
    if (m_bTextIndent)
        m_rectText = QRect(w4 + m_iTextIndent + 4, 0, width() - w4 - m_iTextIndent - 4, height());
    else
        m_rectText = QRect(w4 + 4, 0, width() - w4 - 4, height());
}

void ImageTextButton::paintEvent(QPaintEvent* /*event*/)
{
    ComputeRects();
    QPainter painter(this);
    if (!m_image.isNull())
        painter.drawImage(m_rectImage, m_image, m_frames[m_iState]);
    QTextOption option(m_bTextIndent ? (Qt::AlignLeft | Qt::AlignVCenter) : (Qt::AlignHCenter | Qt::AlignVCenter));
    option.setWrapMode(QTextOption::NoWrap);
    painter.setPen(m_colors[m_iState]);
    painter.drawText(QRectF(m_rectText), m_strText, option);
}

void ImageTextButton::resizeEvent(QResizeEvent* event)
{
    ComputeRects();
    QPushButton::resizeEvent(event);
}
