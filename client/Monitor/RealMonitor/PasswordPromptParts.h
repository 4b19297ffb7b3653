#pragma once
// What both password prompts of the live view share: their frameless, translucent, shadowed
// window, and the two small buttons laid over the right end of their field (clear, and show or
// hide the text) with icon-font glyphs as their text. GUI thread only.
#include <QString>

class PwdInputDlg;
class QPushButton;
class QWidget;

namespace PasswordPromptParts {

constexpr ushort kGlyphClose = 0xE696;
constexpr ushort kGlyphClear = 0xE6C0;
constexpr ushort kGlyphShown = 0xE6D3;
constexpr ushort kGlyphHidden = 0xE6D4;

// Modal, frameless, dragged by itself, translucent without border lines, with a drop shadow of
// radius 8 on `background`.
void SetUpWindow(PwdInputDlg* dialog, QWidget* background);
// The clear button (hidden) and the show-text toggle (checkable, unchecked), children of the
// dialog at their fixed places over the field.
QPushButton* MakeClearButton(QWidget* dialog);
QPushButton* MakeModeButton(QWidget* dialog);
// Puts the clear button and the toggle over the right end of `field` (the framed row that
// holds the text field), where the form has them while the window keeps its shadow room (x 316
// and 348, y 128: 64 and 32 pixels left of the row's right end, 16 below its top). Without that
// room (no compositor) the row moves and widens, and the buttons go with it. Call it once the
// dialog's layout has placed the row (when it is shown).
void PlaceButtons(QWidget* field, QPushButton* clear, QPushButton* mode);
// The toggle's glyph for its state.
QString ModeGlyph(bool bShown);

}  // namespace PasswordPromptParts
