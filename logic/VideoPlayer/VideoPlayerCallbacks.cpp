// The video player as the media SDK's listener: the SDK's events turned into statuses and
// handed to the functions registered per context, the registrations, and the IVS mock.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "VideoPlayer/VideoPlayer.h"
#include "VideoPlayer/VideoPlayerLog.h"
#include "VideoPlayer/VideoResultCodes.h"
#include "vtl/DStr.h"
#include "vtl/JsonText.h"

namespace ZRLogic {

namespace {

// Size of the line buffer in OnMockTimer. fgets keeps one byte for the terminator, so at most 2047
// characters of the file's first line are used.
constexpr size_t kMockLineSize = 2048;
// The one record type onIVSInfo lets through. OnMockTimer passes the same constant, so the mock
// line clears that test.
constexpr int kIvsType = 5;
// What the trace writes of one analysis record: an ordinary one whole, a longer one its start and length.
constexpr size_t kTracedIvsBytes = 4096;
// Handed to onIVSInfo by the mock. It has to be above zero, because onIVSInfo drops records whose
// iFifth is zero or less; the receivers get the number unchanged.
constexpr int kMockIvsFifth = 999;

}  // namespace

// Shared body of the setters below. The first registration of a context wins: after A, registering
// B for the same context leaves A in place, so changing a function takes RemoveCallbacks first. A
// null function is stored as well, and Dispatch passes over it.
template <class Fn>
void VideoPlayer::Register(Registry<Fn>& registry, void* pContext, Fn pfn) {
    vtl::DMutexGuard guard(m_pPlayerMutex);
    registry.emplace(pContext, pfn);  // an existing entry of the context stays
}

// Calls every registered function of the registry in ascending context order, with no lock of
// the video player held. A context is entered into the gate while the registry still holds its
// function, so RemoveCallbacks can wait for the call.
template <class Fn, class Call>
void VideoPlayer::Dispatch(Registry<Fn> VideoPlayer::*pRegistry, Call&& call) {
    // The loop walks a private copy, so a receiver that registers or removes callbacks during its
    // call cannot invalidate the iterator.
    Registry<Fn> copy;
    {
        vtl::DMutexGuard guard(m_pPlayerMutex);
        copy = this->*pRegistry;
    }
    for (const auto& entry : copy) {
        // Entries with a null context or a null function are skipped without touching the gate.
        if (!entry.first || !entry.second)
            continue;
        {
            // The copy may be out of date by now, so the entry is looked up again. Lookup and
            // Enter share one hold of the mutex: RemoveCallbacks either erases first and the call
            // is skipped, or it comes after Enter and has to wait for the call.
            vtl::DMutexGuard guard(m_pPlayerMutex);
            const Registry<Fn>& current = this->*pRegistry;
            // The function is compared as well as the context. If the context was removed and
            // registered again with another function since the copy was made, this event is
            // skipped for it and the new function starts with a later event.
            auto it = current.find(entry.first);
            if (it == current.end() || it->second != entry.second)
                continue;  // removed meanwhile
            m_gate.Enter(entry.first);
        }
        // Runs after the mutex is released, so a slow receiver does not hold up other threads that
        // register, remove or look up a download.
        call(entry.second, entry.first);
        // Pairs with the Enter above. Until it runs, RemoveCallbacks for this context keeps
        // waiting.
        m_gate.Leave(entry.first);
    }
}

// Events are not stored for late comers: a function gets only those dispatched after its
// registration, so it should be set before playing starts. The same holds for the other setters.
void VideoPlayer::SetPlayerResultCallback(void* pContext, PlayerResultCallback pfn) {
    Register(m_mapPlayerResultCb, pContext, pfn);
}
void VideoPlayer::SetResolutionChangedCallback(void* pContext, ResolutionChangedCallback pfn) {
    Register(m_mapResolutionChangedCb, pContext, pfn);
}
void VideoPlayer::SetReceiveDataCallback(void* pContext, ReceiveDataCallback pfn) {
    Register(m_mapReceiveDataCb, pContext, pfn);
}
// The function is called only for records that pass the filters of onIVSInfo, not for all analysis
// data.
void VideoPlayer::SetIVSInfoCallback(void* pContext, IVSInfoCallback pfn) {
    Register(m_mapIVSInfoCb, pContext, pfn);
}
void VideoPlayer::SetPlayBeganCallback(void* pContext, PlayBeganCallback pfn) {
    Register(m_mapPlayBeganCb, pContext, pfn);
}
void VideoPlayer::SetPlayFinishedCallback(void* pContext, PlayFinishedCallback pfn) {
    Register(m_mapPlayFinishedCb, pContext, pfn);
}
void VideoPlayer::SetPlayerTimeCallback(void* pContext, PlayerTimeCallback pfn) {
    Register(m_mapPlayerTimeCb, pContext, pfn);
}
void VideoPlayer::SetTalkResultCallback(void* pContext, TalkResultCallback pfn) {
    Register(m_mapTalkResultCb, pContext, pfn);
}
void VideoPlayer::SetDataLengthCallback(void* pContext, DataLengthCallback pfn) {
    Register(m_mapDataLengthCb, pContext, pfn);
}
void VideoPlayer::SetSpareCallbackA(void* pContext, SpareCallback pfn) {
    Register(m_mapSpareCbA, pContext, pfn);
}
void VideoPlayer::SetSpareCallbackB(void* pContext, SpareCallback pfn) {
    Register(m_mapSpareCbB, pContext, pfn);
}
void VideoPlayer::SetFileTimeCallback(void* pContext, FileTimeCallback pfn) {
    Register(m_mapFileTimeCb, pContext, pfn);
}
// The receiver is given the record id that was passed to StartDownload, not the SDK's download
// index.
void VideoPlayer::SetDownloadReceiveDataCallback(void* pContext, DownloadReceiveDataCallback pfn) {
    Register(m_mapDownloadDataCb, pContext, pfn);
}
void VideoPlayer::SetDownloadStateCallback(void* pContext, DownloadStateCallback pfn) {
    Register(m_mapDownloadStateCb, pContext, pfn);
}

// Takes the context out of all registries in one hold of the mutex, then waits for its running
// calls. A new registry needs its own erase line here, or its functions would still be called
// after the receiver is gone. A context without entries is no error, since erase then does
// nothing.
void VideoPlayer::RemoveCallbacks(void* pContext) {
    {
        // This scope ends before WaitIdle on purpose. A receiver still running may need the mutex
        // itself, for example to call a setter, and waiting for it with the mutex held would
        // deadlock.
        vtl::DMutexGuard guard(m_pPlayerMutex);
        m_mapPlayerResultCb.erase(pContext);
        m_mapResolutionChangedCb.erase(pContext);
        m_mapReceiveDataCb.erase(pContext);
        m_mapPlayBeganCb.erase(pContext);
        m_mapPlayFinishedCb.erase(pContext);
        m_mapPlayerTimeCb.erase(pContext);
        m_mapIVSInfoCb.erase(pContext);
        m_mapTalkResultCb.erase(pContext);
        m_mapDataLengthCb.erase(pContext);
        m_mapSpareCbA.erase(pContext);
        m_mapSpareCbB.erase(pContext);
        m_mapFileTimeCb.erase(pContext);
        m_mapDownloadDataCb.erase(pContext);
        m_mapDownloadStateCb.erase(pContext);
    }
    // A delivery to the context that started before the removal may still be running on
    // another thread: the receiver must not go away under it.
    m_gate.WaitIdle(pContext);
}

// Turns the SDK's code text into a status through VideoResultCodes::PlayerStatus and sends it to
// the registered functions. For example iType 0 with code "4" is delivered as status 3, while
// iType 0 with code "2" ends here without a call.
void VideoPlayer::onPlayerResult(int iPlayID, const char* code, int iType) {
    // A null code is treated as empty text, which keeps the %s below valid. Empty text is not
    // numeric, so it ends up as status -3.
    const char* szCode = code ? code : "";
    VIDEO_PLAYER_LOG("onPlayerResult", 4,
                     "iPlayID[%d], iType[%d(0:RTSP, 1:HLS, 3:Parvix, 5:QVHTTP, 99:REST)], code[%s]", iPlayID,
                     iType, szCode);
    // This only adds a log entry. A text code still goes on to PlayerStatus and reaches the
    // receivers as -3.
    if (!VideoResultCodes::IsNumeric(szCode))
        VIDEO_PLAYER_LOG("onPlayerResult", 6, "business error[%s]!!!\n", szCode);
    int iStatus = -4;
    if (!VideoResultCodes::PlayerStatus(iType, szCode, &iStatus))
        return;
    Dispatch(&VideoPlayer::m_mapPlayerResultCb,
             [&](PlayerResultCallback pfn, void* pContext) { pfn(iPlayID, iStatus, pContext); });
}

void VideoPlayer::onResolutionChanged(int iPlayID, int iW, int iH) {
    VIDEO_PLAYER_LOG("onResolutionChanged", 2, "iPlayID[%d] iW[%d] iH[%d]", iPlayID, iW, iH);
    Dispatch(&VideoPlayer::m_mapResolutionChangedCb,
             [&](ResolutionChangedCallback pfn, void* pContext) { pfn(iPlayID, iW, iH, pContext); });
}

void VideoPlayer::onPlayBegan(int iPlayID) {
    VIDEO_PLAYER_LOG("onPlayBegan", 2, "iPlayID[%d]", iPlayID);
    Dispatch(&VideoPlayer::m_mapPlayBeganCb,
             [&](PlayBeganCallback pfn, void* pContext) { pfn(iPlayID, pContext); });
}

void VideoPlayer::onReceiveData(int iPlayID, int length) {
    Dispatch(&VideoPlayer::m_mapReceiveDataCb,
             [&](ReceiveDataCallback pfn, void* pContext) { pfn(iPlayID, length, pContext); });
}

// The stream bytes go to no registered function; only their number is traced.
void VideoPlayer::onStreamCallback(int iPlayID, const unsigned char* /*pData*/, int iDataLen) {
    VIDEO_PLAYER_LOG("onStreamCallback", 2, "iPlayID[%d] iDataLen[%d]", iPlayID, iDataLen);
}

void VideoPlayer::onPlayFinished(int iPlayID) {
    VIDEO_PLAYER_LOG("onPlayFinished", 2, "iPlayID[%d]", iPlayID);
    Dispatch(&VideoPlayer::m_mapPlayFinishedCb,
             [&](PlayFinishedCallback pfn, void* pContext) { pfn(iPlayID, pContext); });
}

void VideoPlayer::onPlayerTime(int iPlayID, int lTime) {
    VIDEO_PLAYER_LOG("onPlayerTime", 2, "iPlayID[%d] lTime[%d]", iPlayID, lTime);
    Dispatch(&VideoPlayer::m_mapPlayerTimeCb,
             [&](PlayerTimeCallback pfn, void* pContext) { pfn(iPlayID, lTime, pContext); });
}

// Filters the record, traces it within a budget, parses it and passes it on only if it carries
// Ptz.PtzLimitStatus. The copy serves the trace and the parser alone. Receivers get the SDK's own
// buf, so they must go by length and not expect a terminator.
void VideoPlayer::onIVSInfo(int iPlayID, const char* buf, int type, int length, int iFifth) {
    if (!buf || length <= 0 || iFifth <= 0 || type != kIvsType)
        return;
    // One more byte for the terminator, 11 for a length of 10. The cast comes before the addition
    // so that the largest int cannot overflow.
    const size_t uSize = static_cast<size_t>(length) + 1;
    // With nothrow a failed allocation gives null and the record is dropped, instead of an
    // exception leaving through the SDK's calling thread.
    std::unique_ptr<char[]> pCopy(new (std::nothrow) char[uSize]());
    if (!pCopy)
        return;
    // The SDK's buffer holds length bytes; the copy stops at a zero byte inside them.
    std::memcpy(pCopy.get(), buf, static_cast<size_t>(length));
    pCopy[static_cast<size_t>(length)] = '\0';
    // The budget is fed from the steady clock, so setting the system time does not disturb it. It
    // limits the trace only: a record that is not traced is still parsed and dispatched.
    const vtl::LogBudget::Verdict traced = m_ivsLog.Take(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    if (traced.dropped > 0)
        VIDEO_PLAYER_LOG("onIVSInfo", 4, "%lld analysis data lines not traced (at most %d a minute are)",
                         static_cast<long long>(traced.dropped), m_ivsLog.MaxLines());
    if (traced.write)
        VIDEO_PLAYER_LOG("onIVSInfo", 2, "iPlayID[%d] buf[%s]", iPlayID,
                         vtl::LogCutText(pCopy.get(), std::strlen(pCopy.get()), kTracedIvsBytes).c_str());
    vtl::Json::Value root;
    const size_t uText = std::strlen(pCopy.get());
    // Data from the stream: nesting too deep is refused like any text that does not read.
    if (!vtl::JsonText::Read(pCopy.get(), uText, &root, vtl::JsonReadOptions::Lenient())) {
        VIDEO_PLAYER_LOG("onIVSInfo", 6, "parse failed");
        return;
    }
    // The parsed tree is all that is needed from here on, so the copy is freed before the
    // receivers run, however long they take.
    pCopy.reset();
    // Each test guards the next one, so members are asked for only on a value known to be an
    // object. {"Ptz":{"PtzLimitStatus":0}} passes, because only the presence of the member counts,
    // and {"Ptz":1} stops here.
    if (!root.isObject() || !root.isMember("Ptz") || !root["Ptz"].isObject() ||
        !root["Ptz"].isMember("PtzLimitStatus"))
        return;
    Dispatch(&VideoPlayer::m_mapIVSInfoCb,
             [&](IVSInfoCallback pfn, void* pContext) { pfn(iPlayID, buf, type, length, iFifth, pContext); });
}

// Unlike onPlayerResult, no code is held back: TalkStatus yields a status for whatever text comes
// in. A null or empty error is reported as 1.
void VideoPlayer::onTalkResult(const char* error, int iType) {
    const char* szCode = error ? error : "";
    VIDEO_PLAYER_LOG("onTalkResult", 4, "onTalkResult, error = %s, iType = %d", szCode, iType);
    if (!VideoResultCodes::IsNumeric(szCode))
        VIDEO_PLAYER_LOG("onTalkResult", 6, "business error[%s]!!!\n", szCode);
    const int iStatus = VideoResultCodes::TalkStatus(szCode, iType);
    Dispatch(&VideoPlayer::m_mapTalkResultCb,
             [&](TalkResultCallback pfn, void* pContext) { pfn(iStatus, pContext); });
}

// Searches backwards: the map is keyed by record id, while the SDK's events carry only the index,
// so the entries are walked one by one. When nothing matches, *pRecordId is left as it was.
bool VideoPlayer::FindDownloadRecord(int iIndex, int64_t* pRecordId) {
    vtl::DMutexGuard guard(m_pPlayerMutex);
    for (const auto& entry : m_mapDownloadIndex) {
        if (entry.second == iIndex) {
            *pRecordId = entry.first;
            return true;
        }
    }
    return false;
}

// Events whose index is no longer in the map are dropped, as happens with late data after
// StopDownload has erased the entry.
void VideoPlayer::onDownloadReceiveData(int iIndex, int iDataLen) {
    VIDEO_PLAYER_LOG("onDownloadReceiveData", 2, "iIndex[%d] iDataLen[%d]", iIndex, iDataLen);
    int64_t iRecordId = 0;
    if (!FindDownloadRecord(iIndex, &iRecordId))
        return;
    Dispatch(&VideoPlayer::m_mapDownloadDataCb,
             [&](DownloadReceiveDataCallback pfn, void* pContext) { pfn(iRecordId, iDataLen, pContext); });
}

void VideoPlayer::onDownloadState(int iIndex, const char* code, int iType) {
    // A null code counts as 0 here, which DownloadState turns into state 0.
    const int iCode = VideoResultCodes::ToInt(code);
    VIDEO_PLAYER_LOG("onDownloadState", 2, "iIndex[%d] iCode[%d] iType[%d]", iIndex, iCode, iType);
    int64_t iRecordId = 0;
    if (!FindDownloadRecord(iIndex, &iRecordId))
        return;
    int iState = 0;
    // Codes without a state end here. With iType 1, code 11 is delivered as state 3, while code 5
    // calls nobody.
    if (!VideoResultCodes::DownloadState(iType, iCode, &iState))
        return;
    Dispatch(&VideoPlayer::m_mapDownloadStateCb,
             [&](DownloadStateCallback pfn, void* pContext) { pfn(iRecordId, iState, pContext); });
}

void VideoPlayer::OnTimer(int timerId) {
    OnMockTimer(timerId);
}

// Feeds the first line of the mock file into onIVSInfo as if the SDK had sent it, on ticks of the
// mock timer and in a test version only. The test for iTimerId <= 0 comes before the cast, so a
// negative id cannot turn into a large unsigned match, and an m_iMockTimerId of 0 matches no tick.
void VideoPlayer::OnMockTimer(int iTimerId) {
    if (iTimerId <= 0 || static_cast<unsigned>(iTimerId) != m_iMockTimerId || !m_pImpl ||
        !m_pImpl->IsTestVersion())
        return;
    char szLine[kMockLineSize] = {0};
    // The file is opened anew on each accepted tick, so an edited line takes effect with the next
    // one. If it cannot be opened, szLine stays empty and the tick ends below.
    if (FILE* pFile = std::fopen(kMockIvsFile, "r")) {
        // fgets returns null at the end of an empty file or on a read error. After an error the
        // buffer's contents are undefined, so it is emptied.
        if (!std::fgets(szLine, sizeof(szLine), pFile))
            szLine[0] = '\0';
        std::fclose(pFile);
    }
    // A line break read by fgets is kept and counted. The length is at most 2047, so the cast to
    // int below loses nothing.
    const size_t uLen = std::strlen(szLine);
    if (uLen == 0)
        return;
    // Goes through the listener interface, as an SDK event does, so the mock meets the same
    // filters, trace and dispatch. The play id is 0.
    static_cast<ZROpenSDK_PlayerListener*>(this)->onIVSInfo(0, szLine, kIvsType, static_cast<int>(uLen),
                                                            kMockIvsFifth);
}

}  // namespace ZRLogic
