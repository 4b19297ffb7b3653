#pragma once
// OpenVideoTipDlg: the one-time tip shown before channels open from the tree menu while the main
// window is in a video-wall play mode. "I know" accepts (the modal run returns 1); the close
// button rejects (0). GUI thread only.
#include "Common/QDlgSkin.h"

class QLabel;
class QPushButton;

class OpenVideoTipDlg : public QDlgSkin {
    Q_OBJECT
public:
    explicit OpenVideoTipDlg(QWidget* parent = nullptr);

    QLabel* TextLabel() const { return m_pText; }
    QPushButton* KnowButton() const { return m_pBtnKnow; }
    QPushButton* CloseButton() const { return m_pBtnClose; }

private:
    QLabel* m_pText = nullptr;
    QPushButton* m_pBtnKnow = nullptr;
    QPushButton* m_pBtnClose = nullptr;
};
