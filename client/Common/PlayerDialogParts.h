#pragma once
// Pieces the player and picture dialogs share: the previous/next arrows at the dialog's left
// and right edges, shown only while the cursor is over a given area, and the title band
// picture. GUI thread only.
class QPainter;
class QImage;
class QWidget;

class PlayerDialogParts {
public:
    static constexpr const char* kTitleBand = "./Skin/theme1/common/titleBg.png";
    static constexpr const char* kPrevStrip = "./Skin/theme1/localresource/prev.png";
    static constexpr const char* kNextStrip = "./Skin/theme1/localresource/next.png";

    // Previous arrow at x 0, next arrow at the right edge, both vertically centred.
    static void PlaceSideArrows(const QWidget* pDialog, QWidget* pPrev, QWidget* pNext);
    // Shows both arrows while the cursor lies over `pArea`, hides them otherwise.
    static void ShowArrowsOver(const QWidget* pArea, QWidget* pPrev, QWidget* pNext);
    // The control of a player dialog by its number: 0 btnPause, 1 btnSound, 2 btnCapture,
    // 3 btnRecord, 4 btnSpeed, 6 wgtProgress; null for other numbers or a dialog without it.
    static QWidget* Control(const QWidget* pDialog, int iIndex);
    // The title band picture scaled into (1, 1, width - 2, 66).
    static void PaintTitleBand(QPainter& painter, const QWidget* pDialog, const QImage& band);
};
