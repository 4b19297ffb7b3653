/*
 * Hands the dialog a painter that lives for one paint event, so DrawUserInfo mustn't keep it.
 */
#include "userinfo/UserInfoDraw.h"

#include <QPainter>

#include "userinfo/UserInfoDlg.h"

UserInfoDraw::UserInfoDraw(QWidget* parent) : QWidget(parent) {}

void UserInfoDraw::paintEvent(QPaintEvent* /*event*/)
{
    if (!m_pUserInfoDlg)
        return;
    QPainter painter(this);
    m_pUserInfoDlg->DrawUserInfo(&painter);
}
