#pragma once
// Default pre-login identity and key: what a client signs with before any account signs in.
// Both are devcloud settings (--prelogin-identity, --prelogin-key); these defaults must equal
// the client's built-in values.
namespace devcloud {

constexpr const char* kDefaultPreLoginIdentity = "8SL1RmwKxzLFroXBN6wwotmCaQjs9yDm";
constexpr const char* kDefaultPreLoginKey = "a9nRn6m67uam6K7ckw1QNp4NC92CjlkY";

}  // namespace devcloud
