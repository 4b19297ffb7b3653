/*
 * Shows a title and a text in a modal window of fixed size, filled through SetContent and closed
 * by its one connected button.
 */
#include "Common/ColorDlgSkin.h"

#include "ui_ColorDlgSkin.h"

ColorDlgSkin::ColorDlgSkin(QWidget* parent)
    : QDlgSkin(parent)
    , ui(new Ui::ColorDlgSkin)
{
    ui->setupUi(this);
    SetMoveTarget(this, true);
    setModal(true);
    setWindowFlags(windowFlags() | Qt::Dialog);
    setFixedSize(600, 550);
    connect(ui->btnClose, &QPushButton::clicked, this, &ColorDlgSkin::OnBtnClose);
    ui->btnClose->setToolTip(QObject::tr("Close"));
}

ColorDlgSkin::~ColorDlgSkin()
{
    delete ui;
}

void ColorDlgSkin::SetContent(const QString& title, const QString& text)
{
    ui->labelTitle->setText(title);
    // Plain text keeps any markup in the content visible as characters.
    ui->textEdit->setPlainText(text);
}

void ColorDlgSkin::OnBtnClose()
{
    close();
}
