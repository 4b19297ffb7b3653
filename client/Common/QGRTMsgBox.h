#pragma once
// QGRTMsgBox: the program's modal message box. A skinned dialog with the title "Prompt", one
// message, an optional "No prompt" check box and up to two buttons chosen by bit flags (1 OK,
// 2 Cancel) plus a close button. ShowMessage answers 1 when the box was left by OK, else 0.
// The same box may run again; the check box keeps its state across runs. A message longer than
// the box's few lines is shown whole: the text may break after each "/" (a long folder path),
// and the box grows to hold it: taller up to the screen's height, and first wider when that is
// not enough. GUI thread only.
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
    // Sets the message and grows (or gives back) the box's height to hold it whole.
    void FitText(const QString& text);

    Ui::QGRTMsgBox* ui;
    static constexpr int kMaxWiden = 480;  // pixels the box may grow wider by for a long message
    int m_iGrown = 0;                      // pixels the box grew taller by for the current message
    int m_iWidened = 0;                    // and wider by
};
