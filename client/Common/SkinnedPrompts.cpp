/*
 * Puts prompts on screen with real widgets and hands each answer back as a plain value. Dialogs
 * and file choosers hold the caller in a nested event loop until the user closes them, while a
 * toast is only started here and runs on by itself.
 */
#include "Common/SkinnedPrompts.h"

#include <QDialog>
#include <QFileDialog>

#include "Common/QGRTMsgBox.h"
#include "Common/TopToastWidget.h"

int SkinnedPrompts::ShowMsgBox(QWidget* parent, const QString& text, int buttons, int screen)
{
    QGRTMsgBox box(parent);
    // Only a result of 1 counts as accepted; any other is refused.
    return box.ShowMessage(text, buttons, screen) == 1 ? ModalPrompts::kAccepted : ModalPrompts::kRefused;
}

void SkinnedPrompts::ShowToast(const ToastParam_t& param)
{
    // The parent owns the toast; it deletes itself once it has slid back.
    auto* toast = new TopToastWidget(param.parent);
    toast->ShowToast(param);
    toast->show();
}

int SkinnedPrompts::Exec(QDialog* dialog)
{
    // A null dialog answers 0, the value of QDialog::Rejected.
    return dialog ? dialog->exec() : 0;
}

QString SkinnedPrompts::ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                                       const QString& filter)
{
    // Cancelling gives a null string, so callers test isEmpty().
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString SkinnedPrompts::ChooseFolder(QWidget* parent, const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}
