#include "VideoPlayer/VideoPlayer.h"

namespace ZRLogic {

VideoPlayer::VideoPlayer(ZRLogicImpl* pImpl, int iModuleId) : ZRLogicBase<IVideoPlayer>(pImpl, iModuleId) {}

VideoPlayer::~VideoPlayer() = default;

int VideoPlayer::Init() {
    return 0;
}

int VideoPlayer::UnInit() {
    return 0;
}

int VideoPlayer::OnNotification(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    return ZRLogicBase<IVideoPlayer>::OnNotification(refMsg, pEvent);
}

}  // namespace ZRLogic
