#pragma once
// TopToastWidget: the toast every part of the program shows (through ModalPrompts::ShowToast):
// a frameless tool window on top of its parent window, centred on it (on the desktop without a
// parent) and kept on the screen horizontally. Created, shown once, then it deletes itself.
// GUI thread only.
#include "Common/ToastWidget.h"

class TopToastWidget : public ToastWidget {
    Q_OBJECT
public:
    explicit TopToastWidget(QWidget* parent = nullptr);

    // Look, text and slide; the caller then calls show().
    void ShowToast(const ToastParam_t& param);

public Q_SLOTS:
    void OnStartHide() override;
};
