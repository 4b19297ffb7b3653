#pragma once
// PopupClickPassThrough: a press outside a pop-up list (a completer's, which otherwise takes
// that press only to close itself) closes the list and goes on to the widget under the pointer
// in the window the list belongs to: a click on another field of a form closes the list and
// lands in that field, which takes the focus as a click gives it. A press on the list itself is
// left to the list. Installed on the pop-up after whatever filters it already has, so that it
// sees the press first.
//
// GUI thread only.
#include <QObject>
#include <QPointer>

class QWidget;

class PopupClickPassThrough : public QObject {
    Q_OBJECT
public:
    // Watches `popup` (parent of this object) for presses outside it; only widgets of the
    // window that holds `anchor` (the field the list completes) receive the passed-on press.
    PopupClickPassThrough(QWidget* popup, QWidget* anchor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_pPopup;
    QPointer<QWidget> m_pAnchor;
};
