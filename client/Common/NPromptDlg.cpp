/*
 * Connects the three buttons to slots that store the answer in m_bConfirmed and hide the dialog,
 * and paints the picture band first with the prompt's title and text after it.
 */
#include "Common/NPromptDlg.h"

#include <QPainter>

#include "Common/PromptPainter.h"
#include "ui_NPromptDlg.h"

NPromptDlg::NPromptDlg(QWidget* parent)
    : QDlgSkin(parent)
    , ui(new Ui::NPromptDlg)
    , m_pTitleBand(std::make_unique<QImage>(QString::fromLatin1(kTitleBand)))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Dialog);
    SetMoveTarget(this, true);
    ui->btnCancel->setCursor(Qt::PointingHandCursor);
    ui->btnOK->setCursor(Qt::PointingHandCursor);
    ui->btnClose->setCursor(Qt::PointingHandCursor);
    ui->btnOK->setText(tr("To Compatible"));
    ui->btnCancel->setText(tr("Cancel"));
    ui->btnClose->setToolTip(QObject::tr("Close"));
    connect(ui->btnClose, &QPushButton::clicked, this, &NPromptDlg::OnCloseClicked);
    connect(ui->btnOK, &QPushButton::clicked, this, &NPromptDlg::OnOKClicked);
    connect(ui->btnCancel, &QPushButton::clicked, this, &NPromptDlg::OnCancelClicked);
}

NPromptDlg::~NPromptDlg()
{
    delete ui;
}

void NPromptDlg::SetPromptText(const QString& title, const QString& text)
{
    m_strTitle = title;
    m_strText = text;
    // Title and text are painted rather than held by a widget, so a change on a visible dialog
    // appears only after a repaint.
    update();
}

void NPromptDlg::OnOKClicked()
{
    m_bConfirmed = true;
    hide();
}

void NPromptDlg::OnCancelClicked()
{
    m_bConfirmed = false;
    hide();
}

void NPromptDlg::OnCloseClicked()
{
    m_bConfirmed = false;
    hide();
}

void NPromptDlg::showEvent(QShowEvent* event)
{
    // A run ended by the window system must not report an earlier run's consent.
    m_bConfirmed = false;
    QDlgSkin::showEvent(event);
}

void NPromptDlg::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // A picture file that could not be loaded leaves a null image; the band is then skipped and
    // the prompt is still painted. The band goes first because later drawing covers it.
    if (m_pTitleBand && !m_pTitleBand->isNull())
        painter.drawImage(QRect(1, 1, width() - 2, 66), *m_pTitleBand);
    PromptPainter::Paint(painter, *this, m_strTitle, m_strText);
}
