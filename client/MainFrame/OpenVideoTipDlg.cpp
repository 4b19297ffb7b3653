/*
 * Builds the whole dialog in its constructor and leaves the rest to QDialog: both buttons are
 * wired straight to accept and reject, so the caller reads the answer from the modal run's result.
 * The text and the confirm button sit in a layout, while the close button is placed by hand in the
 * top right corner.
 */
#include "MainFrame/OpenVideoTipDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

OpenVideoTipDlg::OpenVideoTipDlg(QWidget* parent)
    : QDlgSkin(parent)
{
    setObjectName(QStringLiteral("OpenVideoTipDlg"));
    setWindowFlags(windowFlags() | Qt::Dialog);
    setModal(true);
    SetMoveTarget(this, true);
    setFixedSize(420, 220);
    SetTitle(tr("Tip"));

    m_pBtnClose = new QPushButton(QString(QChar(0xE696)), this);
    m_pBtnClose->setObjectName(QStringLiteral("btnClose"));
    m_pBtnClose->setToolTip(QObject::tr("Close"));
    m_pBtnClose->setCursor(Qt::PointingHandCursor);
    m_pBtnClose->setFixedSize(20, 20);
    // width() is already 420 from setFixedSize, so the button starts at x = 380 and ends 20 pixels
    // short of the right edge. Moved before that call, it would be placed by another width.
    m_pBtnClose->move(width() - 40, 10);

    m_pText = new QLabel(tr("Click play button, will switch to video mode and play real video."), this);
    m_pText->setObjectName(QStringLiteral("labText"));
    m_pText->setWordWrap(true);
    m_pText->setAlignment(Qt::AlignCenter);

    m_pBtnKnow = new QPushButton(tr("I know"), this);
    m_pBtnKnow->setObjectName(QStringLiteral("btnOK"));  // the primary button's look
    m_pBtnKnow->setCursor(Qt::PointingHandCursor);
    m_pBtnKnow->setFixedSize(120, 40);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pBtnKnow);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 50, 30, 30);
    layout->addWidget(m_pText, 1);
    layout->addLayout(buttons);

    connect(m_pBtnKnow, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pBtnClose, &QPushButton::clicked, this, &QDialog::reject);
}
