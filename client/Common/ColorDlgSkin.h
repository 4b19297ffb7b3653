#pragma once
// ColorDlgSkin: a fixed-size modal window with a title and a read-only text. GUI thread only.
#include "Common/QDlgSkin.h"

namespace Ui {
class ColorDlgSkin;
}

class ColorDlgSkin : public QDlgSkin {
    Q_OBJECT
public:
    explicit ColorDlgSkin(QWidget* parent = nullptr);
    ~ColorDlgSkin() override;

    void SetContent(const QString& title, const QString& text);

public Q_SLOTS:
    void OnBtnClose();

private:
    Ui::ColorDlgSkin* ui;
};
