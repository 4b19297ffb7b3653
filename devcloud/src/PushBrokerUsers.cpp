/*
 * Writes the text requests that add or remove a broker user and reads the broker's answers, both
 * as words parted by single spaces. Add and Remove only describe a change; Request turns it into
 * text, or into an empty string when a field breaks the rules. ReadAnswer hands back the answer's
 * tag, by which a caller can match it to a request.
 */
#include "PushBrokerUsers.h"

#include <vector>

#include "PushUserProtocol.h"

namespace devcloud {

namespace {

// The permitted characters leave out the space, so a checked field stays one word in the message.
bool IsWord(const std::string& s, size_t maxBytes) {
    if (s.empty() || s.size() > maxBytes) {
        return false;
    }
    for (char c : s) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool IsPassword(const std::string& s) {
    if (s.empty() || s.size() > pushusers::kMaxPasswordBytes) {
        return false;
    }
    for (char c : s) {
        // Leaves '!' to '~', printable ASCII without the space. Bytes above 127 fail either way:
        // as negative values where char is signed, as values above '~' where it is not.
        if (c <= ' ' || c > '~') {
            return false;
        }
    }
    return true;
}

// Extra spaces give empty words instead of being skipped: "a", two spaces and "b" give three
// words, the middle one empty. An empty text gives one empty word.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t space = text.find(' ', start);
        words.push_back(text.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos) {
            break;
        }
        start = space + 1;
    }
    return words;
}

}  // namespace

PushUserChange PushBrokerUsers::Add(const std::string& user, const std::string& password) {
    return PushUserChange{user, password};
}

PushUserChange PushBrokerUsers::Remove(const std::string& user) {
    return PushUserChange{user, std::string()};
}

std::string PushBrokerUsers::Request(const std::string& tag, const PushUserChange& change) {
    // A removal skips the password test, which would refuse its empty password.
    if (!IsWord(tag, pushusers::kMaxTagBytes) || !IsWord(change.user, pushusers::kMaxUserBytes) ||
        (!change.IsRemoval() && !IsPassword(change.password))) {
        return std::string();
    }
    std::string request = std::string(pushusers::kVersion) + " " + tag + " ";
    if (change.IsRemoval()) {
        return request + pushusers::kRemove + " " + change.user;
    }
    return request + pushusers::kAdd + " " + change.user + " " + change.password;
}

bool PushBrokerUsers::ReadAnswer(const std::string& payload, std::string* tag, std::string* failure,
                                 std::string* reason) {
    // Checked before the split, so that an oversized payload is not copied into words.
    if (payload.size() > pushusers::kMaxReplyBytes) {
        return false;
    }
    const std::vector<std::string> words = Words(payload);
    if (words.size() < 3 || words[0] != pushusers::kVersion || !IsWord(words[1], pushusers::kMaxTagBytes)) {
        return false;
    }
    // An accepted change has exactly three words, a refused one four, the last being the reason.
    // True means only that the answer was readable: a refusal returns true as well, with failure
    // filled in. When false comes back, none of the outputs has been written.
    if (words.size() == 3 && words[2] == pushusers::kOk) {
        failure->clear();
    } else if (words.size() == 4 && words[2] == pushusers::kRefused && IsWord(words[3], 32)) {
        *failure = "the broker refused the change (" + words[3] + ")";
    } else {
        return false;
    }
    *tag = words[1];
    if (reason != nullptr) {
        *reason = failure->empty() ? std::string() : words[3];
    }
    return true;
}

}  // namespace devcloud
