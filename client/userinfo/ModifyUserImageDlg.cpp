#include "userinfo/ModifyUserImageDlg.h"

#include <QLabel>
#include <QPushButton>

#include "Common/QCommon.h"
#include "Common/TranslucentWindow.h"
#include "userinfo/ImageSelectArea.h"

ModifyUserImageDlg::ModifyUserImageDlg(QWidget* parent) : QDlgSkin(parent)
{
    setObjectName(QStringLiteral("ModifyUserImageDlg"));
    setFixedSize(420, 420);
    TranslucentWindow::Apply(this);
    SetDrawBorder(false);

    // The card covers the whole dialog and draws its white face 10 px inside (the style sheet's
    // margin), so that its shadow falls in that band (where nothing composites there is no
    // shadow and the face fills the dialog); what the card holds lies in it, at the dialog's
    // coordinates. A shadowed widget with siblings over it would paint over them
    // whenever one of them repaints alone (a button's hover, say).
    m_pWgtGB = new QWidget(this);
    m_pWgtGB->setObjectName(QStringLiteral("m_pWgtGB"));
    m_pWgtGB->setGeometry(0, 0, 420, 420);
    TranslucentWindow::GiveShadow(m_pWgtGB, 8);

    m_pLabelTitle = new QLabel(tr("Modify Image"), m_pWgtGB);
    m_pLabelTitle->setObjectName(QStringLiteral("m_pLabelTitle"));
    m_pLabelTitle->setGeometry(40, 38, 200, 33);

    m_pSelectArea = new ImageSelectArea(m_pWgtGB);
    m_pSelectArea->setObjectName(QStringLiteral("ImageSelectArea"));
    m_pSelectArea->setGeometry(40, 110, 340, 200);
    m_pSelectArea->setCursor(Qt::PointingHandCursor);
    m_pSelectArea->SetAspectRatio(1, 1);
    m_pSelectArea->SetMinSide(50);

    m_pBtnConfirm = new QPushButton(tr("Confirm to Upload"), m_pWgtGB);
    m_pBtnConfirm->setObjectName(QStringLiteral("m_pBtnConfirm"));
    m_pBtnConfirm->setGeometry(225, 338, 120, 40);
    m_pBtnConfirm->setEnabled(false);
    m_pBtnConfirm->setCursor(Qt::PointingHandCursor);

    m_pBtnReset = new QPushButton(tr("Reselection"), m_pWgtGB);
    m_pBtnReset->setObjectName(QStringLiteral("m_pBtnReset"));
    m_pBtnReset->setGeometry(75, 338, 120, 40);
    m_pBtnReset->setEnabled(false);
    m_pBtnReset->setCursor(Qt::PointingHandCursor);

    m_pBtnClose = new QPushButton(QString(QChar(0xE696)), m_pWgtGB);
    m_pBtnClose->setObjectName(QStringLiteral("m_pBtnClose"));
    m_pBtnClose->setGeometry(363, 45, 20, 20);
    m_pBtnClose->setFixedSize(20, 20);
    m_pBtnClose->setToolTip(tr("Close"));
    m_pBtnClose->setCursor(Qt::PointingHandCursor);

    SetMoveTarget(this, true);
    setModal(true);
    // Its own window beside its parent, not a child drawn inside it.
    setWindowFlags(windowFlags() | Qt::Dialog);

    connect(m_pSelectArea, &ImageSelectArea::SignalPictureSelected, this, &ModifyUserImageDlg::OnPictureSelected);
    connect(m_pBtnConfirm, &QPushButton::clicked, this, &ModifyUserImageDlg::OnBtnConfirmClicked);
    connect(m_pBtnReset, &QPushButton::clicked, this, &ModifyUserImageDlg::OnBtnReset);
    connect(m_pBtnClose, &QPushButton::clicked, this, &ModifyUserImageDlg::OnBtnClose);
}

void ModifyUserImageDlg::SetUserImage(QString path)
{
    m_strPath = path;
    m_pSelectArea->SetImage(path);
}

void ModifyUserImageDlg::OnPictureSelected()
{
    m_pBtnConfirm->setEnabled(true);
    m_pBtnReset->setEnabled(true);
}

void ModifyUserImageDlg::OnBtnReset()
{
    m_pBtnConfirm->setEnabled(false);
    m_pBtnReset->setEnabled(false);
    m_pSelectArea->Reset();
    m_pSelectArea->SelectPicture();
}

void ModifyUserImageDlg::OnBtnConfirmClicked()
{
    const bool hadPicture = m_pSelectArea->HasPicture();
    const QString path = m_pSelectArea->SaveSelection();
    if (path.isEmpty()) {
        // A framed part that could not be written is not handed on as if it had been.
        QCommon::ShowMsgBox(this, hadPicture ? tr("Failed to save the picture!") : tr("Please select a picture!"), 1,
                            -1);
        return;
    }
    Q_EMIT SignalModifyAvatar(path);
    close();
}

void ModifyUserImageDlg::OnBtnClose()
{
    close();
}

void ModifyUserImageDlg::paintEvent(QPaintEvent* event)
{
    QDlgSkin::paintEvent(event);
}

void ModifyUserImageDlg::hideEvent(QHideEvent* event)
{
    m_pSelectArea->Reset();
    m_pBtnConfirm->setEnabled(false);
    m_pBtnReset->setEnabled(false);
    QDlgSkin::hideEvent(event);
}
