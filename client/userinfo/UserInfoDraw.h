#pragma once
// UserInfoDraw: the account pop-up's card background. It paints nothing of its own: while it
// has a pop-up it opens a painter on itself and lets the pop-up draw the card. GUI thread only.
#include <QWidget>

class UserInfoDlg;

class UserInfoDraw : public QWidget {
    Q_OBJECT
public:
    explicit UserInfoDraw(QWidget* parent);

    void SetUserInfoDlg(UserInfoDlg* pDlg) { m_pUserInfoDlg = pDlg; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UserInfoDlg* m_pUserInfoDlg = nullptr;
};
