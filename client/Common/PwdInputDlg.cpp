/*
 * Moves the dialog over a chosen widget on each show, and leaves its place alone when none is set.
 */
#include "Common/PwdInputDlg.h"

#include "ui_PwdInputDlg.h"

PwdInputDlg::PwdInputDlg(QWidget* parent)
    : QDlgSkin(parent)
    , ui(new Ui::PwdInputDlg)
{
    ui->setupUi(this);
}

PwdInputDlg::~PwdInputDlg()
{
    delete ui;
}

void PwdInputDlg::SetCenterWidget(QWidget* widget)
{
    m_pCenterWidget = widget;
}

void PwdInputDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The QPointer turns null once the widget is destroyed, so this covers that case too.
    if (!m_pCenterWidget)
        return;
    const QPoint global = m_pCenterWidget->mapToGlobal(QPoint(0, 0));
    move(global.x() + m_pCenterWidget->width() / 2 - width() / 2,
         global.y() + m_pCenterWidget->height() / 2 - height() / 2);
}
