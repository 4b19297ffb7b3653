#pragma once
// CloudChannelTarget: where a request about one camera channel goes in the cloud, taken once
// per request handler: the main REST client, the channel number, the current organisation
// and the device serial. Fill copies the three address texts into a request object of the
// REST client library (every channel request carries channelNo, corpId and deviceId); Send
// sends one prepared request on that client with the cloud's time-out and the current code
// table.
//
// Threads: made and used on the bus thread inside one request handler; a plain value.
#include <tamrix/tamrix.h>

#include <string>

#include "DeviceManager/ChannelInfo.h"
#include "TamrixObject.h"
#include "ZRLogicCommon.h"
#include "ZRLogicImpl.h"

namespace ZRLogic {

struct CloudChannelTarget {
    static constexpr int kMainClientSlot = 1;
    static constexpr int kRestTimeoutSec = 10;

    tamrix_client_handle hClient = 0;
    std::string strChannelNo;
    std::string strCorpId;
    std::string strDeviceId;

    // A channel of the device manager's record, in the current organisation.
    static CloudChannelTarget OfChannel(const ZRLogicImpl& impl, const ChannelInfo_t& channel) {
        return OfTexts(impl, channel.strDeviceId, ChannelNumberText(channel.iChannelId));
    }

    // A channel named by the device serial and the channel number text, in the current
    // organisation.
    static CloudChannelTarget OfTexts(const ZRLogicImpl& impl, const std::string& strDeviceId,
                                      const std::string& strChannelNo) {
        CloudChannelTarget target;
        target.hClient = impl.GetRestClient(kMainClientSlot);
        target.strChannelNo = strChannelNo;
        target.strCorpId = impl.GetCurCorpId();
        target.strDeviceId = strDeviceId;
        return target;
    }

    // Sets the request object's channelNo, corpId and deviceId.
    template <class TRequest>
    void Fill(TRequest* pRequest) const {
        pRequest->channelNo = const_string_new(strChannelNo.c_str());
        pRequest->corpId = const_string_new(strCorpId.c_str());
        pRequest->deviceId = const_string_new(strDeviceId.c_str());
    }

    // SendRequest's result for the prepared request on the main client.
    int Send(void* pRequest, void* pResponse) const {
        return SendRequest(hClient, pRequest, pResponse, kRestTimeoutSec, true, false);
    }
};

}  // namespace ZRLogic
