#pragma once
// The painted title and text of the two prompt dialogs (NPromptDlg, PromptDlg): the text
// centred in (20, 85, W - 40, 65), the title centred in (0, 20, W, 26) in the dialog's font
// two pixels larger. GUI thread only.
#include <QString>

class QPainter;
class QWidget;

class PromptPainter {
public:
    static void Paint(QPainter& painter, const QWidget& dialog, const QString& title, const QString& text);
};
