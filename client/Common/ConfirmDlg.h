#pragma once
// ConfirmDlg: a question with a title, a text, "OK" and "Cancel". It closes itself with hide();
// exec (through ExecOnScreen) therefore returns 0, and the caller reads IsConfirmed afterwards.
// Every show starts unconfirmed, so a close by the window system reports not confirmed.
// GUI thread only.
#include "Common/QDlgSkin.h"

namespace Ui {
class ConfirmDlg;
}

class ConfirmDlg : public QDlgSkin {
    Q_OBJECT
public:
    explicit ConfirmDlg(QWidget* parent = nullptr);
    ~ConfirmDlg() override;

    void SetTitle(const QString& text);
    void SetText(const QString& text);
    // Hides Cancel for true; false changes nothing.
    void HideCancelButton(bool hide);
    bool IsConfirmed() const { return m_bConfirmed; }

public Q_SLOTS:
    void OnOK();
    void OnCancel();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::ConfirmDlg* ui;
    bool m_bConfirmed = false;
};
