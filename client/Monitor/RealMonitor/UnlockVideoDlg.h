#pragma once
// UnlockVideoDlg: asks for the user-defined key of a channel whose stream is encrypted with a
// key of the user's own. It verifies nothing and talks to no manager. OK (with a non-empty
// field) and the close button both hide it, so its modal run returns 0 either way: the host asks
// IsConfirmed, then takes the text (GetText) or the stream key made from it (GetKey: the MD5
// digest of the text in the domestic edition, the record key otherwise).
//
// GUI thread only.
#include <QString>

#include "Common/PwdInputDlg.h"

namespace Ui {
class UnlockVideoDlg;
}
class QLineEdit;
class QPushButton;

class UnlockVideoDlg : public PwdInputDlg {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 32;

    explicit UnlockVideoDlg(QWidget* parent = nullptr);
    ~UnlockVideoDlg() override;

    void SetDeviceName(const QString& strName);
    // Empty field with the focus, text hidden, not confirmed.
    void Reset();
    bool IsConfirmed() const { return m_bConfirmed; }
    QString GetText() const;
    QString GetKey() const;
    // The stream key of a text: Md5Digest in the domestic edition (`bNative`), else the record key.
    static QString MakeKey(const QString& strText, bool bNative);
    void SetFlagAndUpdate(bool bFlag);
    bool Flag() const { return m_bFlag; }

    QLineEdit* PasswordEdit() const;
    QPushButton* ClearButton() const { return m_btnClear; }
    QPushButton* PwdModeButton() const { return m_pBtnPwdMode; }

public Q_SLOTS:
    void OnBtnOK();
    void OnBtnCancel();
    void OnPasswordTextChanged(QString strText);
    void OnBtnClear();
    void OnBtnPwdModeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Ui::UnlockVideoDlg* ui;
    bool m_bConfirmed = false;
    bool m_bFlag = false;
    QPushButton* m_btnClear = nullptr;
    QPushButton* m_pBtnPwdMode = nullptr;
};
