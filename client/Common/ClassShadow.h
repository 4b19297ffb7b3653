#pragma once
// The system drop shadow of a popup's window class: the split and speed popups draw their own
// shadow and switch the system's off once per process for their class. GUI thread only.
#include <QtGlobal>

class QWidget;

class ClassShadow {
public:
    // Switches the system shadow off for `window`'s class the first time `once` is false
    // (and sets it); later calls do nothing.
    static void RemoveOnce(QWidget* window, bool& once);
};
