// The push broker's plugin (mosquitto 2, plugin API 5; built as vesk-broker-guard.so): it alone
// decides who signs in and what each may read and write, from the users of a PushUserStore
// kept in memory for as long as the broker runs. devcloud's publisher adds and removes push
// users with requests on the control topic (PushUserProtocol.h); nothing is written to a file,
// so a change costs the same with six users or six thousand. A removed user's connections are
// closed.
// Options (mosquitto.conf, made by scripts/make-broker-config.py):
//   plugin_opt_publisher       the publisher's user name
//   plugin_opt_publisher_hash  its password hash, "pbkdf2-sha256$<iterations>$<salt>$<hash>"
// Threads: the broker's own (one at a time).
#include <mosquitto.h>
#include <mosquitto_broker.h>
#include <mosquitto_plugin.h>

#include <cstring>
#include <memory>
#include <string>

#include "PushUserProtocol.h"
#include "PushUserStore.h"

namespace {

using pushusers::Access;
using pushusers::PushUserStore;

// Shared by the three callbacks, which get it as userData and use store without a null check. So
// the store has to exist before the first callback is registered and outlive the last one.
struct PluginState {
    mosquitto_plugin_id_t* id = nullptr;
    std::unique_ptr<PushUserStore> store;
};

PluginState g_state;

// Turns a null C string into an empty one, since building a std::string from null is undefined.
std::string Text(const char* s) {
    return s == nullptr ? std::string() : std::string(s);
}

// Gives a final answer and never defers to another plugin: the store must accept name, password
// and client id together. A connection without a name or without a password is refused before the
// store is asked.
int OnBasicAuth(int, void* eventData, void* userData) {
    const auto* ed = static_cast<const mosquitto_evt_basic_auth*>(eventData);
    const auto* state = static_cast<const PluginState*>(userData);
    if (ed->username == nullptr || ed->password == nullptr) {
        return MOSQ_ERR_AUTH;
    }
    if (!state->store->SignIn(ed->username, ed->password, Text(mosquitto_client_id(ed->client)))) {
        mosquitto_log_printf(MOSQ_LOG_NOTICE, "push users: a sign-in was refused (unknown user, password or client id)");
        return MOSQ_ERR_AUTH;
    }
    return MOSQ_ERR_SUCCESS;
}

// Translates the broker's access kind to the store's and lets the store decide by user and topic.
// A client without a user name gets nothing.
int OnAclCheck(int, void* eventData, void* userData) {
    const auto* ed = static_cast<const mosquitto_evt_acl_check*>(eventData);
    const auto* state = static_cast<const PluginState*>(userData);
    const char* user = mosquitto_client_username(ed->client);
    if (user == nullptr || ed->topic == nullptr) {
        return MOSQ_ERR_ACL_DENIED;
    }
    Access access;
    switch (ed->access) {
        case MOSQ_ACL_READ:
            access = Access::Read;
            break;
        case MOSQ_ACL_WRITE:
            access = Access::Write;
            break;
        case MOSQ_ACL_SUBSCRIBE:
            access = Access::Subscribe;
            break;
        case MOSQ_ACL_UNSUBSCRIBE:
            access = Access::Unsubscribe;
            break;
        // An access kind without a counterpart in the store is denied, not passed on, so access
        // stays set on every path that reaches Allowed.
        default:
            return MOSQ_ERR_ACL_DENIED;
    }
    return state->store->Allowed(user, access, ed->topic) ? MOSQ_ERR_SUCCESS : MOSQ_ERR_ACL_DENIED;
}

// Runs one request from the publisher through the store, then closes connections if asked and
// sends the answer back to the requesting client. An ignored request still returns success; the
// log line is its only trace.
int OnControl(int, void* eventData, void* userData) {
    const auto* ed = static_cast<const mosquitto_evt_control*>(eventData);
    auto* state = static_cast<PluginState*>(userData);
    const char* user = mosquitto_client_username(ed->client);
    const char* clientId = mosquitto_client_id(ed->client);
    if (user == nullptr || clientId == nullptr || user != state->store->Publisher()) {
        mosquitto_log_printf(MOSQ_LOG_WARNING, "push users: a control request not from the publisher was ignored");
        return MOSQ_ERR_SUCCESS;
    }
    // Checked before the payload is copied, so an oversized request costs no memory here and a
    // null payload with a length is never read.
    if (ed->payloadlen > pushusers::kMaxRequestBytes || (ed->payloadlen > 0 && ed->payload == nullptr)) {
        mosquitto_log_printf(MOSQ_LOG_WARNING, "push users: an oversized control request was ignored");
        return MOSQ_ERR_SUCCESS;
    }
    const std::string request(static_cast<const char*>(ed->payload), ed->payloadlen);
    std::string disconnect;
    const std::string answer = state->store->Handle(user, request, &disconnect);
    if (answer.empty()) {
        mosquitto_log_printf(MOSQ_LOG_WARNING, "push users: a control request of the wrong form was ignored");
        return MOSQ_ERR_SUCCESS;
    }
    // Handle names a user here when connections have to go. The store has already processed the
    // request by then, and false closes them without sending their last will.
    if (!disconnect.empty()) {
        mosquitto_kick_client_by_username(disconnect.c_str(), false);
    }
    // Goes to this client id only, with QoS 1 and not retained. The broker takes its own copy, so
    // the local answer may end with this function.
    mosquitto_broker_publish_copy(clientId, pushusers::kReplyTopic, static_cast<int>(answer.size()), answer.data(),
                                  1, false, nullptr);
    return MOSQ_ERR_SUCCESS;
}

// Each call repeats the event, function and event data of its registration, because the broker
// finds the callback by them; the control callback therefore needs its topic again.
void UnregisterAll(mosquitto_plugin_id_t* id) {
    mosquitto_callback_unregister(id, MOSQ_EVT_BASIC_AUTH, OnBasicAuth, nullptr);
    mosquitto_callback_unregister(id, MOSQ_EVT_ACL_CHECK, OnAclCheck, nullptr);
    mosquitto_callback_unregister(id, MOSQ_EVT_CONTROL, OnControl, pushusers::kControlTopic);
}

}  // namespace

extern "C" {

// Picks version 5 from those the broker offers: 3, 4, 5 gives 5, while 3, 4 gives -1, which means
// no common version.
int mosquitto_plugin_version(int count, const int* versions) {
    for (int i = 0; i < count; ++i) {
        if (versions[i] == 5) {
            return 5;
        }
    }
    return -1;
}

// Reads and checks the options before touching g_state, so bad settings stop the plugin with
// nothing registered.
int mosquitto_plugin_init(mosquitto_plugin_id_t* identifier, void** userData, mosquitto_opt* options,
                          int optionCount) {
    std::string publisher;
    std::string hashText;
    for (int i = 0; i < optionCount; ++i) {
        if (options[i].key == nullptr || options[i].value == nullptr) {
            continue;
        }
        // The broker hands over option names without their "plugin_opt_" prefix. If an option is
        // given twice, the last value counts.
        if (std::strcmp(options[i].key, "publisher") == 0) {
            publisher = options[i].value;
        } else if (std::strcmp(options[i].key, "publisher_hash") == 0) {
            hashText = options[i].value;
        }
    }
    pushusers::PasswordHash hash;
    if (publisher.empty() || !PushUserStore::ReadHash(hashText, &hash)) {
        mosquitto_log_printf(MOSQ_LOG_ERR, "push users: plugin_opt_publisher and plugin_opt_publisher_hash are required");
        return MOSQ_ERR_INVAL;
    }
    g_state.id = identifier;
    g_state.store = std::make_unique<PushUserStore>(publisher, std::move(hash));
    *userData = &g_state;
    // Each further registration runs only if the one before succeeded, so rc keeps the first
    // error.
    int rc = mosquitto_callback_register(identifier, MOSQ_EVT_BASIC_AUTH, OnBasicAuth, nullptr, &g_state);
    if (rc == MOSQ_ERR_SUCCESS) {
        rc = mosquitto_callback_register(identifier, MOSQ_EVT_ACL_CHECK, OnAclCheck, nullptr, &g_state);
    }
    if (rc == MOSQ_ERR_SUCCESS) {
        rc = mosquitto_callback_register(identifier, MOSQ_EVT_CONTROL, OnControl, pushusers::kControlTopic, &g_state);
    }
    // Takes back whatever was registered before the failure, so no callback is left behind when
    // the broker gets the error.
    if (rc != MOSQ_ERR_SUCCESS) {
        UnregisterAll(identifier);
    }
    return rc;
}

int mosquitto_plugin_cleanup(void* userData, mosquitto_opt*, int) {
    auto* state = static_cast<PluginState*>(userData);
    if (state != nullptr && state->id != nullptr) {
        // Callbacks go first, then the store they use.
        UnregisterAll(state->id);
        state->store.reset();
    }
    return MOSQ_ERR_SUCCESS;
}

}  // extern "C"
