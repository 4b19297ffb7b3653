#pragma once
// The monitor manager, module 7 of the library: the live view's tour, PTZ and
// zoom-and-focus requests and the query of the unlimited play windows. Its request handlers
// do nothing, so none of its requests is ever answered. It turns the internal
// window-strategy event (1142) into the notification 1125 for its observers. It keeps no
// state of its own.
//
// Threads: the IMonitorManager operations on any thread (they only post); Init/UnInit on the
// thread that creates or removes the manager; OnRequest and OnNotification on the bus worker
// thread.
#include <cstdint>
#include <string>

#include "MonitorManager/IMonitorManager.h"
#include "ZRLogicBase.h"

namespace ZRLogic {

class MonitorManager : public ZRLogicBase<IMonitorManager> {
public:
    MonitorManager(ZRLogicImpl* pImpl, int iModuleId);
    ~MonitorManager() override;

    int Init() override;
    int UnInit() override;

    int GetAllTourSetting() override;
    int GetTourSetting() override;
    int SetTourSetting(int iArg1, int iArg2) override;
    int PTZControl(int64_t iChnlUID, double dArg1, double dArg2, double dArg3, int iArg1) override;
    int GetZoomFocus(int64_t iChnlUID) override;
    int SetZoomFocus(int64_t iChnlUID, int iArg1, double dValue) override;
    int GetUnlimitPlayWindow() override;

    // Bus thread: 1118-1124 are accepted and left unanswered; other ids go to the base.
    int OnRequest(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) override;
    // Bus thread: on 1142 posts 1125 with the same user and windows, then passes every
    // notification to the base's window.
    int OnNotification(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) override;

    // A time text of exactly 20 characters without its '-' and ':' characters
    // ("2020-04-11T08:55:11Z" -> "20200411T085511Z"); any other text unchanged. Any thread.
    static std::string NormalizeTimeText(const std::string& strTime);
};

}  // namespace ZRLogic
