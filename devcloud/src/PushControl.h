#pragma once
// PushControl: the push part of the control API (the caller is already checked by ControlApi):
//   POST /_control/push                 {"pushId" | "account" | "pushParam": text,
//                                        "message": text, or any JSON value (sent compact)}
//                                       publishes one delivery to each push id named or
//                                       subscribed; answers {"ok", "deliveries": [{"pushId", "id"}]}
//   GET  /_control/push/acks            {"ok", "acks": [{"seq", "pushId", "id", "reply", "time"}],
//                                        "next", "more", "dropped"}: one page of the kept
//                                        acknowledgements, oldest first (PushAckStore). Query:
//                                        after=<seq> (those after it; 0, the default: from the
//                                        first), limit=<1..1000> (default 1000), pushId=<id>
//                                        (only its own). "next": the last seq on the page, to
//                                        give as `after` for the next while "more" is true;
//                                        "dropped": acknowledgements not kept since devcloud
//                                        started (too large, of another form, too long).
//   POST /_control/push/acks/clear
//   GET  /_control/push/subscriptions   {"ok", "subscriptions": [{"account", "pushId", "pushParam"}]}
// 503 when devcloud has no push broker or is not connected to it; 404 when no push id matches.
// Threads: any.
#include <map>
#include <string>

#include "ApiRouter.h"
#include "PushPublisher.h"
#include "PushSubscriptions.h"

namespace devcloud {

class PushControl {
public:
    // publisher may be null (no broker configured).
    PushControl(PushSubscriptions& subscriptions, PushPublisher* publisher)
        : m_subscriptions(subscriptions), m_publisher(publisher) {}

    static bool Serves(const std::string& path) {
        return path == "/_control/push" || path.compare(0, 15, "/_control/push/") == 0;
    }
    // query: the request's query parameters (only the acks listing reads them).
    HttpAnswer Handle(const std::string& method, const std::string& path, const std::string& body,
                      const std::map<std::string, std::string>& query = {});

private:
    HttpAnswer Push(const std::string& body);
    HttpAnswer ListAcks(const std::map<std::string, std::string>& query);

    PushSubscriptions& m_subscriptions;
    PushPublisher* m_publisher;
};

}  // namespace devcloud
