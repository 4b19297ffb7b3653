/*
 * Sets up the dialog once, in its constructor: size, title, and a close button that ends it with
 * the rejected result.
 */
#include "userinfo/SystemSetting.h"

#include <QCoreApplication>
#include <QPushButton>

SystemSetting::SystemSetting(QWidget* parent) : QDlgSkin(parent)
{
    // Its own window beside its parent, not a child drawn inside it.
    setWindowFlags(windowFlags() | Qt::Dialog);
    setObjectName(QStringLiteral("SystemSetting"));
    resize(640, 480);
    SetTitle(QCoreApplication::translate("SystemSetting", "System Config"));
    m_pBtnClose = new QPushButton(this);
    m_pBtnClose->setObjectName(QStringLiteral("btnClose"));
    m_pBtnClose->setText(QString(QChar(0xE696)));
    m_pBtnClose->setFixedSize(20, 20);
    // Placed from the width set above, so resize comes first: 640 - 30 gives x = 610.
    m_pBtnClose->move(width() - 30, 5);
    connect(m_pBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    hide();
}
