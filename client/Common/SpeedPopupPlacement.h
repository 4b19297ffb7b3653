#pragma once
// Where the playback speed popup opens: centred over its button, its bottom edge 5 pixels
// above the button's top (screen coordinates), then shown and activated. Shared by the player
// dialogs and the play buttons bar. GUI thread only.
#include <QPoint>
#include <QRect>

class QWidget;

class SpeedPopupPlacement {
public:
    // The popup's top-left for a button whose top-left is at `buttonGlobal` (screen) with the
    // width of `buttonWidth`, for a popup of the given size.
    static QPoint TopLeft(const QPoint& buttonGlobal, int iButtonWidth, const QSize& popup);
    // Moves the popup there, shows it and activates its window.
    static void ShowAbove(QWidget* pPopup, const QWidget* pButton);
};
