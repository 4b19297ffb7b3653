#pragma once
// PushApis: the push subscription APIs of devcloud (smbClient), for signed-in callers:
//  - SetPushConfig {pushId, pushParam, clientType}: the push id receives what is pushed for
//    the push parameter (and for the caller's account);
//  - CleanPushConfig {pushId, pushParam, clientType}: it no longer does (an unknown pair is
//    not an error).
// pushId must be 1 to 128 of [A-Za-z0-9._-] and pushParam not empty; else 10001. When devcloud
// knows the clients' push ids, both act only on the caller's session's own push id (the one it
// signed in with); any other is refused with 10009 and nothing changes.
// Threads: any (the store has its own lock).
#include <functional>
#include <string>

#include "ApiHandlers.h"
#include "ApiRegistrar.h"
#include "PushSubscriptions.h"

namespace devcloud {

using PushApiRegistrar = ApiRegistrar;

// Hands the two handlers to `add`; the store must outlive them. pushIdsKnown tells at each
// call whether sessions carry their push id (then only that one is served).
void RegisterPushApis(PushSubscriptions& store, std::function<bool()> pushIdsKnown, const PushApiRegistrar& add);

}  // namespace devcloud
