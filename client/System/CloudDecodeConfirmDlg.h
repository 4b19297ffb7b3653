#pragma once
// CloudDecodeConfirmDlg: asks whether cloud decoding is to be switched off and warns that some
// pictures are affected. OK gives QDialog::Accepted, Cancel and the close button
// QDialog::Rejected; it changes nothing itself. GUI thread only.
#include <QImage>

#include "Common/QDlgSkin.h"

namespace Ui {
class CloudDecodeConfirmDlg;
}

class CloudDecodeConfirmDlg : public QDlgSkin {
    Q_OBJECT
public:
    explicit CloudDecodeConfirmDlg(QWidget* parent);
    ~CloudDecodeConfirmDlg() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private Q_SLOTS:
    void OnBtnClose();

private:
    Ui::CloudDecodeConfirmDlg* ui;
    QImage m_imgTitle;
};
