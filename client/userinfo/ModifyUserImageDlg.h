#pragma once
// ModifyUserImageDlg: the user picks a picture file, frames a square part of it in the crop area
// (ImageSelectArea) and confirms; SignalModifyAvatar then carries the JPEG of the framed part
// and the dialog closes. A part that cannot be written shows a message box and emits nothing.
// "Reselection" opens the file chooser again; every hide returns the area to the current picture
// with both buttons disabled. The title bar uploads the file. GUI thread only.
#include <QString>

#include "Common/QDlgSkin.h"

class ImageSelectArea;
class QLabel;
class QPushButton;
class QWidget;

class ModifyUserImageDlg : public QDlgSkin {
    Q_OBJECT
public:
    explicit ModifyUserImageDlg(QWidget* parent);

    // The current picture, shown until a file is chosen.
    void SetUserImage(QString path);
    QString UserImagePath() const { return m_strPath; }
    ImageSelectArea* SelectArea() const { return m_pSelectArea; }

Q_SIGNALS:
    void SignalModifyAvatar(QString strImagePath);

public Q_SLOTS:
    void OnBtnConfirmClicked();
    void OnBtnReset();
    void OnBtnClose();
    void OnPictureSelected();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* m_pWgtGB = nullptr;
    QLabel* m_pLabelTitle = nullptr;
    ImageSelectArea* m_pSelectArea = nullptr;
    QPushButton* m_pBtnConfirm = nullptr;
    QPushButton* m_pBtnReset = nullptr;
    QPushButton* m_pBtnClose = nullptr;
    QString m_strPath;
};
