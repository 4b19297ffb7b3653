// The video player's captures, talk, downloads and picture decryption against a scripted
// media SDK, and that no secret reaches the log.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "VideoPlayerTestSupport.h"
#include "ZRSecurity.h"
#include "vtl/DPrintLog.h"

namespace {

using namespace VideoPlayerTest;
using Calls = std::vector<std::string>;

// Throws away the SDK calls made during start-up, so a test's expected list begins with its own
// first call.
class VideoPlayerMediaTest : public VideoPlayerFixture {
protected:
    void SetUp() override {
        VideoPlayerFixture::SetUp();
        Start();
        m_sdk.TakeCalls();
    }
};

// One context for both download callbacks. Its lines carry the record id the player reports, which
// lets a test see how the SDK's download index was translated.
struct DownloadRecorder {
    std::mutex mutex;
    std::vector<std::string> events;
    static int OnData(int64_t iRecordId, int iLength, void* pContext) {
        auto* self = static_cast<DownloadRecorder*>(pContext);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->events.push_back("data:" + std::to_string(iRecordId) + ":" + std::to_string(iLength));
        return 0;
    }
    static int OnState(int64_t iRecordId, int iState, void* pContext) {
        auto* self = static_cast<DownloadRecorder*>(pContext);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->events.push_back("state:" + std::to_string(iRecordId) + ":" + std::to_string(iState));
        return 0;
    }
    // Empties the list as it returns it, so the next check sees only later events.
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> v;
        v.swap(events);
        return v;
    }
};

TEST_F(VideoPlayerMediaTest, CapturesCallThePlayer) {
    int iWnd = 0;
    m_pVideo->CreatePlayer(1, &iWnd);
    m_sdk.TakeCalls();
    // A scripted answer is used by the next call of that function. The snapshot's -2 comes back
    // unchanged, and the two unscripted calls return 0.
    m_sdk.Script("snapShot", {-2});
    EXPECT_EQ(m_pVideo->SnapPic(1, "/tmp/a b.jpg"), -2);
    EXPECT_EQ(m_pVideo->StartRecord(1, "/tmp/r.mp4"), 0);
    EXPECT_EQ(m_pVideo->StopRecord(1), 0);
    EXPECT_EQ(m_sdk.TakeCalls(),
              (Calls{"P1.snapShot(/tmp/a b.jpg)", "P1.startRecord(/tmp/r.mp4)", "P1.stopRecord()"}));
}

// A snapshot's or recording's file the SDK could not write (disk full, or refused) is logged by
// the engine that tells the person, once; here only the other failures are.
TEST_F(VideoPlayerMediaTest, CaptureFileFailuresAreLeftToTheCallerToLog) {
    std::mutex mutex;
    std::vector<std::string> lines;
    // The sink refers to the two locals above, so it has to be taken off again before the test
    // ends.
    vtl::DPrintLog::instance()->SetCaptureSink([&](int, const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    });
    int iWnd = 0;
    m_pVideo->CreatePlayer(1, &iWnd);
    // The two file failures are compared with a plain -1, which stands for the other failures.
    for (const int answer : {ZRLogic::IVideoPlayer::kCaptureNoSpace, ZRLogic::IVideoPlayer::kCaptureFileFailed, -1}) {
        SCOPED_TRACE(answer);
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Emptied for each answer, and after CreatePlayer, so the count covers only the two
            // calls below.
            lines.clear();
        }
        m_sdk.Script("snapShot", {answer});
        m_sdk.Script("startRecord", {answer});
        EXPECT_EQ(m_pVideo->SnapPic(1, "/tmp/a.jpg"), answer);
        EXPECT_EQ(m_pVideo->StartRecord(1, "/tmp/a.mp4"), answer);
        std::lock_guard<std::mutex> lock(mutex);
        // A matching line adds 1. An answer of -1 gives one line for the snapshot and one for the
        // recording, so 2; the two file failures give 0.
        int failures = 0;
        for (const std::string& line : lines)
            failures += line.find("snapShot failed") != std::string::npos ||
                        line.find("startRecord failed") != std::string::npos;
        EXPECT_EQ(failures, answer == -1 ? 2 : 0);
    }
    vtl::DPrintLog::instance()->SetCaptureSink(nullptr);
}

TEST_F(VideoPlayerMediaTest, TalkTargetsTheChannelsDevice) {
    // Channel 999 is unknown, so the call fails before it reaches the SDK. Channel 102 below is
    // turned into its device, SN-B.
    EXPECT_EQ(m_pVideo->StartTalk(999, "k"), -1);
    EXPECT_TRUE(m_sdk.TakeCalls().empty());
    EXPECT_EQ(m_pVideo->StartTalk(102, "talk-key"), 0);
    m_sdk.Script("stopTalk", {-1});
    EXPECT_EQ(m_pVideo->StopTalk(), -1);
    EXPECT_EQ(m_sdk.TakeCalls(), (Calls{"playTalk(corp-sdk-param,SN-B,talk-key,1)", "stopTalk()"}));
}

TEST_F(VideoPlayerMediaTest, DownloadsUseGrowingIndicesPerRecord) {
    DownloadRecorder rec;
    m_pVideo->SetDownloadReceiveDataCallback(&rec, &DownloadRecorder::OnData);
    m_pVideo->SetDownloadStateCallback(&rec, &DownloadRecorder::OnState);

    // The first start is refused with -3 and the second succeeds, so record 77 is started twice in
    // a row.
    m_sdk.Script("startDownload", {-3, 0});
    EXPECT_EQ(m_pVideo->StartDownload("SN-A", 77, 2, "region-77", "/rec/77", 1, "/tmp/77.mp4", 0, "dl-key", 3,
                                      "", ""),
              -3);
    EXPECT_EQ(m_pVideo->StartDownload("SN-A", 77, 2, "region-77", "/rec/77", 1, "/tmp/77.mp4", 0, "dl-key", 3,
                                      "", ""),
              0);
    EXPECT_EQ(
        m_pVideo->StartDownload("SN-B", 88, 1, "region-88", "/rec/88", 0, "/tmp/88.mp4", 0, "k2", 1, "", ""),
        0);
    // A refused start uses up its index as well: record 77 gets 1 and then 2, and record 88 gets
    // 3.
    EXPECT_EQ(m_sdk.TakeCalls(),
              (Calls{"startDownload(1,corp-sdk-param,/tmp/77.mp4,SN-A,3,dl-key,region-77,2,10)",
                     "startDownload(2,corp-sdk-param,/tmp/77.mp4,SN-A,3,dl-key,region-77,2,10)",
                     "startDownload(3,corp-sdk-param,/tmp/88.mp4,SN-B,1,k2,region-88,1,10)"}));

    // Events of a replaced index reach nobody; the others name their record.
    ZROpenSDK_DownloadListener* pListener = m_sdk.Download();
    ASSERT_NE(pListener, nullptr);
    // Index 1 was replaced by 2 when record 77 was started again, so its data and state are
    // dropped, while index 2 is reported under record 77.
    pListener->onDownloadReceiveData(1, 500);
    pListener->onDownloadState(1, "2", 1);
    pListener->onDownloadReceiveData(2, 600);
    pListener->onDownloadState(2, "11", 1);
    pListener->onDownloadState(3, "5", 1);    // no state for code 5
    pListener->onDownloadState(3, "x", 99);   // type 99: always 0
    pListener->onDownloadState(3, "abc", 1);  // not a number: code 0
    pListener->onDownloadState(3, "12", 1);   // out of space on the file's disk
    // Five of the eight events get through. Code "11" becomes state 3 and "12" becomes 4; the text
    // "x" with type 99 and the text "abc" both become 0.
    EXPECT_EQ(rec.Take(), (Calls{"data:77:600", "state:77:3", "state:88:0", "state:88:0", "state:88:4"}));

    // Stop: unknown record, refused stop keeps the entry, a successful stop removes it.
    EXPECT_EQ(m_pVideo->StopDownload(12345), -1);
    EXPECT_TRUE(m_sdk.TakeCalls().empty());
    // Three stops follow but only two reach the SDK. The first is refused, so the entry stays and
    // the second sends index 2 again; the third finds no entry and returns -1 by itself.
    m_sdk.Script("stopDownload", {-1, 0});
    EXPECT_EQ(m_pVideo->StopDownload(77), -1);
    EXPECT_EQ(m_pVideo->StopDownload(77), 0);
    EXPECT_EQ(m_pVideo->StopDownload(77), -1);
    EXPECT_EQ(m_sdk.TakeCalls(), (Calls{"stopDownload(2)", "stopDownload(2)"}));
    // A late event for the stopped index no longer matches a record and is dropped.
    pListener->onDownloadState(2, "2", 1);
    EXPECT_TRUE(rec.Take().empty());
    // The recorder is a local, so it must leave both registries before the test returns.
    m_pVideo->RemoveCallbacks(&rec);
}

TEST_F(VideoPlayerMediaTest, DecryptPictureRoundTrip) {
    std::string strOut = "unchanged";
    // A null in any of the four pointer arguments gives -1 before the SDK is called.
    EXPECT_EQ(m_pVideo->DecryptPicture(nullptr, "k", "p", 0, &strOut), -1);
    EXPECT_EQ(m_pVideo->DecryptPicture("AAAA", nullptr, "p", 0, &strOut), -1);
    EXPECT_EQ(m_pVideo->DecryptPicture("AAAA", "k", nullptr, 0, &strOut), -1);
    EXPECT_EQ(m_pVideo->DecryptPicture("AAAA", "k", "p", 0, nullptr), -1);
    EXPECT_TRUE(m_sdk.TakeCalls().empty());

    // The scripted SDK hands the bytes back reversed. The call shows a length of 5, not the 8
    // characters of the Base64 text, so the input was decoded on the way in, and the result is
    // encoded again on the way out.
    const unsigned char bytes[] = {1, 2, 3, 4, 5};
    const std::string strIn = ZRSecurity::Base64Encode(bytes, 5);
    EXPECT_EQ(m_pVideo->DecryptPicture(strIn.c_str(), "pic-key", "dev-pwd", 0, &strOut), 0);
    const unsigned char reversed[] = {5, 4, 3, 2, 1};
    EXPECT_EQ(strOut, ZRSecurity::Base64Encode(reversed, 5));
    EXPECT_EQ(m_sdk.TakeCalls(), (Calls{"DecryptPicEx(5,pic-key,corp-sdk-param,dev-pwd,512000)"}));

    // An empty text still reaches the SDK; a failure leaves the output alone.
    m_sdk.Script("DecryptPicEx", {-3});
    // Set back to a known text, because the successful call above has overwritten it.
    strOut = "unchanged";
    EXPECT_EQ(m_pVideo->DecryptPicture("", "pic-key", "dev-pwd", 0, &strOut), -3);
    EXPECT_EQ(strOut, "unchanged");
    EXPECT_EQ(m_sdk.TakeCalls(), (Calls{"DecryptPicEx(0,pic-key,corp-sdk-param,dev-pwd,512000)"}));
}

TEST_F(VideoPlayerMediaTest, SecretsNeverReachTheLog) {
    std::mutex mutex;
    std::vector<std::string> lines;
    vtl::DPrintLog* pLog = vtl::DPrintLog::instance();
    // The log is one shared instance, so its level is remembered here and put back for the tests
    // that follow.
    const int iOldLevel = pLog->GetLevel();
    pLog->SetLevel(0);
    pLog->SetCaptureSink([&](int, const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    });
    int iWnd = 0;
    m_pVideo->CreatePlayer(1, &iWnd);
    // The keys, user names and passwords in these calls share the prefix "secret-", so a single
    // search finds any of them in a line.
    m_pVideo->PlayDevRecordStreamByFile(1, "SN-A", 1, "1_f", 0, 1, "secret-psk", "secret-user", "secret-pass",
                                        0);
    m_pVideo->StartCloudPlayBack(1, "SN-A", 5, 1, "r", "/p", 0, 0, 1, 1, "secret-psk", 10, "secret-user",
                                 "secret-pass", 1);
    // This seek replays the cloud record with the remembered arguments, a second way for the key
    // to reach a log line.
    m_pVideo->Seek(1, 20);
    // Makes the decryption fail, so whatever is logged on failure is searched too.
    m_sdk.Script("DecryptPicEx", {-3});
    std::string strOut;
    m_pVideo->DecryptPicture("AAAA", "secret-key", "secret-pass", 0, &strOut);
    // An empty sink is set before the mutex and the lines it refers to go out of scope.
    pLog->SetCaptureSink(vtl::DPrintLog::Sink());
    pLog->SetLevel(iOldLevel);

    std::lock_guard<std::mutex> lock(mutex);
    // Shows that lines were really captured. With an empty log the search below would pass without
    // having checked anything.
    bool bSawUserLine = false;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("secret-"), std::string::npos) << line;
        if (line.find("strUserName = <hidden>") != std::string::npos)
            bSawUserLine = true;
    }
    EXPECT_TRUE(bSawUserLine);
}

}  // namespace
