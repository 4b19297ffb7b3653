#pragma once
// The whole life of the program, from start-up to shutdown, in one fixed order on the GUI
// thread: shared services, the application object, the public folder and settings, font,
// translations, icon font and style sheet, the single-instance test (skipped with "/M"), the
// crash handler, the logic library and the sign-in, the event loop, then saving the settings,
// releasing the lock, starting again after a logout, and tearing everything down.
// main only calls it; a test host calls it too, after installing its own answers.

// Always 0.
int VeskProStartup(int argc, char** argv);

// Whether one argument after the program name is exactly "/M".
bool HasSkipInstanceArgument(int argc, char** argv);

// The web engine refuses to start its helper processes as root (containers, CI machines) unless
// its sandbox is off. For the root user (effectiveUser 0) without QTWEBENGINE_DISABLE_SANDBOX in
// the environment this sets it to "1" and logs one line; every other user keeps the sandbox, and
// a value already set stands. True when it set the variable. VeskProStartup calls it first, before
// any web engine object exists.
bool DisableWebEngineSandboxForRoot(unsigned effectiveUser);
