#pragma once
// Where the program keeps the per-user files that only matter while it runs (the control
// socket, the single-instance lock file): $XDG_RUNTIME_DIR, a folder of the user alone.
//
// Any thread; reads the environment on every call.
#include <QString>

// The runtime folder, or an empty text when XDG_RUNTIME_DIR does not name an absolute folder
// (the callers then fall back to /tmp with the user id in the file name).
QString RuntimeFolder();
