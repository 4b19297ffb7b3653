#pragma once
// The whole life of the program, from start-up to shutdown, in one fixed order on the GUI
// thread: shared services, the application object, the public folder and settings, font,
// translations, icon font and style sheet, the single-instance test (skipped with "/M"), the
// crash handler, the logic library and the sign-in, the event loop, then saving the settings,
// releasing the lock, starting again after a logout, and tearing everything down.
// main only calls it; a test host calls it too, after installing its own answers.

#include <QByteArray>
#include <cstddef>

// Always 0.
int VeskProStartup(int argc, char** argv);

// Blocks of this size and more are large (see below).
constexpr std::size_t kLargeBlockBytes = 128 * 1024;

// The program's large blocks are mostly the pictures of its streams (decoded frames, scaled
// pictures, packet buffers): they live as long as a stream plays. The C library maps such blocks
// on their own, so that freeing one gives its memory back, but by default it raises that size
// limit to the largest block freed so far; after the first stream ends, every later stream's
// pictures then come from the threads' heaps, where what a closed stream leaves is kept as free
// heap memory that is never given back (25 streams that reconnect once kept some 30 MB more for
// good). This fixes the limit at kLargeBlockBytes for the life of the process: every large block
// is mapped on its own and given back when freed. True when the allocator took the setting (an
// allocator of a sanitizer build does not). VeskProStartup calls it first.
bool ReturnLargeBlocksToTheSystem();

// Whether one argument after the program name is exactly "/M".
bool HasSkipInstanceArgument(int argc, char** argv);

// The web engine refuses to start its helper processes as root (containers, CI machines) unless
// its sandbox is off. For the root user (effectiveUser 0) without QTWEBENGINE_DISABLE_SANDBOX in
// the environment this sets it to "1" and logs one line; every other user keeps the sandbox, and
// a value already set stands. True when it set the variable. VeskProStartup calls it first, before
// any web engine object exists.
bool DisableWebEngineSandboxForRoot(unsigned effectiveUser);

// The web engine writes its own messages (a TLS error for each picture of a host whose certificate
// it does not trust, among them) to standard error, outside the program's log and its budgets; a
// page could fill that stream without end. Unless the person's QTWEBENGINE_CHROMIUM_FLAGS already
// choose a level (--log-level), this adds "--log-level=3" to them (only fatal messages), keeping
// every flag the person gave, and logs one line. True when it added the level. VeskProStartup
// calls it first, before any web engine object exists.
bool BoundWebEngineLog();
// The engine's flags with the level added as BoundWebEngineLog adds it ("" when none was given).
QByteArray WebEngineFlagsWithLogLevel(const QByteArray& personFlags);
