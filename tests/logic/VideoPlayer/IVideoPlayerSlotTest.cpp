// The slot order of IVideoPlayer: the client program calls the operations by their place in
// the virtual table (Itanium C++ ABI: a pointer to a virtual member holds 1 + the byte offset
// of its slot).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "VideoPlayer/IVideoPlayer.h"

namespace {

using ZRLogic::IVideoPlayer;

// Turns a pointer to a virtual member into its place in the table, counted from 1; a method that
// is not virtual gives -1. The argument must name a method without overloads, since Pmf cannot be
// deduced from an overloaded name.
template <class Pmf>
long SlotOf(Pmf pmf) {
    // The copy below takes two whole words, the function word and the adjustment of this, so a
    // compiler whose member pointers have another size is stopped at build time instead of reading
    // past pmf.
    static_assert(sizeof(Pmf) == 2 * sizeof(std::ptrdiff_t), "Itanium member pointer");
    std::ptrdiff_t words[2];
    std::memcpy(words, &pmf, sizeof(words));
    // For a plain method the first word is its code address, which this layout takes to be even,
    // so an odd value means 1 plus a slot offset.
    if ((words[0] & 1) == 0)
        return -1;  // not virtual
    // With 8-byte pointers, a method at byte offset 40 holds 41 here, and (41 - 1) / 8 + 1 = 6,
    // the slot expected of GetString.
    return static_cast<long>((words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*))) + 1;
}

// Inserting, removing or moving a virtual method shifts the ones behind it. EXPECT_EQ goes on
// after a failure, so the first failing line shows where the shift begins.
TEST(IVideoPlayerSlotTest, OperationsSitInTheirFixedSlots) {
    EXPECT_EQ(SlotOf(&IVideoPlayer::Init), 1);
    EXPECT_EQ(SlotOf(&IVideoPlayer::UnInit), 2);
    // Slots 3 to 5 are not compared, yet they count: a change in their number shows from here on.
    EXPECT_EQ(SlotOf(&IVideoPlayer::GetString), 6);
    EXPECT_EQ(SlotOf(&IVideoPlayer::CreatePlayer), 7);
    EXPECT_EQ(SlotOf(&IVideoPlayer::DestoryPlayer), 8);
    EXPECT_EQ(SlotOf(&IVideoPlayer::OpenVideo), 9);
    EXPECT_EQ(SlotOf(&IVideoPlayer::CloseVideo), 10);
    EXPECT_EQ(SlotOf(&IVideoPlayer::OpenAudio), 11);
    EXPECT_EQ(SlotOf(&IVideoPlayer::CloseAudio), 12);
    EXPECT_EQ(SlotOf(&IVideoPlayer::SnapPic), 13);
    EXPECT_EQ(SlotOf(&IVideoPlayer::StartRecord), 14);
    EXPECT_EQ(SlotOf(&IVideoPlayer::StopRecord), 15);
    EXPECT_EQ(SlotOf(&IVideoPlayer::QueryTalkStatus), 16);
    EXPECT_EQ(SlotOf(&IVideoPlayer::StartTalk), 17);
    EXPECT_EQ(SlotOf(&IVideoPlayer::StopTalk), 18);
    EXPECT_EQ(SlotOf(&IVideoPlayer::StartTalkAudio), 19);
    EXPECT_EQ(SlotOf(&IVideoPlayer::StopTalkAudio), 20);
    EXPECT_EQ(SlotOf(&IVideoPlayer::keepLastFrameAsync), 21);
    EXPECT_EQ(SlotOf(&IVideoPlayer::ResetDisplayRegion), 22);
    EXPECT_EQ(SlotOf(&IVideoPlayer::SetDisplayRegion), 23);
    EXPECT_EQ(SlotOf(&IVideoPlayer::PlayDevRecord), 24);
    EXPECT_EQ(SlotOf(&IVideoPlayer::PlayDevRecordStream), 25);
    EXPECT_EQ(SlotOf(&IVideoPlayer::PlayDevRecordStreamByFile), 26);
    EXPECT_EQ(SlotOf(&IVideoPlayer::playQVDevRecordStream), 27);
    EXPECT_EQ(SlotOf(&IVideoPlayer::StartCloudPlayBack), 28);
    EXPECT_EQ(SlotOf(&IVideoPlayer::PlayFile), 29);
    EXPECT_EQ(SlotOf(&IVideoPlayer::Stop), 30);
    EXPECT_EQ(SlotOf(&IVideoPlayer::Pause), 31);
    EXPECT_EQ(SlotOf(&IVideoPlayer::Resume), 32);
    EXPECT_EQ(SlotOf(&IVideoPlayer::Seek), 33);
    EXPECT_EQ(SlotOf(&IVideoPlayer::SetPlaybackSpeed), 34);
    EXPECT_EQ(SlotOf(&IVideoPlayer::QueryPlayStatus), 35);
    EXPECT_EQ(SlotOf(&IVideoPlayer::StartDownload), 36);
    EXPECT_EQ(SlotOf(&IVideoPlayer::StopDownload), 37);
    EXPECT_EQ(SlotOf(&IVideoPlayer::DecryptPicture), 38);
    EXPECT_EQ(SlotOf(&IVideoPlayer::SetPlayerResultCallback), 39);
    EXPECT_EQ(SlotOf(&IVideoPlayer::SetResolutionChangedCallback), 40);
    EXPECT_EQ(SlotOf(&IVideoPlayer::SetReceiveDataCallback), 41);
    EXPECT_EQ(SlotOf(&IVideoPlayer::SetIVSInfoCallback), 42);
    EXPECT_EQ(SlotOf(&IVideoPlayer::SetPlayBeganCallback), 43);
    EXPECT_EQ(SlotOf(&IVideoPlayer::SetPlayFinishedCallback), 44);
    EXPECT_EQ(SlotOf(&IVideoPlayer::SetPlayerTimeCallback), 45);
    EXPECT_EQ(SlotOf(&IVideoPlayer::SetTalkResultCallback), 46);
    EXPECT_EQ(SlotOf(&IVideoPlayer::SetDataLengthCallback), 47);
    // These two keep slots 48 and 49 filled; without them SetFileTimeCallback would move from 50
    // to 48.
    EXPECT_EQ(SlotOf(&IVideoPlayer::SetSpareCallbackA), 48);
    EXPECT_EQ(SlotOf(&IVideoPlayer::SetSpareCallbackB), 49);
    EXPECT_EQ(SlotOf(&IVideoPlayer::SetFileTimeCallback), 50);
    EXPECT_EQ(SlotOf(&IVideoPlayer::SetDownloadReceiveDataCallback), 51);
    EXPECT_EQ(SlotOf(&IVideoPlayer::SetDownloadStateCallback), 52);
    EXPECT_EQ(SlotOf(&IVideoPlayer::RemoveCallbacks), 53);
    EXPECT_EQ(SlotOf(&IVideoPlayer::QueryStreamMode), -1);  // a plain alias, no slot of its own
}

}  // namespace
