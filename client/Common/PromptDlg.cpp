/*
 * Shows a title and a text with OK, Cancel and a "no prompt" check box, and stores the answer in
 * members before hiding. Closing counts as cancelling. Title and text are painted rather than held
 * in child widgets, so changing them needs a repaint.
 */
#include "Common/PromptDlg.h"

#include <QPainter>

#include "Common/PromptPainter.h"
#include "Common/TranslucentWindow.h"
#include "ui_PromptDlg.h"

PromptDlg::PromptDlg(QWidget* parent)
    : QDlgSkin(parent)
    , ui(new Ui::PromptDlg)
{
    ui->setupUi(this);
    // Added to the flags already set, so those from the base class remain.
    setWindowFlags(windowFlags() | Qt::Dialog);
    SetMoveTarget(this, true);
    TranslucentWindow::Apply(this);
    SetDrawBorder(false);
    TranslucentWindow::GiveShadow(this, 14);
    ui->btnClose->setToolTip(QObject::tr("Close"));
    connect(ui->btnClose, &QPushButton::clicked, this, &PromptDlg::OnCloseClicked);
    connect(ui->btnOK, &QPushButton::clicked, this, &PromptDlg::OnOKClicked);
    connect(ui->btnCancel, &QPushButton::clicked, this, &PromptDlg::OnCancelClicked);
}

PromptDlg::~PromptDlg()
{
    delete ui;
}

void PromptDlg::SetPromptText(const QString& title, const QString& text)
{
    m_strTitle = title;
    m_strText = text;
    update();
}

void PromptDlg::OnOKClicked()
{
    // Taken over only on OK; Cancel and Close leave the stored choice as it was.
    m_bNoPrompt = ui->chkNoPrompt->isChecked();
    m_bConfirmed = true;
    hide();
}

void PromptDlg::OnCancelClicked()
{
    m_bConfirmed = false;
    hide();
}

void PromptDlg::OnCloseClicked()
{
    m_bConfirmed = false;
    hide();
}

void PromptDlg::showEvent(QShowEvent* event)
{
    // The box starts unticked at each showing, so an earlier tick is not carried over to the next
    // question.
    ui->chkNoPrompt->setChecked(false);
    QDlgSkin::showEvent(event);
}

void PromptDlg::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    PromptPainter::Paint(painter, *this, m_strTitle, m_strText);
}
