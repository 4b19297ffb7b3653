#pragma once
// Which pass-through requests of embedded pages the user manager sends on: the protocol and
// the API name must each be in an allowed list (settings with built-in defaults), the API name
// must consist of letters, digits and ". _ - /" only, and the time-out is kept between 1 and
// 60 seconds. (What waits for its answer is bounded by TransmitWaiting.)
//
// Threads: any. The lists are guarded by their own lock.
#include <string>
#include <vector>

namespace ZRLogic {

class TransmitPolicy {
public:
    static constexpr int kMinTimeout = 1;   // seconds
    static constexpr int kMaxTimeout = 60;  // seconds

    static std::vector<std::string> DefaultProtocols();
    static std::vector<std::string> DefaultApiNames();

    // Replaces the allowed lists (an empty list restores its default).
    static void SetAllowed(const std::vector<std::string>& vecProtocols,
                           const std::vector<std::string>& vecApiNames);

    // True when the protocol and the API name may be sent.
    static bool IsAllowed(const std::string& strProtocol, const std::string& strApiName);
    // The time-out clamped to kMinTimeout..kMaxTimeout.
    static int ClampTimeout(int iTimeout);
};

}  // namespace ZRLogic
