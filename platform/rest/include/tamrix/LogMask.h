#pragma once
// Hides secrets in JSON text before it is written to a log.
// Threads: any (pure functions).
#include <string>

namespace tamrix {

// The text shown in place of a secret.
constexpr const char* kMaskedValue = "***";

// True for member names that carry secrets: compared without case, '_' and '-', a name
// containing "password", "passwd", "secret", "token", "signature" or "session", or equal
// to or ending in "pwd" or "key", or equal to "sign", "auth" or "authorization".
bool IsSecretName(const std::string& name);

// The text with the value of every secret member replaced by "***" (a JSON string).
// Works on any text, also cut-off or invalid JSON: it scans for "name": value pairs.
// String values that themselves hold JSON (an escaped request inside a request) are
// masked the same way, recursively. Objects and arrays under a secret name are scanned,
// not replaced. Text without secrets comes back byte for byte.
std::string MaskSecrets(const std::string& text);

}  // namespace tamrix
