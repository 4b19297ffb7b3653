#pragma once
// The avatar dialog, as far as the title bar needs it: the user chooses a picture file (through
// ModalPrompts) and confirms; SignalModifyAvatar then carries the file (never an empty path;
// without a picture "Please select a picture!" is shown instead) and the dialog closes. The crop
// area comes with the account dialogs. GUI thread only.
#include <QString>

#include "Common/QDlgSkin.h"

class QLabel;
class QPushButton;

class ModifyUserImageDlg : public QDlgSkin {
    Q_OBJECT
public:
    explicit ModifyUserImageDlg(QWidget* parent);

    // The picture the dialog starts from (the current avatar).
    void SetUserImage(QString path);
    QString UserImagePath() const { return m_strPath; }

Q_SIGNALS:
    void SignalModifyAvatar(QString filePath);

private:
    void OnChoose();
    void OnUpload();

    QLabel* m_pLabPicture = nullptr;
    QPushButton* m_pBtnChoose = nullptr;
    QPushButton* m_pBtnUpload = nullptr;
    QPushButton* m_pBtnClose = nullptr;
    QString m_strPath;
    QString m_strChosen;
};
