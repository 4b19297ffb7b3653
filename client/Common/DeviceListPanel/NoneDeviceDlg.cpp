/*
 * Switches one panel between a loading picture, two picture buttons with a message, and being
 * hidden. Each change of state first returns to the button layout, and the case for the new state
 * then adjusts it. A click on the button only sends a command text; the owner does the refresh and
 * sets the next state.
 */
#include "Common/DeviceListPanel/NoneDeviceDlg.h"

#include <QImage>
#include <QPixmap>
#include <QTransform>

#include "Common/QCommon.h"
#include "ui_NoneDeviceDlg.h"
#include "vtl/DPrintLog.h"

NoneDeviceDlg::NoneDeviceDlg(QWidget* parent) : QWidget(parent), ui(new Ui::NoneDeviceDlg)
{
    ui->setupUi(this);
    ui->labRefresh->hide();
    ui->btnRefresh->show();
    connect(ui->btnRefresh, &QPushButton::clicked, this, &NoneDeviceDlg::OnRefreshTree);
}

NoneDeviceDlg::~NoneDeviceDlg()
{
    delete ui;
}

QLabel* NoneDeviceDlg::LoadingLabel() const
{
    return ui->labRefresh;
}

QPushButton* NoneDeviceDlg::PictureButton() const
{
    return ui->btnRefresh;
}

QLabel* NoneDeviceDlg::TipLabel() const
{
    return ui->lblTip;
}

void NoneDeviceDlg::InitTreeStateDlg(int iState)
{
    // The state starts at -1, so the first call with 0, 1 or 2 always takes effect.
    if (iState == m_iState)
        return;
    VTL_LOG("NoneDeviceDlg::InitTreeStateDlg", 2, "[%d] to [%d]", m_iState, iState);
    m_iState = iState;
    ui->labRefresh->hide();
    ui->btnRefresh->show();
    switch (iState) {
    case 0: {
        ui->labRefresh->show();
        ui->btnRefresh->hide();
        const QImage* picture = QCommon::Instance()->GetLocalPic(QString::fromLatin1(kLoadingPicture));
        QPixmap turned;
        // A missing picture leaves the pixmap null, which clears the label.
        if (picture && !picture->isNull())
            turned = QPixmap::fromImage(picture->transformed(QTransform().rotate(45), Qt::SmoothTransformation));
        ui->labRefresh->setPixmap(turned);
        ui->lblTip->setText(tr("Loading departments..."));
        show();
        break;
    }
    case 1:
    case 2: {
        // The size matches the 166x118 pictures, so the border image is not stretched.
        ui->btnRefresh->setFixedSize(166, 118);
        const char* path = iState == 1 ? kNoDepartmentPicture : kFailedPicture;
        // The selector names the class and the button, so other buttons keep their style.
        ui->btnRefresh->setStyleSheet(
            QStringLiteral("NoneDeviceDlg QPushButton#btnRefresh { border-image:url(%1); }").arg(QString::fromLatin1(path)));
        ui->lblTip->setText(iState == 1 ? tr("You have not joined any department, please contact the administrator "
                                             "to assign a role.")
                                        : tr("Failed to obtain department, please try again."));
        show();
        break;
    }
    default:
        hide();
        break;
    }
    update();
}

void NoneDeviceDlg::OnRefreshTree()
{
    emit SignalViewCommon(QStringLiteral("ViewCmd-RefreshTreeBtn"), QString());
}
