#pragma once
// CallerBodyLimit: how large a request body may be, by who makes the call as its head tells.
// Calls without a session (the pre-login identity, an account's sign-in) are public: anyone can
// sign such a head, since its signature is checked only with the body. Their bodies are a few
// dozen bytes (a sign-in sends none, LatestVersion its client type, the image and QR code calls
// a few short texts), so they get kSessionlessBodyBytes: a declared length above it is refused
// with 413 before anything is read, and what is read is read within about a second (a body's
// time grows with its size), so that such calls cannot hold the listener's body places.
// Session callers (and calls decided before the signature, such as a fault armed for the API)
// keep the listener's own limit.
// Pure function; any thread.
#include <algorithm>
#include <cstddef>

#include "RequestVerifier.h"

namespace devcloud {

constexpr size_t kSessionlessBodyBytes = 4096;

inline size_t CallerBodyLimit(CallerKind kind, size_t maxBodyBytes) {
    const bool sessionless = kind == CallerKind::PreLogin || kind == CallerKind::Account;
    return sessionless ? std::min(maxBodyBytes, kSessionlessBodyBytes) : maxBodyBytes;
}

}  // namespace devcloud
