/*
 * Works out where a popup goes from its button's place on screen, then moves, shows and activates
 * it.
 */
#include "Common/SpeedPopupPlacement.h"

#include <QWidget>

QPoint SpeedPopupPlacement::TopLeft(const QPoint& buttonGlobal, int iButtonWidth, const QSize& popup)
{
    // A button at (100, 500), 40 wide, puts an 80 by 120 popup at (80, 375).
    return QPoint(buttonGlobal.x() + iButtonWidth / 2 - popup.width() / 2, buttonGlobal.y() - popup.height() - 5);
}

void SpeedPopupPlacement::ShowAbove(QWidget* pPopup, const QWidget* pButton)
{
    const QPoint global = pButton->mapToGlobal(QPoint(0, 0));
    pPopup->move(TopLeft(global, pButton->geometry().width(), pPopup->size()));
    pPopup->show();
    pPopup->activateWindow();
}
