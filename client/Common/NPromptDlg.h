#pragma once
// NPromptDlg: a prompt whose title and text are painted under a title-band picture, with the
// buttons "To Compatible" (OK) and "Cancel". It closes itself with hide(); the caller reads
// IsConfirmed after ExecOnScreen. Every show starts unconfirmed, so a close by the window
// system after an earlier "To Compatible" reports not confirmed. GUI thread only.
#include <QImage>
#include <memory>

#include "Common/QDlgSkin.h"

namespace Ui {
class NPromptDlg;
}

class NPromptDlg : public QDlgSkin {
    Q_OBJECT
public:
    static constexpr const char* kTitleBand = "./Skin/theme1/common/titleBg.png";

    explicit NPromptDlg(QWidget* parent = nullptr);
    ~NPromptDlg() override;

    void SetPromptText(const QString& title, const QString& text);
    bool IsConfirmed() const { return m_bConfirmed; }

public Q_SLOTS:
    void OnOKClicked();
    void OnCancelClicked();
    void OnCloseClicked();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Ui::NPromptDlg* ui;
    QString m_strTitle;
    QString m_strText;
    bool m_bConfirmed = false;
    std::unique_ptr<QImage> m_pTitleBand;
};
