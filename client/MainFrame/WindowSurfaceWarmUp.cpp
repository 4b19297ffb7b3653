/*
 * Asking a local widget for winId() forces its native window; returning destroys both.
 */
#include "MainFrame/WindowSurfaceWarmUp.h"

#include <QWidget>

namespace {
int g_runs = 0;
}

void WindowSurfaceWarmUp::Run() {
    ++g_runs;
    QWidget probe;
    probe.winId();
}

int WindowSurfaceWarmUp::Runs() {
    return g_runs;
}
