/*
 * Keeps one process-wide name, set, cleared and read under a single lock.
 */
#include "vtl/DBaseLib.h"

#include <mutex>
#include <string>

namespace vtl {

namespace {
std::mutex gLock;
std::string& Name() {
    static std::string* name = new std::string;  // outlives every static user
    return *name;
}
}  // namespace

int DBaseLib::Init(const char* name) {
    std::lock_guard<std::mutex> l(gLock);
    // A null name is stored as empty.
    Name() = name ? name : "";
    return 0;
}

int DBaseLib::Uninit() {
    std::lock_guard<std::mutex> l(gLock);
    Name().clear();
    return 0;
}

std::string DBaseLib::GetName() {
    // The copy is made before the lock is released.
    std::lock_guard<std::mutex> l(gLock);
    return Name();
}

}  // namespace vtl
