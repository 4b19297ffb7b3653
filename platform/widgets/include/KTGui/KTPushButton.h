#pragma once
// The plain push button (outlined), in the 40 px high size of dialog button rows.
// A QPushButton whose look comes from the widget library's style sheet (KTGuiRes/CSS), which
// addresses it by its class (KTGUI--KTPushButton). GUI thread only.
#include <QPushButton>

namespace KTGUI {

class KTPushButton : public QPushButton {
    Q_OBJECT
public:
    explicit KTPushButton(QWidget* parent = nullptr);
    ~KTPushButton() override;
};

}  // namespace KTGUI
