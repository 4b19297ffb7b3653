#pragma once
// A search field: a line edit ("editSearch") with a search mark ("labSearchIcon") and a clear
// button ("btnClear", shown while there is text). Its look comes from the widget library's
// style sheet (KTGuiRes/CSS). GUI thread only.
//
// Signals, in the order they come:
//  - SignalTextChanged(text) on every change of the text, typed or set;
//  - then SignalClear() when that change left the field empty (the text deleted by the user, the
//    clear button, Clear() or SetText(""));
//  - SignalSearch(text) when Return or Enter is pressed in the field, whatever the text.
#include <QFrame>
#include <QString>

class QLabel;
class QLineEdit;
class QToolButton;

namespace KTGUI {

class KTSearchBar : public QFrame {
    Q_OBJECT
public:
    explicit KTSearchBar(QWidget* parent = nullptr);
    ~KTSearchBar() override;

    QString Text() const;
    void SetText(const QString& text);

public slots:
    // Empties the field (what the clear button does) and puts the keyboard focus back into it.
    void Clear();

signals:
    void SignalTextChanged(const QString& text);
    void SignalSearch(const QString& text);
    void SignalClear();

private:
    void OnTextChanged(const QString& text);

    QLabel* m_pSearchIcon = nullptr;
    QLineEdit* m_pEdit = nullptr;
    QToolButton* m_pClear = nullptr;
};

}  // namespace KTGUI
