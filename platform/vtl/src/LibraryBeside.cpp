/*
 * Loads a shared library from the folder of the code that holds a given address, and falls back to
 * the loader's normal search by bare name. If both fail, the error reported is the one from the
 * folder.
 */
#include "vtl/LibraryBeside.h"

#include <dlfcn.h>

namespace vtl {

std::string FolderOfCode(const void* address)
{
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname)
        return std::string();
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    // The slash is kept so that a file name can be appended: "/opt/app/libx.so" gives "/opt/app/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void* OpenLibraryBeside(const void* anchor, const char* fileName, std::string* error)
{
    if (!fileName || !*fileName) {
        if (error)
            *error = "no file name";
        return nullptr;
    }
    const std::string folder = FolderOfCode(anchor);
    void* library = nullptr;
    std::string why;
    if (!folder.empty()) {
        const std::string path = folder + fileName;
        // RTLD_NOW makes unresolved symbols fail here and not at a later call.
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* text = dlerror();
            why = text ? text : path + ": not loaded";
        }
    }
    if (!library) {
        library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
        if (!library && why.empty()) {
            const char* text = dlerror();
            why = text ? text : std::string(fileName) + ": not loaded";
        }
    }
    if (!library && error)
        *error = why;
    return library;
}

}  // namespace vtl
