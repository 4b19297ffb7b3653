/*
 * Wires the three buttons of the generated form to the two dialog results and paints the title
 * picture and the caption over what the base skin draws.
 */
#include "System/CloudDecodeConfirmDlg.h"

#include <QPainter>

#include "ui_CloudDecodeConfirmDlg.h"

CloudDecodeConfirmDlg::CloudDecodeConfirmDlg(QWidget* parent) : QDlgSkin(parent), ui(new Ui::CloudDecodeConfirmDlg)
{
    ui->setupUi(this);
    m_imgTitle.load(QStringLiteral("./Skin/theme1/common/titleBg.png"));
    setWindowFlags(windowFlags() | Qt::Dialog);
    SetMoveTarget(this, true);
    ui->btnClose->setToolTip(QObject::tr("Close"));
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

CloudDecodeConfirmDlg::~CloudDecodeConfirmDlg()
{
    delete ui;
}

void CloudDecodeConfirmDlg::OnBtnClose()
{
    close();
}

void CloudDecodeConfirmDlg::paintEvent(QPaintEvent* event)
{
    QDlgSkin::paintEvent(event);
    QPainter painter(this);
    // A picture that failed to load is null and skipped; the caption is still drawn.
    if (!m_imgTitle.isNull())
        painter.drawImage(QRect(1, 1, width() - 2, 66), m_imgTitle);
    QFont font = this->font();
    // QFontInfo gives a pixel size even for a font set in points, where QFont::pixelSize() is -1.
    font.setPixelSize(QFontInfo(font).pixelSize() + 2);
    painter.setFont(font);
    painter.drawText(QRect(0, 20, width(), 26), Qt::AlignCenter, QObject::tr("Prompt"));
}
