// ClientIdGuard: a plugin of the push broker (mosquitto 2) that keeps every user to MQTT client
// ids of its own, so that nobody can take over another one's connection by connecting with its
// client id (the broker drops the older connection of a client id).
//   - A push client (any user but the publisher) must connect with its user name (its push id)
//     as client id, or with the user name, "-" and a suffix (the push library adds a random
//     one, so that two program instances on one machine do not drop each other).
//   - The publisher (plugin_opt_publisher, the cloud service's sender) is not restricted; its
//     client ids can't be taken, since no push user may use one that does not start with the
//     push user's own name and a push user can't be named like the publisher.
// The check runs before the password check of the dynamic security plugin, which is loaded
// after this one: a refused client id ends the sign-in, an allowed one leaves the decision to
// that plugin. Clients without a user name are left to it as well (it refuses them).
// Threads: the broker's own (one at a time).
#include <mosquitto.h>
#include <mosquitto_broker.h>
#include <mosquitto_plugin.h>

#include <cstring>
#include <string>

namespace {

struct GuardState {
    mosquitto_plugin_id_t* id = nullptr;
    std::string publisher;
};

GuardState g_state;

bool OwnClientId(const std::string& user, const char* clientId) {
    if (clientId == nullptr) {
        return false;
    }
    const size_t n = user.size();
    return std::strncmp(clientId, user.c_str(), n) == 0 && (clientId[n] == '\0' || (clientId[n] == '-' && clientId[n + 1] != '\0'));
}

int OnBasicAuth(int, void* eventData, void* userData) {
    const auto* ed = static_cast<const mosquitto_evt_basic_auth*>(eventData);
    const auto* state = static_cast<const GuardState*>(userData);
    if (ed->username == nullptr || state->publisher == ed->username) {
        return MOSQ_ERR_PLUGIN_DEFER;
    }
    if (!OwnClientId(ed->username, mosquitto_client_id(ed->client))) {
        mosquitto_log_printf(MOSQ_LOG_NOTICE, "client id guard: a client id not of its user was refused");
        return MOSQ_ERR_AUTH;
    }
    return MOSQ_ERR_PLUGIN_DEFER;
}

}  // namespace

extern "C" {

int mosquitto_plugin_version(int count, const int* versions) {
    for (int i = 0; i < count; ++i) {
        if (versions[i] == 5) {
            return 5;
        }
    }
    return -1;
}

int mosquitto_plugin_init(mosquitto_plugin_id_t* identifier, void** userData, mosquitto_opt* options,
                          int optionCount) {
    g_state.id = identifier;
    g_state.publisher.clear();
    for (int i = 0; i < optionCount; ++i) {
        if (options[i].key != nullptr && options[i].value != nullptr && std::strcmp(options[i].key, "publisher") == 0) {
            g_state.publisher = options[i].value;
        }
    }
    if (g_state.publisher.empty()) {
        mosquitto_log_printf(MOSQ_LOG_ERR, "client id guard: plugin_opt_publisher is required");
        return MOSQ_ERR_INVAL;
    }
    *userData = &g_state;
    return mosquitto_callback_register(identifier, MOSQ_EVT_BASIC_AUTH, OnBasicAuth, nullptr, &g_state);
}

int mosquitto_plugin_cleanup(void* userData, mosquitto_opt*, int) {
    auto* state = static_cast<GuardState*>(userData);
    if (state != nullptr && state->id != nullptr) {
        mosquitto_callback_unregister(state->id, MOSQ_EVT_BASIC_AUTH, OnBasicAuth, nullptr);
    }
    return MOSQ_ERR_SUCCESS;
}

}  // extern "C"
