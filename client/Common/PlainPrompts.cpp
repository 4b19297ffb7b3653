/*
 * Answers each prompt request with a direct call into Qt and keeps nothing between calls. The
 * message box, Exec and the two choosers block in a nested event loop until the user answers,
 * while a toast only writes a log line and returns at once.
 */
#include "Common/PlainPrompts.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <vtl/DPrintLog.h>

int PlainPrompts::ShowMsgBox(QWidget* parent, const QString& text, int buttons, int /*screen*/)
{
    QMessageBox::StandardButtons shown;
    if (buttons & ModalPrompts::kOk)
        shown |= QMessageBox::Ok;
    if (buttons & ModalPrompts::kCancel)
        shown |= QMessageBox::Cancel;
    // With neither known flag set, the box still gets an OK button.
    if (!shown)
        shown = QMessageBox::Ok;
    QMessageBox box(QMessageBox::Information, QObject::tr("Prompt"), text, shown, parent);
    return box.exec() == QMessageBox::Ok ? ModalPrompts::kAccepted : ModalPrompts::kRefused;
}

void PlainPrompts::ShowToast(const ToastParam_t& param)
{
    // The UTF-8 temporary lives until the whole call ends, so its pointer stays valid for the
    // logger.
    vtl::DPrintLog::instance()->Log(__FILE__, __LINE__, "PlainPrompts::ShowToast", "", 4, "toast (%s): %s",
                                    param.success ? "success" : "failure",
                                    param.text.toUtf8().constData());
}

int PlainPrompts::Exec(QDialog* dialog)
{
    // A null dialog yields 0, the same value as QDialog::Rejected.
    return dialog ? dialog->exec() : 0;
}

QString PlainPrompts::ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                                     const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString PlainPrompts::ChooseFolder(QWidget* parent, const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}
