#pragma once
// Puts the application object `theClientApp` back into its state at program load (all
// pointers null, strings empty, flags as at load), so that one test program can run several
// start-ups. Objects it still points to are not deleted: call UnInit first. GUI thread only.
void ResetClientApp();
