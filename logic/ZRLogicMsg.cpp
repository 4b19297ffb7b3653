/*
 * Ties an event's lifetime to its message: made and stamped on construction, deleted on
 * destruction, so its pointer must not outlive the message.
 */
#include "ZRLogicMsg.h"

#include "vtl/DMsgHandler.h"
#include "vtl/DTime.h"

namespace ZRLogic {

ZRLogicMsg::ZRLogicMsg(int type)
    : vtl::DMsg(type, vtl::DMsgHandler::kNoId, vtl::DMsgHandler::kNoId), m_pEvent(nullptr) {
    m_pEvent = CreateEvent(type);
    if (m_pEvent)
        m_pEvent->iCreateTime = vtl::DTime::Now();
}

ZRLogicMsg::~ZRLogicMsg() {
    if (m_pEvent) {
        delete m_pEvent;
        m_pEvent = nullptr;
    }
}

}  // namespace ZRLogic
