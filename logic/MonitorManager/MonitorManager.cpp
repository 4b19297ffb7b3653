/*
 * Turns each call on the monitor interface into a typed event and posts it through the base class
 * template. The same object later receives its requests in OnRequest on the bus thread, which ends
 * them there without a response. Notifications take the other path: OnNotification translates the
 * internal window-strategy event into the public expiry notification, then lets the base handle
 * the original. Only the window query checks the library's state before it posts.
 */
#include "MonitorManager/MonitorManager.h"

#include <algorithm>
#include <iterator>

#include "InternalEvents.h"
#include "MonitorManagerEvents.h"

namespace ZRLogic {

MonitorManager::MonitorManager(ZRLogicImpl* pImpl, int iModuleId)
    : ZRLogicBase<IMonitorManager>(pImpl, iModuleId) {}

MonitorManager::~MonitorManager() = default;

int MonitorManager::Init() {
    return 0;
}

int MonitorManager::UnInit() {
    return 0;
}

// ---- Requests (caller's thread); none is ever answered ----

int MonitorManager::GetAllTourSetting() {
    return PostRequest<MonitorGetAllTourSettingEvent>(MonitorGetAllTourSettingEvent::kTypeId,
                                                      [](MonitorGetAllTourSettingEvent&) {});
}

int MonitorManager::GetTourSetting() {
    return PostRequest<MonitorGetTourSettingEvent>(MonitorGetTourSettingEvent::kTypeId,
                                                   [](MonitorGetTourSettingEvent&) {});
}

int MonitorManager::SetTourSetting(int iArg1, int iArg2) {
    // The lambda refers to this call's parameters, so it has to run before the call returns and
    // must not be stored.
    return PostRequest<MonitorSetTourSettingEvent>(MonitorSetTourSettingEvent::kTypeId,
                                                   [&](MonitorSetTourSettingEvent& e) {
                                                       e.iArg1 = iArg1;
                                                       e.iArg2 = iArg2;
                                                   });
}

int MonitorManager::PTZControl(int64_t iChnlUID, double dArg1, double dArg2, double dArg3, int iArg1) {
    return PostRequest<MonitorPTZControlEvent>(MonitorPTZControlEvent::kTypeId,
                                               [&](MonitorPTZControlEvent& e) {
                                                   e.iChnlUID = iChnlUID;
                                                   e.dArg1 = dArg1;
                                                   e.dArg2 = dArg2;
                                                   e.dArg3 = dArg3;
                                                   e.iArg1 = iArg1;
                                               });
}

int MonitorManager::GetZoomFocus(int64_t iChnlUID) {
    return PostRequest<MonitorGetZoomFocusEvent>(MonitorGetZoomFocusEvent::kTypeId,
                                                 [&](MonitorGetZoomFocusEvent& e) { e.iChnlUID = iChnlUID; });
}

int MonitorManager::SetZoomFocus(int64_t iChnlUID, int iArg1, double dValue) {
    return PostRequest<MonitorSetZoomFocusEvent>(MonitorSetZoomFocusEvent::kTypeId,
                                                 [&](MonitorSetZoomFocusEvent& e) {
                                                     e.iChnlUID = iChnlUID;
                                                     // Replaces the event's default of 2: SetZoomFocus(5,
                                                     // 1, 0.3) sends channel 5, iArg1 1 and dValue 0.3.
                                                     e.iArg1 = iArg1;
                                                     e.dValue = dValue;  // dArg1 stays 0.0
                                                 });
}

int MonitorManager::GetUnlimitPlayWindow() {
    // The null test comes first so that IsNative is not called through a null pointer. The -1 is
    // the same value a caller gets when nothing was posted.
    if (!m_pImpl || !m_pImpl->IsNative())
        return -1;
    return PostRequest<MonitorGetUnlimitPlayWindow>(MonitorGetUnlimitPlayWindow::kTypeId,
                                                    [](MonitorGetUnlimitPlayWindow&) {});
}

// ---- Bus thread ----

int MonitorManager::OnRequest(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    switch (refMsg->GetType()) {
        case MonitorGetTourSettingEvent::kTypeId:
        case MonitorSetTourSettingEvent::kTypeId:
        case MonitorGetAllTourSettingEvent::kTypeId:
        case MonitorPTZControlEvent::kTypeId:
        case MonitorGetZoomFocusEvent::kTypeId:
        case MonitorSetZoomFocusEvent::kTypeId:
        case MonitorGetUnlimitPlayWindow::kTypeId:
            // Returning here keeps these ids away from the base handler. A new request needs its
            // own case, or it falls to the base.
            return 0;  // accepted; nothing is done and nothing is answered
        default:
            return ZRLogicBase<IMonitorManager>::OnRequest(refMsg, pEvent);
    }
}

int MonitorManager::OnNotification(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    // The event is chosen by its class, not its type id; the cast yields null for another class or
    // a null event, and the block is skipped.
    if (auto* pStrategy = dynamic_cast<InternalNotifyWindowStrategy*>(pEvent)) {
        PostNotification<MonitorNotifyUnlimitWindowExpire>(MonitorNotifyUnlimitWindowExpire::kTypeId,
                                                           [&](MonitorNotifyUnlimitWindowExpire& e) {
                                                               e.lUserId = pStrategy->lUserId;
                                                               // The window list is copied, so the internal event
                                                               // is still intact when the base receives it below.
                                                               e.vecWindowNums = pStrategy->vecWindowNums;
                                                           });
    }
    // Reached for every notification, including the one just translated.
    return ZRLogicBase<IMonitorManager>::OnNotification(refMsg, pEvent);
}

std::string MonitorManager::NormalizeTimeText(const std::string& strTime) {
    constexpr size_t kIsoLength = 20;  // "2020-04-11T08:55:11Z"
    // Length is the only test: a time with milliseconds, "2020-04-11T08:55:11.123Z", has 24
    // characters and comes back unchanged. So does a result of this function, since 20 characters
    // less two hyphens and two colons leave 16.
    if (strTime.size() != kIsoLength)
        return strTime;
    std::string strOut;
    std::copy_if(strTime.begin(), strTime.end(), std::back_inserter(strOut),
                 [](char c) { return c != '-' && c != ':'; });
    return strOut;
}

}  // namespace ZRLogic
