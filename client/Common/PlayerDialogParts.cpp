/*
 * Stateless helpers that work on the widgets passed in and own none of them. The pointers are used
 * without a null test, so callers must pass existing widgets.
 */
#include "Common/PlayerDialogParts.h"

#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QWidget>

void PlayerDialogParts::PlaceSideArrows(const QWidget* pDialog, QWidget* pPrev, QWidget* pNext)
{
    // Both arrows take the y worked out from pPrev: a dialog 500 high with an arrow 60 high gives
    // 220.
    const int y = (pDialog->height() - pPrev->height()) / 2;
    pPrev->move(0, y);
    pNext->move(pDialog->width() - pNext->width(), y);
}

void PlayerDialogParts::ShowArrowsOver(const QWidget* pArea, QWidget* pPrev, QWidget* pNext)
{
    // The cursor is read at the time of the call, so the caller must repeat it as the pointer
    // moves.
    const bool over = pArea->rect().contains(pArea->mapFromGlobal(QCursor::pos()));
    pPrev->setVisible(over);
    pNext->setVisible(over);
}

QWidget* PlayerDialogParts::Control(const QWidget* pDialog, int iIndex)
{
    // The null entry keeps number 5 unused while wgtProgress stays at 6.
    static const char* const kNames[] = {"btnPause", "btnSound", "btnCapture", "btnRecord", "btnSpeed", nullptr,
                                         "wgtProgress"};
    if (iIndex < 0 || iIndex >= static_cast<int>(sizeof(kNames) / sizeof(kNames[0])) || !kNames[iIndex])
        return nullptr;
    return pDialog->findChild<QWidget*>(QLatin1String(kNames[iIndex]));
}

void PlayerDialogParts::PaintTitleBand(QPainter& painter, const QWidget* pDialog, const QImage& band)
{
    if (!band.isNull())
        painter.drawImage(QRect(1, 1, pDialog->width() - 2, 66), band);
}
