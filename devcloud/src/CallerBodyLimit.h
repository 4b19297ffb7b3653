#pragma once
// CallerBodyLimit: how large a request body may be, by who makes the call as its head tells.
// Calls without a session (the pre-login identity, an account's sign-in) are public: anyone can
// sign such a head, since its signature is checked only with the body. Their bodies are a few
// dozen bytes (a sign-in sends none, LatestVersion its client type, the image and QR code calls
// a few short texts), so they get kSessionlessBodyBytes: a declared length above it is refused
// with 413 before anything is read, and what is read is read within about a second (a body's
// time grows with its size). Their bodies are also untrusted for the listener: they hold at
// most a few of its body places (GuardSettings::maxUntrustedBodies), so that however many such
// callers send bodies as slowly as they may, session callers' bodies still find places.
// Session callers (and calls decided before the signature, such as a fault armed for the API)
// keep the listener's own limit and places.
// Pure functions; any thread.
#include <algorithm>
#include <cstddef>

#include "RequestVerifier.h"

namespace devcloud {

constexpr size_t kSessionlessBodyBytes = 4096;

// True for the callers anyone can be as far as the head tells: the pre-login identity and an
// account's sign-in.
inline bool IsPublicCaller(CallerKind kind) {
    return kind == CallerKind::PreLogin || kind == CallerKind::Account;
}

inline size_t CallerBodyLimit(CallerKind kind, size_t maxBodyBytes) {
    return IsPublicCaller(kind) ? std::min(maxBodyBytes, kSessionlessBodyBytes) : maxBodyBytes;
}

}  // namespace devcloud
