#pragma once
// The plain push button (outlined) in the small size (about 32 px high) of panels and tips.
// A QPushButton whose look comes from the widget library's style sheet (KTGuiRes/CSS), which
// addresses it by its class (KTGUI--KTNormalPushButton). GUI thread only.
#include <QPushButton>

namespace KTGUI {

class KTNormalPushButton : public QPushButton {
    Q_OBJECT
public:
    explicit KTNormalPushButton(QWidget* parent = nullptr);
    ~KTNormalPushButton() override;
};

}  // namespace KTGUI
