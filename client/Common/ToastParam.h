#pragma once
// The record handed to a toast: which window it belongs to, what it says, how it looks and
// where it slides. Copied by value.
#include <QString>

class QWidget;

struct ToastParam_t {
    QWidget* parent = nullptr;  // window the toast belongs to and is centred on; null: the desktop
    QString text;               // the message
    bool success = false;       // true: success look; false: failure look
    int startY = -1;            // where the slide starts, in the parent's coordinates; -1 default
    int endY = -1;              // where the slide ends; -1 default
};
