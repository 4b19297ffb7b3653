#pragma once
// ModifyUserPasswordDlg: the signed-in user changes the account's password. It takes the old and
// the new password, checks them against the client's rules while the user types and on Confirm,
// and hands both, as typed, to its owner through SignalModifyPassword; it never talks to the
// logic itself. The owner reports a wrong old password back through ShowTip.
//
// Rules: the old password needs at least 6 characters (domestic edition) or 8; the new one at
// least 8, none of ' ; : & " and space, two of the three kinds (digit, letter, symbol), no
// character seven or more times in a row, no line of the weak-password list, and neither the
// nickname nor the nickname reversed. The weak-password list ("resources/WeakPwdLib" beside the
// program) is read once, whole lines; without it a new password is refused with a tip that the
// check is unavailable (and the fact is logged), never let through unchecked.
//
// Copy, paste and select-all are swallowed in both fields; every hide resets the dialog.
// GUI thread only.
#include <QImage>
#include <QSet>
#include <QString>

#include "Common/QDlgSkin.h"

namespace Ui {
class ModifyUserPasswordDlg;
}
class QLineEdit;
class QPushButton;

class ModifyUserPasswordDlg : public QDlgSkin {
    Q_OBJECT
public:
    // The weak-password list as loaded: the trimmed non-empty lines, or no list.
    struct WeakList {
        bool loaded = false;
        QSet<QString> lines;
    };
    // The list's place: "resources/WeakPwdLib" in the program folder.
    static QString WeakListPath();
    // Reads a list file (UTF-8, one password a line, surrounding white space ignored).
    static WeakList LoadWeakList(const QString& path);
    // The list the dialogs use, read from WeakListPath on first use and kept; tests may replace it.
    static const WeakList& SharedWeakList();
    static void SetSharedWeakList(const WeakList& list);
    static void ResetSharedWeakList();

    // The old password's rule: empty text when it passes, else the message.
    static QString CheckOldPassword(const QString& strPassword, bool bNative);
    // The new password's rules in order; empty text when it passes, else the first message.
    static QString CheckNewPassword(const QString& strPassword, const QString& strNickName, const WeakList& weak);

    explicit ModifyUserPasswordDlg(QWidget* parent);
    ~ModifyUserPasswordDlg() override;

    // Shows the text under the old-password field.
    void ShowTip(QString text);

    // Inspection.
    QLineEdit* OldEdit() const;
    QLineEdit* NewEdit() const;

Q_SIGNALS:
    void SignalModifyPassword(QString strPasswordOld, QString strPasswordNew);

public Q_SLOTS:
    void OnBtnConfirm();
    void OnBtnCancel();
    void OnBtnClose();
    void OnEdtOldTextChanged(QString strText);
    void OnEdtNewTextChanged(QString strText);
    void OnPasswordVisible();
    void OnClearPassword();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void UpdateButtons();
    // Checks one field as on leaving it; true when it passes. An empty field is not checked.
    bool CheckOld();
    bool CheckNew();

    Ui::ModifyUserPasswordDlg* ui;
    QPushButton* m_btnClose = nullptr;
    QPushButton* m_pBtnVisibleOld = nullptr;
    QPushButton* m_pBtnVisibleNew = nullptr;
    QPushButton* m_pBtnClearOld = nullptr;
    QPushButton* m_pBtnClearNew = nullptr;
    QImage m_imgTitle;
};
