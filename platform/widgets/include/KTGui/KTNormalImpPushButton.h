#pragma once
// The emphasised push button (filled with the accent colour) in the small size (about 32 px
// high) of panels and tips.
// A QPushButton whose look comes from the widget library's style sheet (KTGuiRes/CSS), which
// addresses it by its class (KTGUI--KTNormalImpPushButton). GUI thread only.
#include <QPushButton>

namespace KTGUI {

class KTNormalImpPushButton : public QPushButton {
    Q_OBJECT
public:
    explicit KTNormalImpPushButton(QWidget* parent = nullptr);
    ~KTNormalImpPushButton() override;
};

}  // namespace KTGUI
