#pragma once
// LineEditPopup: the in-place editor for renaming an entry of the device tree. Input is limited
// to the admissible characters and to 20 display units; refused punctuation is cut. A name set
// by the program is cut back the same way at once (however long it is). IsEdited tells whether
// the user changed the text since the last SetText, so a delegate commits only real renames.
// GUI thread only.
#include <QPointer>
#include <QWidget>

namespace Ui {
class LineEditPopup;
}

class LineEditPopup : public QWidget {
    Q_OBJECT
public:
    explicit LineEditPopup(QWidget* parent = nullptr);
    ~LineEditPopup() override;

    // Sets the text (cut to the rules), selects all of it and focuses the line edit.
    void SetText(const QString& text);
    // The text without white space at either end.
    QString GetText() const;
    // Whether the user typed, pasted or cleared since the last SetText.
    bool IsEdited() const { return m_bEdited; }
    // Set at construction.
    bool IsInitialised() const { return m_bInitialised; }

public Q_SLOTS:
    void OnBtnClear();
    void OnTextChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Ui::LineEditPopup* ui;
    QPointer<QWidget> m_pParent;
    bool m_bInitialised = false;
    bool m_bEdited = false;
};
