#include "FakeVideoPlayer.h"

std::map<void*, FakeVideoPlayer::Callbacks> FakeVideoPlayer::RegisteredCallbacks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_callbacks;
}

template <typename F>
void FakeVideoPlayer::Register(const char* op, void* context, F Callbacks::*slot, F function)
{
    m_core.Record(op, fake::Args(context), 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    F& current = m_callbacks[context].*slot;
    if (!current)
        current = function;
}

void FakeVideoPlayer::SetPlayerResultCallback(void* c, ZRLogic::PlayerResultCallback f)
{
    Register("SetPlayerResultCallback", c, &Callbacks::playerResult, f);
}
void FakeVideoPlayer::SetResolutionChangedCallback(void* c, ZRLogic::ResolutionChangedCallback f)
{
    Register("SetResolutionChangedCallback", c, &Callbacks::resolutionChanged, f);
}
void FakeVideoPlayer::SetReceiveDataCallback(void* c, ZRLogic::ReceiveDataCallback f)
{
    Register("SetReceiveDataCallback", c, &Callbacks::receiveData, f);
}
void FakeVideoPlayer::SetIVSInfoCallback(void* c, ZRLogic::IVSInfoCallback f)
{
    Register("SetIVSInfoCallback", c, &Callbacks::ivsInfo, f);
}
void FakeVideoPlayer::SetPlayBeganCallback(void* c, ZRLogic::PlayBeganCallback f)
{
    Register("SetPlayBeganCallback", c, &Callbacks::playBegan, f);
}
void FakeVideoPlayer::SetPlayFinishedCallback(void* c, ZRLogic::PlayFinishedCallback f)
{
    Register("SetPlayFinishedCallback", c, &Callbacks::playFinished, f);
}
void FakeVideoPlayer::SetPlayerTimeCallback(void* c, ZRLogic::PlayerTimeCallback f)
{
    Register("SetPlayerTimeCallback", c, &Callbacks::playerTime, f);
}
void FakeVideoPlayer::SetTalkResultCallback(void* c, ZRLogic::TalkResultCallback f)
{
    Register("SetTalkResultCallback", c, &Callbacks::talkResult, f);
}
void FakeVideoPlayer::SetDataLengthCallback(void* c, ZRLogic::DataLengthCallback f)
{
    Register("SetDataLengthCallback", c, &Callbacks::dataLength, f);
}
void FakeVideoPlayer::SetSpareCallbackA(void* c, ZRLogic::SpareCallback f)
{
    Register("SetSpareCallbackA", c, &Callbacks::spareA, f);
}
void FakeVideoPlayer::SetSpareCallbackB(void* c, ZRLogic::SpareCallback f)
{
    Register("SetSpareCallbackB", c, &Callbacks::spareB, f);
}
void FakeVideoPlayer::SetFileTimeCallback(void* c, ZRLogic::FileTimeCallback f)
{
    Register("SetFileTimeCallback", c, &Callbacks::fileTime, f);
}
void FakeVideoPlayer::SetDownloadReceiveDataCallback(void* c, ZRLogic::DownloadReceiveDataCallback f)
{
    Register("SetDownloadReceiveDataCallback", c, &Callbacks::downloadReceiveData, f);
}
void FakeVideoPlayer::SetDownloadStateCallback(void* c, ZRLogic::DownloadStateCallback f)
{
    Register("SetDownloadStateCallback", c, &Callbacks::downloadState, f);
}

void FakeVideoPlayer::RemoveCallbacks(void* c)
{
    m_core.Record("RemoveCallbacks", fake::Args(c), 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callbacks.erase(c);
}
