#include "userinfo/ModifyUserImageDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "Common/ModalPrompts.h"
#include "MainFrame/CorpListDlg.h"

ModifyUserImageDlg::ModifyUserImageDlg(QWidget* parent) : QDlgSkin(parent)
{
    // Its own window beside its parent, not a child drawn inside it.
    setWindowFlags(windowFlags() | Qt::Dialog);
    setObjectName(QStringLiteral("ModifyUserImageDlg"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 30, 30, 30);
    m_pBtnClose = new QPushButton(QString(QChar(0xE696)), this);
    m_pBtnClose->setObjectName(QStringLiteral("btnClose"));
    m_pBtnClose->setFixedSize(20, 20);
    layout->addWidget(m_pBtnClose, 0, Qt::AlignRight);
    m_pLabPicture = new QLabel(this);
    m_pLabPicture->setObjectName(QStringLiteral("labPicture"));
    m_pLabPicture->setFixedSize(120, 120);
    layout->addWidget(m_pLabPicture, 0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    m_pBtnChoose = new QPushButton(tr("Select picture"), this);
    m_pBtnChoose->setObjectName(QStringLiteral("btnChoose"));
    m_pBtnUpload = new QPushButton(tr("Upload"), this);
    m_pBtnUpload->setObjectName(QStringLiteral("btnUpload"));
    buttons->addWidget(m_pBtnChoose);
    buttons->addWidget(m_pBtnUpload);
    layout->addLayout(buttons);
    setFixedSize(360, 300);
    connect(m_pBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pBtnChoose, &QPushButton::clicked, this, &ModifyUserImageDlg::OnChoose);
    connect(m_pBtnUpload, &QPushButton::clicked, this, &ModifyUserImageDlg::OnUpload);
}

void ModifyUserImageDlg::SetUserImage(QString path)
{
    m_strPath = path;
    m_pLabPicture->setPixmap(GetRoundPixmap(QPixmap(path), 120));
}

void ModifyUserImageDlg::OnChoose()
{
    const QString file = ModalPrompts::ChooseOpenFile(this, tr("Select picture"), QString(),
                                                      QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp)"));
    if (file.isEmpty() || QPixmap(file).isNull())
        return;
    m_strChosen = file;
    m_pLabPicture->setPixmap(GetRoundPixmap(QPixmap(file), 120));
}

void ModifyUserImageDlg::OnUpload()
{
    if (m_strChosen.isEmpty()) {
        ModalPrompts::ShowToast({this, tr("Please select a picture!"), false, -1, -1});
        return;
    }
    const QString chosen = m_strChosen;
    m_strChosen.clear();
    Q_EMIT SignalModifyAvatar(chosen);
    accept();
}
