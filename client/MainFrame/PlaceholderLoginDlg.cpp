/*
 * Stacks a title, a wrapped message and a Cancel button in the constructor and fixes the window's
 * size. Nothing here accepts the dialog, so QGRTClientApp::Init, which goes on only after
 * QDialog::Accepted, returns false once it closes.
 */
#include "MainFrame/PlaceholderLoginDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PlaceholderLoginDlg::PlaceholderLoginDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LoginDlg"));
    setWindowTitle(QStringLiteral("VeskPro"));
    // The layout and the widgets get the dialog as their Qt parent and are deleted with it, so no
    // members or destructor are needed.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 30, 40, 30);
    layout->setSpacing(20);

    auto* title = new QLabel(QStringLiteral("VeskPro"), this);
    title->setObjectName(QStringLiteral("labTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(24);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto* text = new QLabel(tr("Sign-in is not available in this build yet."), this);
    text->setObjectName(QStringLiteral("labText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);

    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setFixedSize(120, 40);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);

    setFixedSize(420, 270);
}
