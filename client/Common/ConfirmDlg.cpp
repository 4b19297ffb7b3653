/*
 * Asks a question and keeps the answer in a flag that outlives the hiding of the window. The close
 * button and Cancel share one slot, so both count as a refusal.
 */
#include "Common/ConfirmDlg.h"

#include "Common/TranslucentWindow.h"
#include "ui_ConfirmDlg.h"

ConfirmDlg::ConfirmDlg(QWidget* parent)
    : QDlgSkin(parent)
    , ui(new Ui::ConfirmDlg)
{
    ui->setupUi(this);
    TranslucentWindow::Apply(this);
    SetDrawBorder(false);
    TranslucentWindow::GiveShadow(ui->wgtBG, 10);
    connect(ui->btnClose, &QPushButton::clicked, this, &ConfirmDlg::OnCancel);
    connect(ui->btnCancel, &QPushButton::clicked, this, &ConfirmDlg::OnCancel);
    connect(ui->btnOK, &QPushButton::clicked, this, &ConfirmDlg::OnOK);
    setWindowFlags(windowFlags() | Qt::Dialog);
    SetMoveTarget(this, true);
}

ConfirmDlg::~ConfirmDlg()
{
    delete ui;
}

void ConfirmDlg::SetTitle(const QString& text)
{
    ui->labTitle->setText(text);
}

void ConfirmDlg::SetText(const QString& text)
{
    ui->labText->setText(text);
}

void ConfirmDlg::HideCancelButton(bool hide)
{
    if (hide)
        ui->btnCancel->hide();
}

void ConfirmDlg::OnOK()
{
    // The answer is stored before hide(), which ends a running exec.
    m_bConfirmed = true;
    hide();
}

void ConfirmDlg::OnCancel()
{
    m_bConfirmed = false;
    hide();
}

void ConfirmDlg::showEvent(QShowEvent* /*event*/)
{
    // OnOK leaves the flag set when it hides the window, so a dialog shown again would otherwise
    // start with the old answer.
    m_bConfirmed = false;
}
