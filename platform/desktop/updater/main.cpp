// veskpro-update PACKAGE PROGRAM_FOLDER PID
// Started by the program after it downloaded and checked an update: waits for the program
// (process PID) to end, unpacks PACKAGE into a new folder beside PROGRAM_FOLDER and swaps it in,
// keeping the old one as "<PROGRAM_FOLDER>.previous". The package is removed afterwards.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "UpdateUnpacker.h"

namespace {

constexpr int kWaitMs = 120000;

bool ParsePid(const char* text, long* pid) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value <= 0) {
        return false;
    }
    *pid = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    long pid = 0;
    if (argc != 4 || !ParsePid(argv[3], &pid)) {
        std::cerr << "usage: veskpro-update PACKAGE PROGRAM_FOLDER PID" << std::endl;
        return 2;
    }
    const std::string package = argv[1];
    const std::string folder = argv[2];
    if (!updater::WaitForExit(pid, kWaitMs)) {
        std::cerr << "veskpro-update: process " << pid << " is still running; nothing changed" << std::endl;
        return 1;
    }
    std::string error;
    const bool installed = updater::Install(package, folder, &error);
    std::error_code ec;
    std::filesystem::remove(package, ec);
    if (!installed) {
        std::cerr << "veskpro-update: " << error << "; nothing changed" << std::endl;
        return 1;
    }
    std::cout << "veskpro-update: installed into " << folder << std::endl;
    return 0;
}
