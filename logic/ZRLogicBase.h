#pragma once
// ZRLogicBase<I>: the common base of the seven managers, where I is the manager's exported
// interface. It keeps the observer set and the text table, is the manager's handler on
// the library bus, dispatches bus messages by kind and offers the posting roads:
//  - request road (PostRequest): caller's thread; returns the sequence number or -1;
//  - answer road (AnswerRequest): bus thread, from a request handler;
//  - notification road (PostNotification): the manager to its own observers;
//  - internal-event road (PostInternalEvent): to another manager's handler.
//
// Threads: AddObserver/RemoveObserver any thread; SetString/GetString the client's GUI
// thread (no lock); HandleMsg, OnRequest, OnResponse, OnNotification and so every observer
// callback run on the bus worker thread. The observer lock is held for the whole walk over
// the observers, so RemoveObserver from another thread waits for a callback in progress,
// and when it returns the observer is never called again. A callback may add or remove
// observers of the same manager: the walk runs over a snapshot, skips observers removed
// meanwhile, and leaves observers added meanwhile for the next event.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "IZRLogic.h"
#include "IZRLogicObserver.h"
#include "ZRLogicEvent.h"
#include "ZRLogicImpl.h"
#include "ZRLogicMsg.h"
#include "ZRLogicNotifyWindow.h"
#include "vtl/DMsg.h"
#include "vtl/DMsgBus.h"
#include "vtl/DMsgHandler.h"
#include "vtl/DMutex.h"
#include "vtl/DRef.h"

namespace ZRLogic {

template <class I>
class ZRLogicBase : public I, public vtl::DMsgHandler {
public:
    ZRLogicBase(ZRLogicImpl* pImpl, int iModuleId);
    ZRLogicBase(const ZRLogicBase&) = delete;
    ZRLogicBase& operator=(const ZRLogicBase&) = delete;

    // IZRLogic (Init and UnInit are each manager's own).
    int AddObserver(IZRLogicObserver* pObserver) override;
    int RemoveObserver(IZRLogicObserver* pObserver) override;
    int SetString(const char* szKey, const char* szValue) override;
    const char* GetString(const char* szKey) override;

    // Bus thread. Sets iKind 1 (2) and calls OnLogicEvent (OnNotifyEvent) of every observer
    // in ascending address order. -1 for a null event, else 0.
    virtual int NotifyResponse(ZRLogicEvent* pEvent);
    virtual int NotifyNotification(ZRLogicEvent* pEvent);
    // Bus thread. The template's request handler answers nothing (0); managers override it.
    virtual int OnRequest(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent);
    // Bus thread. Hands the event to NotifyResponse.
    virtual int OnResponse(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent);
    // Bus thread. Hands the event to NotifyNotification when its type id lies in the
    // module's window, else 0. Overrides handle their internal events, then call this.
    virtual int OnNotification(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent);

    // Bus thread: dispatches kind 0/1/2 to OnRequest/OnResponse/OnNotification; any other
    // kind 0; a message that is not a ZRLogicMsg or carries no event -1.
    int HandleMsg(vtl::DRef<vtl::DMsg>& refMsg) override;

    ~ZRLogicBase() override;

    int GetModuleId() const { return m_iModuleId; }
    ZRLogicImpl* GetImpl() const { return m_pImpl; }

protected:
    // Request road (caller's thread): makes a message of the type, lets fill(TEvent&) copy
    // the arguments into the event and posts it to this manager. Returns the sequence
    // number, or -1 when nothing was posted (no implementation or bus, not registered,
    // no event of that class). The sequence counter advances only when posting.
    template <class TEvent, class TFill>
    int PostRequest(int iType, TFill&& fill);
    // Answer road (bus thread, inside a request handler): posts the same message back as
    // the response. Returns 0; posts nothing when this manager is no longer registered.
    int AnswerRequest(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent);
    // Notification road (any thread): a notification, or an internal event addressed to
    // this manager itself. Returns the sequence number, or -1 when nothing was posted.
    template <class TEvent, class TFill>
    int PostNotification(int iType, TFill&& fill);
    // Internal-event road (any thread): an internal event to another manager's handler,
    // dropped when that module has no handler. Returns the sequence number, or -1 when
    // dropped.
    template <class TEvent, class TFill>
    int PostInternalEvent(int iTargetModule, int iType, TFill&& fill);

    ZRLogicImpl* m_pImpl;     // not owned
    vtl::DMsgBus* m_pMsgBus;  // not owned
    int m_iModuleId;

private:
    // Any thread. Makes a message of the type and lets fill(TEvent&) copy the arguments into
    // its event; an empty reference when the type's event is not a TEvent.
    template <class TEvent, class TFill>
    static vtl::DRef<ZRLogicMsg> MakeFilledMsg(int iType, TFill&& fill);
    // Any thread. Addresses the message to this manager, marks its event with the kind and
    // the next sequence number (and result 0 when bClearResult) and posts it. Returns the
    // sequence number, or -1 when this manager is not registered (nothing posted).
    int PostToSelf(vtl::DRef<ZRLogicMsg>& refMsg, int iKind, bool bClearResult);
    void WalkObservers(ZRLogicEvent* pEvent, int (IZRLogicObserver::*pfnCallback)(ZRLogicEvent*));

    vtl::DMutex* m_pObserverMutex;              // owned; held during every walk
    std::set<IZRLogicObserver*> m_setObserver;  // ordered by address
    std::map<std::string, std::string> m_mapString;
};

template <class I>
ZRLogicBase<I>::ZRLogicBase(ZRLogicImpl* pImpl, int iModuleId)
    : I(),
      vtl::DMsgHandler(""),
      m_pImpl(pImpl),
      m_pMsgBus(pImpl ? pImpl->GetMsgBus() : nullptr),
      m_iModuleId(iModuleId),
      m_pObserverMutex(new vtl::DMutex) {}

template <class I>
ZRLogicBase<I>::~ZRLogicBase() {
    delete m_pObserverMutex;
}

template <class I>
int ZRLogicBase<I>::AddObserver(IZRLogicObserver* pObserver) {
    if (!pObserver)
        return -1;
    vtl::DMutexGuard guard(m_pObserverMutex);
    m_setObserver.insert(pObserver);
    return 0;
}

template <class I>
int ZRLogicBase<I>::RemoveObserver(IZRLogicObserver* pObserver) {
    if (!pObserver)
        return -1;
    vtl::DMutexGuard guard(m_pObserverMutex);
    m_setObserver.erase(pObserver);
    return 0;
}

template <class I>
int ZRLogicBase<I>::SetString(const char* szKey, const char* szValue) {
    if (!szKey)
        return -1;
    m_mapString[szKey] = szValue ? szValue : "";
    return 0;
}

template <class I>
const char* ZRLogicBase<I>::GetString(const char* szKey) {
    if (!szKey)
        return nullptr;
    auto it = m_mapString.find(szKey);
    return it == m_mapString.end() ? szKey : it->second.c_str();
}

template <class I>
void ZRLogicBase<I>::WalkObservers(ZRLogicEvent* pEvent,
                                   int (IZRLogicObserver::*pfnCallback)(ZRLogicEvent*)) {
    vtl::DMutexGuard guard(m_pObserverMutex);
    if (m_setObserver.empty())
        return;
    // A callback may change the set (the lock is re-entrant): walk a snapshot and skip
    // observers that an earlier callback of this walk removed.
    const std::vector<IZRLogicObserver*> snapshot(m_setObserver.begin(), m_setObserver.end());
    for (IZRLogicObserver* pObserver : snapshot) {
        if (snapshot.size() > 1 && m_setObserver.find(pObserver) == m_setObserver.end())
            continue;
        (pObserver->*pfnCallback)(pEvent);
    }
}

template <class I>
int ZRLogicBase<I>::NotifyResponse(ZRLogicEvent* pEvent) {
    if (!pEvent)
        return -1;
    pEvent->iKind = ZRLogicEvent::KIND_RESPONSE;
    WalkObservers(pEvent, &IZRLogicObserver::OnLogicEvent);
    return 0;
}

template <class I>
int ZRLogicBase<I>::NotifyNotification(ZRLogicEvent* pEvent) {
    if (!pEvent)
        return -1;
    pEvent->iKind = ZRLogicEvent::KIND_NOTIFY;
    WalkObservers(pEvent, &IZRLogicObserver::OnNotifyEvent);
    return 0;
}

template <class I>
int ZRLogicBase<I>::OnRequest(vtl::DRef<vtl::DMsg>& /*refMsg*/, ZRLogicEvent* /*pEvent*/) {
    return 0;
}

template <class I>
int ZRLogicBase<I>::OnResponse(vtl::DRef<vtl::DMsg>& /*refMsg*/, ZRLogicEvent* pEvent) {
    return NotifyResponse(pEvent);
}

template <class I>
int ZRLogicBase<I>::OnNotification(vtl::DRef<vtl::DMsg>& /*refMsg*/, ZRLogicEvent* pEvent) {
    if (!pEvent || !NotifyWindowPasses(m_iModuleId, pEvent->iType))
        return 0;
    return NotifyNotification(pEvent);
}

template <class I>
int ZRLogicBase<I>::HandleMsg(vtl::DRef<vtl::DMsg>& refMsg) {
    ZRLogicMsg* pMsg = dynamic_cast<ZRLogicMsg*>(refMsg.get());
    ZRLogicEvent* pEvent = pMsg ? pMsg->GetEvent() : nullptr;
    if (!pEvent)
        return -1;
    switch (pEvent->iKind) {
        case ZRLogicEvent::KIND_REQUEST:
            return OnRequest(refMsg, pEvent);
        case ZRLogicEvent::KIND_RESPONSE:
            return OnResponse(refMsg, pEvent);
        case ZRLogicEvent::KIND_NOTIFY:
            return OnNotification(refMsg, pEvent);
        default:
            return 0;
    }
}

template <class I>
template <class TEvent, class TFill>
vtl::DRef<ZRLogicMsg> ZRLogicBase<I>::MakeFilledMsg(int iType, TFill&& fill) {
    vtl::DRef<ZRLogicMsg> refMsg(new ZRLogicMsg(iType));
    TEvent* pEvent = dynamic_cast<TEvent*>(refMsg->GetEvent());
    if (!pEvent)
        return vtl::DRef<ZRLogicMsg>();
    std::forward<TFill>(fill)(*pEvent);
    return refMsg;
}

template <class I>
int ZRLogicBase<I>::PostToSelf(vtl::DRef<ZRLogicMsg>& refMsg, int iKind, bool bClearResult) {
    const unsigned uId = GetID();
    if (uId == kNoId)
        return -1;
    ZRLogicEvent* pEvent = refMsg->GetEvent();
    refMsg->SetSrcID(kNoId);
    refMsg->SetDstID(uId);
    pEvent->iKind = iKind;
    pEvent->iSeq = m_pImpl->NextSeq();
    if (bClearResult)
        pEvent->iResult = 0;
    const int iSeq = pEvent->iSeq;
    m_pMsgBus->PushMsg(vtl::DRef<vtl::DMsg>(refMsg), 0);
    return iSeq;
}

template <class I>
template <class TEvent, class TFill>
int ZRLogicBase<I>::PostRequest(int iType, TFill&& fill) {
    if (!m_pImpl || !m_pMsgBus)
        return -1;
    vtl::DRef<ZRLogicMsg> refMsg = MakeFilledMsg<TEvent>(iType, std::forward<TFill>(fill));
    if (!refMsg)
        return -1;
    return PostToSelf(refMsg, ZRLogicEvent::KIND_REQUEST, false);
}

template <class I>
int ZRLogicBase<I>::AnswerRequest(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    const unsigned uId = GetID();
    if (uId == kNoId || !m_pMsgBus || !refMsg || !pEvent)
        return 0;
    refMsg->SetSrcID(kNoId);
    refMsg->SetDstID(uId);
    pEvent->iKind = ZRLogicEvent::KIND_RESPONSE;
    m_pMsgBus->PushMsg(refMsg, 0);
    return 0;
}

template <class I>
template <class TEvent, class TFill>
int ZRLogicBase<I>::PostNotification(int iType, TFill&& fill) {
    if (!m_pImpl || !m_pMsgBus)
        return -1;
    vtl::DRef<ZRLogicMsg> refMsg = MakeFilledMsg<TEvent>(iType, std::forward<TFill>(fill));
    if (!refMsg)
        return -1;
    return PostToSelf(refMsg, ZRLogicEvent::KIND_NOTIFY, true);
}

template <class I>
template <class TEvent, class TFill>
int ZRLogicBase<I>::PostInternalEvent(int iTargetModule, int iType, TFill&& fill) {
    if (!m_pImpl)
        return -1;
    vtl::DRef<ZRLogicMsg> refMsg = MakeFilledMsg<TEvent>(iType, std::forward<TFill>(fill));
    if (!refMsg)
        return -1;
    return m_pImpl->PostToModule(iTargetModule, refMsg, GetID());
}

}  // namespace ZRLogic
