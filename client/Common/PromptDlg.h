#pragma once
// PromptDlg: a prompt like NPromptDlg (painted title and text, no title band) with a
// "No prompt" check box. It closes itself with hide(); the caller reads IsConfirmed and
// IsNoPrompt after ExecOnScreen. GUI thread only.
#include "Common/QDlgSkin.h"

namespace Ui {
class PromptDlg;
}

class PromptDlg : public QDlgSkin {
    Q_OBJECT
public:
    explicit PromptDlg(QWidget* parent = nullptr);
    ~PromptDlg() override;

    void SetPromptText(const QString& title, const QString& text);
    bool IsConfirmed() const { return m_bConfirmed; }
    // Whether "No prompt" was checked when OK was clicked.
    bool IsNoPrompt() const { return m_bNoPrompt; }

public Q_SLOTS:
    void OnOKClicked();
    void OnCancelClicked();
    void OnCloseClicked();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Ui::PromptDlg* ui;
    QString m_strTitle;
    QString m_strText;
    bool m_bNoPrompt = false;
    bool m_bConfirmed = false;
};
