#pragma once
// PwdInputDlg: the base of the password dialogs of the live view. Whenever it is shown it
// centres itself over a given widget (when one is set). GUI thread only.
#include <QPointer>

#include "Common/QDlgSkin.h"

namespace Ui {
class PwdInputDlg;
}

class PwdInputDlg : public QDlgSkin {
    Q_OBJECT
public:
    explicit PwdInputDlg(QWidget* parent = nullptr);
    ~PwdInputDlg() override;

    // The widget to centre over (not owned); null turns centring off.
    void SetCenterWidget(QWidget* widget);

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::PwdInputDlg* ui;
    QPointer<QWidget> m_pCenterWidget;
};
