#pragma once
// The sign-in window until the real login dialog is built: the product name, a line saying that
// sign-in is not available in this build, and Cancel, which rejects the dialog (the program then
// ends). Object name "LoginDlg". GUI thread only.
#include <QDialog>

class PlaceholderLoginDlg : public QDialog {
    Q_OBJECT
public:
    explicit PlaceholderLoginDlg(QWidget* parent);
};
