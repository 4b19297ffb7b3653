#pragma once
// QGRTMsgBox: the program's modal message box. A skinned dialog with the title "Prompt", one
// message, an optional "No prompt" check box and up to two buttons chosen by bit flags (1 OK,
// 2 Cancel) plus a close button. ShowMessage answers 1 when the box was left by OK, else 0.
// The same box may run again; the check box keeps its state across runs. GUI thread only.
#include "Common/QDlgSkin.h"

namespace Ui {
class QGRTMsgBox;
}

class QGRTMsgBox : public QDlgSkin {
    Q_OBJECT
public:
    explicit QGRTMsgBox(QWidget* parent = nullptr);
    ~QGRTMsgBox() override;

    // Runs the box modally, centred on the default screen (`screen` does not move it).
    int ShowMessage(const QString& text, int buttons, int screen);
    void SetNoPromptVisible(bool visible);
    bool IsNoPromptChecked() const;
    // Fixes the width (height) of the box at value + 20 and of its background at the box's less
    // the room kept round it for a shadow (value where the desktop composites; the whole box
    // where nothing does); -1 leaves that dimension as it is.
    void SetTextSize(int width, int height);

public Q_SLOTS:
    void OnExit();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Ui::QGRTMsgBox* ui;
};
