#pragma once
// What the tests under a window manager (under-window-manager.sh) ask the X server and the
// window manager through tools of their own: whether a window manager has taken the screen,
// which state it gave a window (WM_STATE), and xdotool's commands (pointer, keys, activation)
// as a person's hand gives them.
// GUI thread of the test.
#include <QStringList>
#include <cstdint>

namespace wm_test {

// A generous wait: the machine may be busy.
constexpr int kWaitMs = 60000;

// Whether a window manager has taken the default screen (owns its WM_S<n> selection).
bool WindowManagerRuns();

// Runs xdotool with `arguments` on the test's display; whether it succeeded.
bool XDoTool(const QStringList& arguments);

// The ICCCM state the window manager gave `window` (its WM_STATE property).
enum class WmState { Unknown, Withdrawn, Normal, Iconic };
WmState StateOf(uint32_t window);
// "withdrawn", "normal", "iconic" or "unknown", for a failure's message.
const char* StateName(WmState state);

}  // namespace wm_test
