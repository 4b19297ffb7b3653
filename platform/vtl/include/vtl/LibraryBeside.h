#pragma once
// Libraries that the program loads only when they are first needed (the media module, the web
// pages, the sounds) sit in the folder of the library that loads them. These helpers find that
// folder from an address of the loader's own code and open the library there.
// Threads: any (the dynamic loader serialises the loads itself).
#include <string>

namespace vtl {

// The folder, with a trailing "/", of the loaded file (library or program) that holds the code or
// data at `address`; empty when it is unknown.
std::string FolderOfCode(const void* address);

// Opens `fileName` (RTLD_NOW | RTLD_LOCAL) from the folder of the file that holds `anchor`, else
// by its plain name through the library search path (a program started by a relative name).
// Null when it cannot be loaded; `error`, when given, then says why. The handle is never closed:
// what the library made lives until the process ends.
void* OpenLibraryBeside(const void* anchor, const char* fileName, std::string* error);

}  // namespace vtl
