#pragma once
// PushBrokerUsers: the commands of the broker's dynamic security plugin (mosquitto 2,
// "$CONTROL/dynamic-security/v1") that give one push client its own broker user and take it
// away again, and the reading of the plugin's answer. A push client's user has one role of its
// own, "push-client-{user}", that may subscribe to "push/{user}" and publish to
// "push/{user}/ack", nothing else (the broker's default refuses every other subscription and
// publication; scripts/make-broker-config.py makes that configuration).
// Pure functions; any thread.
#include <string>

#include <vtl/Json.h>

namespace devcloud {

class PushBrokerUsers {
public:
    // The commands that (re)make the user with this password: any earlier user and role of
    // the name go first, so that a user left by an earlier run is replaced.
    static vtl::Json::Value AddCommands(const std::string& user, const std::string& password);
    // The commands that remove the user and its role.
    static vtl::Json::Value RemoveCommands(const std::string& user);
    // Every command tagged: its "correlationData" becomes "<tag>/<index>".
    static vtl::Json::Value Tagged(const vtl::Json::Value& commands, const std::string& tag);
    // The tag of a plugin answer {"responses": [{"command", "correlationData", "error"?}]}:
    // the text before "/" of its first correlation data; "" when it has none.
    static std::string TagOf(const vtl::Json::Value& answer);
    // "" when the answer says every command was done; else why not. A removal that finds
    // nothing to remove counts as done; an answer that leaves out a command does not.
    static std::string Failure(const vtl::Json::Value& commands, const vtl::Json::Value& answer);
};

}  // namespace devcloud
