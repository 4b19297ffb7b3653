// Fuzz target: ChannelInfo_t::FromJson on any text; what it accepts must read back from
// its own ToJson (texts may be re-encoded by the writer, numbers must stay).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "DeviceManager/ChannelInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ZRLogic::ChannelInfo_t channel;
    const ZRLogic::ChannelInfo_t before = channel;
    if (!channel.FromJson(text)) {
        // A refused text leaves the record unchanged.
        if (channel.ToJson() != before.ToJson() || channel.strDisplayName != before.strDisplayName ||
            channel.bOnline != before.bOnline) {
            std::abort();
        }
        return 0;
    }
    if (channel.strDisplayName != channel.strChannelName ||
        channel.bOnline != (channel.strStatus != "offline")) {
        std::abort();
    }
    ZRLogic::ChannelInfo_t again;
    if (!again.FromJson(channel.ToJson()) || again.iChannelId != channel.iChannelId ||
        again.iEncryptMode != channel.iEncryptMode) {
        std::abort();
    }
    return 0;
}
