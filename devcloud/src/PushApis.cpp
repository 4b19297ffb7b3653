/*
 * Registers two handlers for signed-in callers that set or clean a push subscription. Each reads
 * the push id and parameter, checks their form, then compares the push id with the caller's
 * session, and reaches the store only when both tests pass. The handlers hold a reference to the
 * store and their own copy of pushIdsKnown, which they ask again at each call that passes the form
 * check.
 */
#include "PushApis.h"

#include "DevCloudCodes.h"

namespace devcloud {

namespace {

ApiResult BadParameter(const std::string& message) {
    ApiResult r;
    r.code = kCodeBadParameter;
    r.message = message;
    return r;
}

// Checks the request; fills pushId and pushParam. An empty result code means valid.
bool ReadSubscription(const ApiCall& call, std::string* pushId, std::string* pushParam, ApiResult* error) {
    *pushId = call.body["pushId"].isString() ? call.body["pushId"].asString() : std::string();
    *pushParam = call.body["pushParam"].isString() ? call.body["pushParam"].asString() : std::string();
    if (!PushSubscriptions::IsValidPushId(*pushId)) {
        *error = BadParameter("pushId must be 1 to 128 of [A-Za-z0-9._-]");
        return false;
    }
    // A missing or non-text pushParam was read as empty above, so it is refused here too.
    if (pushParam->empty()) {
        *error = BadParameter("pushParam must not be empty");
        return false;
    }
    return true;
}

// False with the refusal when the push id is not the one the caller's session signed in with.
bool OwnPushId(const ApiCall& call, const std::string& pushId, bool pushIdsKnown, ApiResult* error) {
    // While push ids are not known there is nothing to compare with, and a push id of any owner
    // passes.
    if (!pushIdsKnown || call.caller.session.pushId == pushId) {
        return true;
    }
    error->code = kCodeNotOwnPushId;
    error->message = "pushId is not this client's own";
    return false;
}

}  // namespace

void RegisterPushApis(PushSubscriptions& store, std::function<bool()> pushIdsKnown, const PushApiRegistrar& add) {
    add("smbClient", "SetPushConfig", ApiAccess::Session, [&store, pushIdsKnown](const ApiCall& call) {
        std::string pushId, pushParam;
        ApiResult error;
        // The first failure ends the test, so error holds one refusal and the ownership check sees
        // only a well-formed push id.
        if (!ReadSubscription(call, &pushId, &pushParam, &error) ||
            !OwnPushId(call, pushId, pushIdsKnown(), &error)) {
            return error;
        }
        // The account comes from the session, not from the body, so a caller cannot name another
        // one.
        store.Set(call.caller.session.account, pushId, pushParam);
        return ApiResult();
    });
    add("smbClient", "CleanPushConfig", ApiAccess::Session, [&store, pushIdsKnown](const ApiCall& call) {
        std::string pushId, pushParam;
        ApiResult error;
        if (!ReadSubscription(call, &pushId, &pushParam, &error) ||
            !OwnPushId(call, pushId, pushIdsKnown(), &error)) {
            return error;
        }
        store.Clean(pushId, pushParam);
        return ApiResult();
    });
}

}  // namespace devcloud
