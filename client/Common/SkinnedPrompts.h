#pragma once
// The program's modal prompts: message boxes are QGRTMsgBox, toasts TopToastWidget, skinned
// dialogs run with QDialog::exec, files and folders come from Qt's file dialogs. This is the
// presenter ModalPrompts uses unless a test installs its own. GUI thread only.
#include "Common/ModalPrompts.h"

class SkinnedPrompts : public ModalPrompts::Presenter {
public:
    int ShowMsgBox(QWidget* parent, const QString& text, int buttons, int screen) override;
    void ShowToast(const ToastParam_t& param) override;
    int Exec(QDialog* dialog) override;
    QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter) override;
    QString ChooseFolder(QWidget* parent, const QString& caption, const QString& folder) override;
};
