#pragma once
// MediaControl: what the control API may ask of a media server running inside devcloud: the
// live sessions with the talk bytes received, and dropping a channel's sessions.
//   GET  /_control/media/sessions  {"sessions": [{"serial", "channel", "stream": "main"|"sub"}],
//                                   "talkBytes": n}
//   POST /_control/media/drop      {"serial", "channel", "refuse": n} ends the channel's live
//                                   sessions and answers its next n opens 503; {"dropped": k}
//   POST /_control/media/restart   {"downMs": n} the live RTSP server goes down (every session
//                                   and its socket closed), stays down n ms (0..60000) and
//                                   listens again on its port; {"port": p}
// Threads: any.
#include "vtl/Json.h"

#include <string>

namespace devcloud {

class MediaControl {
public:
    virtual ~MediaControl() = default;
    // {"sessions": [...], "talkBytes": n}
    virtual vtl::Json::Value SessionsJson() const = 0;
    // The number of sessions ended.
    virtual int Drop(const std::string& serial, int channel, int refuse) = 0;
    // The live server's port once it listens again, -1 when it could not.
    virtual int RestartLive(int downMs) = 0;
};

}  // namespace devcloud
