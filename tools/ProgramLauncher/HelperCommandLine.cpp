/*
 * Reads an update helper's claim out of a NUL-separated argument text. ParseHelperCommandLine cuts
 * the text into words and offers them to TakeOption, which matches an option's name and has
 * ParsePositive check the value. One bad value spoils the whole parse, and *claim is written only
 * on success.
 */
#include "HelperCommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace {

// A decimal number in [1, max], as the helper reads its own options.
bool ParsePositive(const std::string& text, long max, long* number)
{
    // strtol would skip leading blanks and accept a sign, so " 5" and "+5" are turned away here.
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value <= 0 || value > max) {
        return false;
    }
    *number = value;
    return true;
}

struct Option {
    const char* name;
    long max;
    long* value;
};

// Whether `word` is the option `name`; its value goes to `number` when valid, else `valid` is
// cleared.
bool TakeOption(const std::string& word, const char* name, long max, long* number, bool* valid)
{
    // The "=" is part of the match, so a bare "--pid" is passed over as an unknown word and does
    // not clear `valid`.
    const std::string prefix = std::string(name) + "=";
    if (word.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    *valid = *valid && ParsePositive(word.substr(prefix.size()), max, number);
    return true;
}

}  // namespace

bool ParseHelperCommandLine(const std::string& cmdline, HelperClaim* claim)
{
    HelperClaim found;
    long pid = 0;
    bool valid = true;
    const Option options[] = {{"--pid", std::numeric_limits<pid_t>::max(), &pid},
                              {"--wait-ms", HelperClaim::kMaxMs, &found.waitMs},
                              {"--stay-up-ms", HelperClaim::kMaxMs, &found.stayUpMs}};
    // In "veskpro-update\0--pid=42\0--wait-ms=5" the first NUL is at 14 and the next at 23, which
    // gives "--pid=42"; the last word has no NUL, so it is dropped and waitMs stays 120000.
    size_t from = cmdline.find('\0');  // the program's own name first
    while (from != std::string::npos && from + 1 < cmdline.size()) {
        const size_t end = cmdline.find('\0', from + 1);
        if (end == std::string::npos) {
            break;  // a word cut short
        }
        const std::string word = cmdline.substr(from + 1, end - from - 1);
        from = end;
        if (word == "--") {
            break;
        }
        for (const Option& option : options) {
            if (TakeOption(word, option.name, option.max, option.value, &valid)) {
                break;
            }
        }
    }
    if (!valid || pid <= 0) {
        return false;
    }
    found.pid = static_cast<pid_t>(pid);
    *claim = found;
    return true;
}
