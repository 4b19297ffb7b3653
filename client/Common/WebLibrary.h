#pragma once
// WebLibrary: the embedded web pages live in a library of their own (VeskProWeb, beside
// VeskProCore), with the web engine under them, so that the program starts without loading the
// engine's libraries or making an OpenGL context for it. The library is loaded when a web page
// is first made; the context the engine shares its pictures through is made just before.
//
// GUI thread only.
class IDeviceConfigPage;

namespace WebLibrary {

// The library's file name; it sits in the folder of the library that holds this code.
extern const char* const kFileName;

// A new device-configuration page (without a parent) from the library, loaded on the first call;
// null, with a log line, when the library cannot be loaded (the next call tries again).
IDeviceConfigPage* MakeDeviceConfigPage();

// For tests: the file name that loads use from now on (null: kFileName); a library loaded under
// another name is not used for it. Answers the name it replaces (null for kFileName).
const char* InstallFileName(const char* fileName);

}  // namespace WebLibrary
