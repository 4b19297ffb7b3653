#pragma once
// Asks what the main window's close button shall do: hide in the tray or close the client, with
// "No prompt" to stop asking. OK stores the choice in the settings ([NormalConfig] AskExitChoice
// and DefaultExitChoice, written at the next save); the close button stores nothing. The title
// bar creates it once and reads the three results after each showing. Each showing starts with
// the three results cleared, so a showing ended by the system reports "not accepted".
// GUI thread only.
#include "Common/QDlgSkin.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
namespace KTGUI {
class KTNormalPushButton;
}

class ExitDlg : public QDlgSkin {
    Q_OBJECT
public:
    explicit ExitDlg(QWidget* parent);

    bool IsAccepted() const { return m_bAccepted; }
    bool IsNoPrompt() const { return m_bNoPrompt; }
    bool IsCloseClient() const { return m_bCloseClient; }

public Q_SLOTS:
    void OnOKClicked();
    void OnCancelClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_pWgtBG = nullptr;
    QLabel* m_pLabTitle = nullptr;
    QPushButton* m_pBtnClose = nullptr;
    QRadioButton* m_pChkMin = nullptr;
    QRadioButton* m_pChkQuit = nullptr;
    QCheckBox* m_pChkNeverNotify = nullptr;
    KTGUI::KTNormalPushButton* m_pBtnOK = nullptr;

    bool m_bNoPrompt = false;
    bool m_bCloseClient = false;
    bool m_bAccepted = false;
};
