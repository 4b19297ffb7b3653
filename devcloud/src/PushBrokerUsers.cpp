#include "PushBrokerUsers.h"

namespace devcloud {

namespace {

std::string RoleOf(const std::string& user) {
    return "push-client-" + user;
}

vtl::Json::Value Acl(const char* kind, const std::string& topic) {
    vtl::Json::Value acl(vtl::Json::objectValue);
    acl["acltype"] = kind;
    acl["topic"] = topic;
    acl["allow"] = true;
    return acl;
}

vtl::Json::Value Command(const char* name) {
    vtl::Json::Value c(vtl::Json::objectValue);
    c["command"] = name;
    return c;
}

bool IsRemoval(const std::string& command) {
    return command.compare(0, 6, "delete") == 0;
}

}  // namespace

vtl::Json::Value PushBrokerUsers::AddCommands(const std::string& user, const std::string& password) {
    vtl::Json::Value commands = RemoveCommands(user);
    vtl::Json::Value role = Command("createRole");
    role["rolename"] = RoleOf(user);
    role["acls"].append(Acl("subscribeLiteral", "push/" + user));
    role["acls"].append(Acl("publishClientSend", "push/" + user + "/ack"));
    commands.append(role);
    vtl::Json::Value client = Command("createClient");
    client["username"] = user;
    client["password"] = password;
    vtl::Json::Value roleRef(vtl::Json::objectValue);
    roleRef["rolename"] = RoleOf(user);
    client["roles"].append(roleRef);
    commands.append(client);
    return commands;
}

vtl::Json::Value PushBrokerUsers::RemoveCommands(const std::string& user) {
    vtl::Json::Value commands(vtl::Json::arrayValue);
    vtl::Json::Value client = Command("deleteClient");
    client["username"] = user;
    commands.append(client);
    vtl::Json::Value role = Command("deleteRole");
    role["rolename"] = RoleOf(user);
    commands.append(role);
    return commands;
}

vtl::Json::Value PushBrokerUsers::Tagged(const vtl::Json::Value& commands, const std::string& tag) {
    vtl::Json::Value out = commands;
    for (vtl::Json::ArrayIndex i = 0; i < out.size(); ++i) {
        out[i]["correlationData"] = tag + "/" + std::to_string(i);
    }
    return out;
}

std::string PushBrokerUsers::TagOf(const vtl::Json::Value& answer) {
    if (!answer.isObject() || !answer["responses"].isArray() || answer["responses"].empty()) {
        return std::string();
    }
    const vtl::Json::Value& first = answer["responses"][0u];
    if (!first.isObject() || !first["correlationData"].isString()) {
        return std::string();
    }
    const std::string data = first["correlationData"].asString();
    const size_t slash = data.find('/');
    return slash == std::string::npos ? std::string() : data.substr(0, slash);
}

std::string PushBrokerUsers::Failure(const vtl::Json::Value& commands, const vtl::Json::Value& answer) {
    if (!answer.isObject() || !answer["responses"].isArray()) {
        return "the broker's answer has no responses";
    }
    for (vtl::Json::ArrayIndex i = 0; i < commands.size(); ++i) {
        const std::string name = commands[i]["command"].asString();
        const std::string tag = commands[i]["correlationData"].asString();
        const vtl::Json::Value* found = nullptr;
        for (const vtl::Json::Value& r : answer["responses"]) {
            if (r.isObject() && r["command"].isString() && r["command"].asString() == name &&
                r["correlationData"].isString() && r["correlationData"].asString() == tag) {
                found = &r;
                break;
            }
        }
        if (found == nullptr) {
            return "the broker did not answer " + name;
        }
        if ((*found)["error"].isString() && !IsRemoval(name)) {
            return name + ": " + (*found)["error"].asString();
        }
    }
    return std::string();
}

}  // namespace devcloud
