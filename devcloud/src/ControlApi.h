#pragma once
// ControlApi: the test-only control interface under /_control/ on the HTTP port. Only callers
// on the loopback interface with the control token (header X-Control-Token) are served.
//   GET  /_control/journal         {"calls": [{group, operation, body, session, time, code}]}
//   POST /_control/journal/clear
//   POST /_control/faults          {"group", "operation", "code" | "httpStatus" | "hang" | "drop" |
//                                   "repeatCursor" | "malformed" | "oversize" | "notUtf8" |
//                                   "listEntries" | "longText" (with "members"), "delayMs", "times", "after"}
//   POST /_control/faults/clear    also releases hanging calls
//   POST /_control/sessions/end    {"sessionId", "code": 10003 | 10005}
//   GET  /_control/traffic         {"http": {bytesRead, openConnections, refusedConnections,
//                                   pushedOutConnections, busyBodies, readingBodies,
//                                   waitingBodies},
//                                   "https": {...}}
//   GET  /_control/image-codes/latest  {"imageId", "code", "expireSeconds"} of the image code
//                                   issued last (404 before the first)
//   /_control/push...              see PushControl.h
//   POST /_control/alarm/push      see AlarmPushControl.h
//   GET|POST /_control/clock       see DemoClock.h
//   /_control/media/...            see MediaControl.h (404 without a media server)
//   POST /_control/update          see UpdateOffering.h
//   POST /_control/content[/clear] see CraftedContent.h
// Answers: {"ok": true, ...} with HTTP 200, or {"ok": false, "error": text} with 4xx.
// Threads: any.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "AlarmPushControl.h"
#include "ApiRouter.h"
#include "CraftedContent.h"
#include "DemoClock.h"
#include "FaultInjector.h"
#include "ImageCodeStore.h"
#include "Journal.h"
#include "MediaControl.h"
#include "PushControl.h"
#include "SessionStore.h"
#include "UpdateOffering.h"

namespace devcloud {

constexpr const char* kControlTokenHeader = "X-Control-Token";

class ControlApi {
public:
    ControlApi(std::string token, Journal& journal, FaultInjector& faults, SessionStore& sessions)
        : m_token(std::move(token)), m_journal(journal), m_faults(faults), m_sessions(sessions) {}

    // query: the request's query parameters (a name given twice: its first value).
    HttpAnswer Handle(const std::string& method, const std::string& path, const std::string& token,
                      const std::string& remoteAddr, const std::string& body,
                      const std::map<std::string, std::string>& query = {});
    // The answer for a caller that may not use the control API (not on loopback, wrong or no
    // token); nothing for one that may. Needs no body.
    std::optional<HttpAnswer> Refusal(const std::string& token, const std::string& remoteAddr) const;
    // What GET /_control/traffic answers; unset: an empty object.
    void SetTrafficSource(std::function<vtl::Json::Value()> source) { m_traffic = std::move(source); }
    // The push calls; null until set (they then answer 404).
    void SetPushControl(PushControl* push) { m_push = push; }
    // The alarm push call; null until set (it then answers 404).
    void SetAlarmPush(AlarmPushControl* alarms) { m_alarmPush = alarms; }
    // The demo world's clock; null until set (its call then answers 404).
    void SetDemoClock(DemoClock* clock) { m_demoClock = clock; }
    // The media server's calls; null until set (they then answer 404).
    void SetMediaControl(MediaControl* media) { m_media = media; }
    // Where GET /_control/image-codes/latest reads; null until set (it then answers 404).
    void SetImageCodes(const ImageCodeStore* codes) { m_imageCodes = codes; }
    // The offered update (POST /_control/update, see UpdateOffering.h); null until set (404).
    void SetUpdateOffering(UpdateOffering* updates) { m_updates = updates; }
    // The crafted web content (POST /_control/content, see CraftedContent.h); null until set (404).
    void SetCraftedContent(CraftedContent* content) { m_content = content; }

private:
    HttpAnswer HandleMedia(const std::string& method, const std::string& path, const std::string& body);

    std::string m_token;
    Journal& m_journal;
    FaultInjector& m_faults;
    SessionStore& m_sessions;
    PushControl* m_push = nullptr;
    AlarmPushControl* m_alarmPush = nullptr;
    DemoClock* m_demoClock = nullptr;
    MediaControl* m_media = nullptr;
    const ImageCodeStore* m_imageCodes = nullptr;
    UpdateOffering* m_updates = nullptr;
    CraftedContent* m_content = nullptr;
    std::function<vtl::Json::Value()> m_traffic;
};

bool IsLoopbackAddress(const std::string& addr);

}  // namespace devcloud
