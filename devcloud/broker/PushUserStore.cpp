/*
 * Decides who may sign in to the push broker and which topics a user may touch, and carries out
 * the publisher's control requests. Handle alone changes the user table: it splits a request into
 * words, checks them in a fixed order, then stores or erases one entry. SignIn and Allowed read
 * that table afresh on each call, so a change counts from the next call on. MakeHash and Matches
 * both go through Derive, so a stored hash can be checked only with the salt and iterations kept
 * beside it.
 */
#include "PushUserStore.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <utility>

#include "PushUserProtocol.h"

namespace pushusers {

namespace {

constexpr size_t kHashBytes = 32;
constexpr size_t kSaltBytes = 16;
// Keeps the count well inside the int that Derive casts it to, and bounds the time one sign-in can
// take.
constexpr uint32_t kMaxIterations = 10000000;
const char kHashScheme[] = "pbkdf2-sha256";

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

// Serves tags, user names and topic levels. "/", "+", "#" and the space are not name characters,
// so a name that passes can neither add a topic level nor act as a wildcard when Allowed joins it
// into a topic.
bool IsWord(const std::string& s, size_t maxBytes) {
    if (s.empty() || s.size() > maxBytes) {
        return false;
    }
    for (char c : s) {
        if (!IsNameChar(c)) {
            return false;
        }
    }
    return true;
}

bool IsPassword(const std::string& s) {
    if (s.empty() || s.size() > kMaxPasswordBytes) {
        return false;
    }
    for (char c : s) {
        // Where char is signed, bytes above 127 are negative and fail the first test; where it is
        // unsigned they fail the second.
        if (c <= ' ' || c > '~') {
            return false;
        }
    }
    return true;
}

bool ReadHex(const std::string& text, std::vector<unsigned char>* out) {
    // At most 256 digits, so 128 bytes. After a bad digit *out holds the bytes read so far, which
    // is why ReadHash reads into a local.
    if (text.empty() || text.size() % 2 != 0 || text.size() > 256) {
        return false;
    }
    out->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int v = 0;
        for (size_t j = i; j < i + 2; ++j) {
            const char c = text[j];
            // Lower-case digits only: "1f" becomes 1 * 16 + 15 = 31.
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) {
                return false;
            }
            v = v * 16 + d;
        }
        out->push_back(static_cast<unsigned char>(v));
    }
    return true;
}

bool Derive(const std::string& password, uint32_t iterations, const std::vector<unsigned char>& salt,
            std::vector<unsigned char>* out) {
    // Sized first, because the length asked of PBKDF2 below is out->size().
    out->assign(kHashBytes, 0);
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                             static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                             static_cast<int>(out->size()), out->data()) == 1;
}

constexpr size_t kMaxWords = 8;

// The request's words; false when it has empty words (two spaces, a leading or trailing one)
// or more than kMaxWords.
bool Split(const std::string& text, std::vector<std::string>* words) {
    size_t start = 0;
    while (true) {
        const size_t space = text.find(' ', start);
        const std::string word = text.substr(start, space == std::string::npos ? std::string::npos : space - start);
        // A trailing space leaves start at the text's end, where substr gives "", so it fails here
        // like a double space. The limit lies above the five words of the longest request, so one
        // with a few words too many still yields its tag and can be answered.
        if (word.empty() || words->size() == kMaxWords) {
            return false;
        }
        words->push_back(word);
        if (space == std::string::npos) {
            return true;
        }
        start = space + 1;
    }
}

std::string Answer(const std::string& tag, const char* outcome, const char* reason = nullptr) {
    // The longest answer is 3 + 64 + 1 + 7 + 1 + 9 = 85 characters (full tag, "refused
    // malformed"), within kMaxReplyBytes.
    std::string answer = std::string(kVersion) + " " + tag + " " + outcome;
    if (reason != nullptr) {
        answer += std::string(" ") + reason;
    }
    return answer;
}

}  // namespace

PushUserStore::PushUserStore(std::string publisher, PasswordHash publisherHash)
    : m_publisher(std::move(publisher)), m_publisherHash(std::move(publisherHash)) {}

bool PushUserStore::ReadHash(const std::string& text, PasswordHash* out) {
    const std::string prefix = std::string(kHashScheme) + "$";
    if (text.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    const size_t a = prefix.size();
    const size_t b = text.find('$', a);
    // A missing second "$" is passed on as npos, so the test of c below covers both separators.
    const size_t c = b == std::string::npos ? b : text.find('$', b + 1);
    // The iterations have 1 to 8 digits, so the sum below cannot overflow before it is compared
    // with kMaxIterations.
    if (c == std::string::npos || text.find('$', c + 1) != std::string::npos || b == a || b - a > 8) {
        return false;
    }
    PasswordHash read;
    uint64_t iterations = 0;
    for (size_t i = a; i < b; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        iterations = iterations * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    if (iterations == 0 || iterations > kMaxIterations || !ReadHex(text.substr(b + 1, c - b - 1), &read.salt) ||
        !ReadHex(text.substr(c + 1), &read.hash) || read.hash.size() != kHashBytes) {
        return false;
    }
    read.iterations = static_cast<uint32_t>(iterations);
    *out = std::move(read);
    return true;
}

bool PushUserStore::MakeHash(const std::string& password, uint32_t iterations, PasswordHash* out) {
    PasswordHash made;
    made.iterations = iterations;
    made.salt.assign(kSaltBytes, 0);
    if (RAND_bytes(made.salt.data(), static_cast<int>(made.salt.size())) != 1 ||
        !Derive(password, iterations, made.salt, &made.hash)) {
        return false;
    }
    *out = std::move(made);
    return true;
}

bool PushUserStore::Matches(const PasswordHash& hash, const std::string& password) {
    std::vector<unsigned char> derived;
    // A default PasswordHash has no iterations and no hash, so it matches no password. The size
    // test also keeps the comparison, which reads kHashBytes from both sides, within the stored
    // hash.
    return hash.iterations > 0 && hash.hash.size() == kHashBytes && password.size() <= kMaxPasswordBytes &&
           Derive(password, hash.iterations, hash.salt, &derived) &&
           CRYPTO_memcmp(derived.data(), hash.hash.data(), kHashBytes) == 0;
}

bool PushUserStore::OwnClientId(const std::string& user, const std::string& clientId) {
    const size_t n = user.size();
    // For the user "ab", the ids "ab" and "ab-1" pass; "ab-" and "abc" do not.
    return clientId.compare(0, n, user) == 0 &&
           (clientId.size() == n || (clientId.size() > n + 1 && clientId[n] == '-'));
}

bool PushUserStore::SignIn(const std::string& user, const std::string& password, const std::string& clientId) const {
    if (user == m_publisher) {
        return Matches(m_publisherHash, password);
    }
    auto it = m_users.find(user);
    // The derivation comes last, so an unknown name or a foreign client id costs no hashing.
    return it != m_users.end() && OwnClientId(user, clientId) && Matches(it->second, password);
}

bool PushUserStore::Allowed(const std::string& user, Access access, const std::string& topic) const {
    if (access == Access::Unsubscribe) {
        return true;
    }
    if (user == m_publisher) {
        switch (access) {
            case Access::Write:
                return topic == kControlTopic || topic.compare(0, 5, "push/") == 0;
            case Access::Subscribe: {
                if (topic == kReplyTopic) {
                    return true;
                }
                // "push/+/ack", or one client's "push/{user}/ack".
                const std::string prefix = "push/";
                const std::string suffix = "/ack";
                // The length test comes first so that the subtraction in the suffix test cannot
                // wrap. It also refuses "push//ack" (9 characters, 5 + 4), whose level would be
                // empty.
                if (topic.size() <= prefix.size() + suffix.size() || topic.compare(0, prefix.size(), prefix) != 0 ||
                    topic.compare(topic.size() - suffix.size(), suffix.size(), suffix) != 0) {
                    return false;
                }
                // "push/ab/ack" has 11 characters, so the level is the 11 - 5 - 4 = 2 after the
                // prefix: "ab".
                const std::string level =
                    topic.substr(prefix.size(), topic.size() - prefix.size() - suffix.size());
                return level == "+" || IsWord(level, kMaxUserBytes);
            }
            // Only Read gets here, Unsubscribe having returned at the top. The topic is not looked
            // at; the Subscribe case sets the limit.
            default:
                return true;
        }
    }
    // A removed user loses its access with the entry, even while its connection is still open.
    if (m_users.count(user) == 0) {
        return false;
    }
    switch (access) {
        case Access::Read:
        case Access::Subscribe:
            // Compared whole and not by prefix, so a filter such as "push/+" or "push/ab/#" is
            // refused.
            return topic == "push/" + user;
        case Access::Write:
            return topic == "push/" + user + "/ack";
        default:
            return false;
    }
}

bool PushUserStore::ValidPushUser(const std::string& user) const {
    return IsWord(user, kMaxUserBytes) && !ReservedForPublisher(m_publisher, user);
}

std::string PushUserStore::Handle(const std::string& from, const std::string& request, std::string* disconnect) {
    disconnect->clear();
    std::vector<std::string> words;
    // Without a readable tag there is nothing to address an answer to, so these cases return "".
    // The count is tested before words[1] is touched.
    if (from != m_publisher || request.size() > kMaxRequestBytes || !Split(request, &words) || words.size() < 2 ||
        !IsWord(words[1], kMaxTagBytes)) {
        return std::string();
    }
    const std::string& tag = words[1];
    // Tested before the form, so a request of another version is told "version" whatever its words
    // look like.
    if (words[0] != kVersion) {
        return Answer(tag, kRefused, kUnknownVersion);
    }
    // The word count is tested before the words are read. A password with a forbidden character or
    // length makes the request malformed.
    const bool add = words.size() == 5 && words[2] == kAdd && IsPassword(words[4]);
    const bool remove = words.size() == 4 && words[2] == kRemove;
    if (!add && !remove) {
        return Answer(tag, kRefused, kMalformed);
    }
    const std::string& user = words[3];
    if (!ValidPushUser(user)) {
        return Answer(tag, kRefused, kBadUser);
    }
    if (remove) {
        if (m_users.erase(user) > 0) {
            *disconnect = user;
        }
        return Answer(tag, kOk);
    }
    auto it = m_users.find(user);
    // Only a new name needs room: with the table full, a known user can still be given another
    // password.
    if (it == m_users.end() && m_users.size() >= kMaxUsers) {
        return Answer(tag, kRefused, kFull);
    }
    // Hashed before the table is touched, so a failure leaves the user's former entry as it was.
    PasswordHash hash;
    if (!MakeHash(words[4], kUserIterations, &hash)) {
        return Answer(tag, kRefused, kNoHash);
    }
    m_users[user] = std::move(hash);
    return Answer(tag, kOk);
}

}  // namespace pushusers
