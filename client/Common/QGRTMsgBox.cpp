#include "Common/QGRTMsgBox.h"

#include "Common/TranslucentWindow.h"
#include "ui_QGRTMsgBox.h"

QGRTMsgBox::QGRTMsgBox(QWidget* parent)
    : QDlgSkin(parent)
    , ui(new Ui::QGRTMsgBox)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Dialog);
    setModal(true);
    SetMoveTarget(this, true);
    SetDrawBorder(false);
    TranslucentWindow::Apply(this);
    TranslucentWindow::GiveShadow(ui->wgtBG, 8);
    ui->chkNeverNotify->hide();
    connect(ui->btnOK, &QPushButton::clicked, this, &QGRTMsgBox::OnExit);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QGRTMsgBox::OnExit);
    connect(ui->btnClose, &QPushButton::clicked, this, &QGRTMsgBox::OnExit);
}

QGRTMsgBox::~QGRTMsgBox()
{
    delete ui;
}

int QGRTMsgBox::ShowMessage(const QString& text, int buttons, int /*screen*/)
{
    ui->lblStr->setText(text);
    ui->wgtBG->show();
    setWindowOpacity(1.0);
    ui->btnOK->hide();
    ui->btnCancel->hide();
    if (buttons & 1)
        ui->btnOK->show();
    if (buttons & 2)
        ui->btnCancel->show();
    return ExecOnScreen(-1);
}

void QGRTMsgBox::SetNoPromptVisible(bool visible)
{
    ui->chkNeverNotify->setVisible(visible);
}

bool QGRTMsgBox::IsNoPromptChecked() const
{
    return ui->chkNeverNotify->isChecked();
}

void QGRTMsgBox::SetTextSize(int width, int height)
{
    // Where the desktop composites the background keeps the shadow's room of 10 pixels round
    // it; where nothing does there is no room (TranslucentWindow) and it fills the box.
    const int room = property("translucent").toBool() ? 20 : 0;
    if (width != -1) {
        setFixedWidth(width + 20);
        ui->wgtBG->setFixedWidth(width + 20 - room);
    }
    if (height != -1) {
        setFixedHeight(height + 20);
        ui->wgtBG->setFixedHeight(height + 20 - room);
    }
}

void QGRTMsgBox::OnExit()
{
    ui->wgtBG->hide();
    if (sender() == ui->btnOK)
        accept();
    else
        reject();
}

void QGRTMsgBox::paintEvent(QPaintEvent* /*event*/)
{
}
