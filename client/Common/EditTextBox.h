#pragma once
// EditTextBox: a label showing a nickname with an edit button that turns it into a line edit;
// Return or Enter commits (a text of more than 20 display units is refused with a toast), and
// a non-empty result is reported through SignalTextModify. Escape leaves without a signal.
// The owner updates the label with SetText. GUI thread only.
#include <QPointer>
#include <QWidget>

namespace Ui {
class EditTextBox;
}

class EditTextBox : public QWidget {
    Q_OBJECT
public:
    explicit EditTextBox(QWidget* parent = nullptr);
    ~EditTextBox() override;

    // The label shows the text elided at the right; its tooltip holds the whole text.
    void SetText(const QString& text);
    bool IsEditing() const { return m_bEditing; }

Q_SIGNALS:
    void SignalTextModify(QString strText);

public Q_SLOTS:
    void OnBtnEdit();
    void OnBtnClear();
    void OnTextChanged(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void EnterDisplayState();
    void Commit();

    Ui::EditTextBox* ui;
    bool m_bEditing = false;
    QPointer<QWidget> m_pParent;  // hosts the toasts
};
