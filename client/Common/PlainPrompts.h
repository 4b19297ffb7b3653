#pragma once
// The presenter that serves before the widget kit's is installed: plain Qt message boxes and
// dialogs, and toasts written to the log. GUI thread only.
#include "Common/ModalPrompts.h"

class PlainPrompts : public ModalPrompts::Presenter {
public:
    int ShowMsgBox(QWidget* parent, const QString& text, int buttons, int screen) override;
    void ShowToast(const ToastParam_t& param) override;
    int Exec(QDialog* dialog) override;
    QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter) override;
    QString ChooseFolder(QWidget* parent, const QString& caption, const QString& folder) override;
};
