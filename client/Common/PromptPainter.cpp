/*
 * Draws a prompt's text and then its title, each centred in a rectangle that follows the dialog's
 * width.
 */
#include "Common/PromptPainter.h"

#include <QFontInfo>
#include <QPainter>
#include <QTextOption>
#include <QWidget>

void PromptPainter::Paint(QPainter& painter, const QWidget& dialog, const QString& title, const QString& text)
{
    const int w = dialog.width();
    const QTextOption centred(Qt::AlignCenter);
    painter.drawText(QRectF(20, 85, w - 40, 65), text, centred);
    QFont font = dialog.font();
    // A font set in points reports -1 here, so its resolved pixel size is used.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    font.setPixelSize(pixels + 2);
    painter.setFont(font);
    painter.drawText(QRectF(0, 20, w, 26), title, centred);
}
