#pragma once
// PushUserProtocol: how devcloud's publisher tells the push broker's plugin (vesk-broker-guard.so)
// which push users exist. Shared by the plugin and devcloud; constants and one pure function.
//
// The publisher publishes one request per message on kControlTopic, one line of ASCII words
// separated by single spaces, at most kMaxRequestBytes:
//     v1 <tag> add <user> <password>      the user is made, or replaced with this password
//     v1 <tag> remove <user>              the user goes (done also when there was none); a
//                                         connection of the user is closed
// The plugin answers the sender alone on kReplyTopic:
//     v1 <tag> ok
//     v1 <tag> refused <reason>           reason: one of the words below
// tag: 1 to 64 of [A-Za-z0-9._-], chosen by the sender to find its answer; user: 1 to 128 of
// [A-Za-z0-9._-] (a push id); password: 1 to 256 printable ASCII characters without spaces.
// A request of another form, or from anyone but the publisher, changes nothing; one whose tag
// can be read is answered "refused".
// A user may connect only with a client id of its own, subscribe only to "push/{user}" and
// publish only to "push/{user}/ack".

#include <string>

namespace pushusers {

constexpr const char* kControlTopic = "$CONTROL/vesk-push-users/v1";
constexpr const char* kReplyTopic = "$CONTROL/vesk-push-users/v1/response";
constexpr const char* kVersion = "v1";
constexpr const char* kAdd = "add";
constexpr const char* kRemove = "remove";
constexpr const char* kOk = "ok";
constexpr const char* kRefused = "refused";
// Reasons of a refusal.
constexpr const char* kMalformed = "malformed";          // not of the request's form
constexpr const char* kUnknownVersion = "version";      // a version the plugin does not speak
constexpr const char* kBadUser = "user";                // a name no push user may have
constexpr const char* kFull = "full";                   // the plugin holds kMaxUsers already
constexpr const char* kNoHash = "hash";                 // the password could not be hashed
constexpr unsigned kMaxRequestBytes = 512;
constexpr unsigned kMaxReplyBytes = 128;
constexpr unsigned kMaxTagBytes = 64;
constexpr unsigned kMaxUserBytes = 128;
constexpr unsigned kMaxPasswordBytes = 256;
constexpr unsigned kMaxUsers = 200000;

// True when no push user may have this name: it is the publisher's, or begins with the
// publisher's name and "-" (the publisher's own client ids). The plugin refuses such a user
// ("refused user"); devcloud refuses a sign-in whose push id is one.
inline bool ReservedForPublisher(const std::string& publisher, const std::string& user) {
    return user == publisher || user.compare(0, publisher.size() + 1, publisher + "-") == 0;
}

}  // namespace pushusers
