#pragma once
// The emphasised push button (filled with the accent colour), in the 40 px high size of dialog
// button rows.
// A QPushButton whose look comes from the widget library's style sheet (KTGuiRes/CSS), which
// addresses it by its class (KTGUI--KTImpPushButton). GUI thread only.
#include <QPushButton>

namespace KTGUI {

class KTImpPushButton : public QPushButton {
    Q_OBJECT
public:
    explicit KTImpPushButton(QWidget* parent = nullptr);
    ~KTImpPushButton() override;
};

}  // namespace KTGUI
