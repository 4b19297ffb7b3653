#pragma once
// The settings and about dialog, as far as the main window needs it: a skinned dialog made
// hidden with the main window as parent and run modally from the account popup's
// "System Config". Its pages come with the settings dialogs. GUI thread only.
#include "Common/QDlgSkin.h"

class QPushButton;

class SystemSetting : public QDlgSkin {
    Q_OBJECT
public:
    explicit SystemSetting(QWidget* parent);

private:
    QPushButton* m_pBtnClose = nullptr;
};
