// The video player's callback registries: statuses handed to every registered context in
// address order, the first registration of a context winning, the IVS filter, and
// RemoveCallbacks waiting for a delivery in progress.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VideoPlayerTestSupport.h"

namespace {

using namespace VideoPlayerTest;
using Calls = std::vector<std::string>;

// Every context records into one shared journal, so the order across contexts shows.
struct Journal {
    // The lock matters once deliveries come from a second thread, as in the race test below, where
    // lines are added while the test thread registers and removes contexts.
    std::mutex mutex;
    std::vector<std::string> lines;
    void Add(const std::string& s) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(s);
    }
    // Swaps the lines out under the lock, so a call returns just what was recorded since the
    // previous one and leaves the journal empty. Tests rely on this to check one step at a time.
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> v;
        v.swap(lines);
        return v;
    }
};

// The context given to the registries. Its static functions cast the context back and record
// name.event(values), so low.result(3,3) tells which context was called, through which callback
// and with which numbers. The journal is only pointed to and must outlive the receiver.
struct Receiver {
    Journal* pJournal;
    std::string strName;
    // Holds the raw pointer from the last IVS callback, not a copy of the text, so a test can
    // compare addresses.
    const char* pIvsData = nullptr;

    void Add(const std::string& s) { pJournal->Add(strName + "." + s); }
    static Receiver* Of(void* p) { return static_cast<Receiver*>(p); }
    static int Result(int iPlayId, int iStatus, void* p) {
        Of(p)->Add("result(" + std::to_string(iPlayId) + "," + std::to_string(iStatus) + ")");
        return 0;
    }
    // Takes the same arguments as Result but writes another word, which is how a test sees which
    // of two registered functions was kept.
    static int OtherResult(int iPlayId, int iStatus, void* p) {
        Of(p)->Add("other(" + std::to_string(iPlayId) + "," + std::to_string(iStatus) + ")");
        return 0;
    }
    static int Resolution(int iPlayId, int iW, int iH, void* p) {
        Of(p)->Add("resolution(" + std::to_string(iPlayId) + "," + std::to_string(iW) + "," +
                   std::to_string(iH) + ")");
        return 0;
    }
    static int Data(int iPlayId, int iLen, void* p) {
        Of(p)->Add("data(" + std::to_string(iPlayId) + "," + std::to_string(iLen) + ")");
        return 0;
    }
    static int Began(int iPlayId, void* p) {
        Of(p)->Add("began(" + std::to_string(iPlayId) + ")");
        return 0;
    }
    static int Finished(int iPlayId, void* p) {
        Of(p)->Add("finished(" + std::to_string(iPlayId) + ")");
        return 0;
    }
    static int Time(int iPlayId, int iTime, void* p) {
        Of(p)->Add("time(" + std::to_string(iPlayId) + "," + std::to_string(iTime) + ")");
        return 0;
    }
    // Talk results carry no play id, so the recorded line holds the status alone.
    static int Talk(int iStatus, void* p) {
        Of(p)->Add("talk(" + std::to_string(iStatus) + ")");
        return 0;
    }
    // The text itself is left out of the recorded line; the test checks it through the stored
    // pointer instead.
    static int Ivs(int iPlayId, const char* szData, int iType, int iLength, int iFifth, void* p) {
        Of(p)->pIvsData = szData;
        Of(p)->Add("ivs(" + std::to_string(iPlayId) + "," + std::to_string(iType) + "," +
                   std::to_string(iLength) + "," + std::to_string(iFifth) + ")");
        return 0;
    }
};

class VideoPlayerCallbackTest : public VideoPlayerFixture {
protected:
    // The base set-up and Start come first, because the listener pointer is taken from the player
    // they leave behind.
    void SetUp() override {
        VideoPlayerFixture::SetUp();
        Start();
        m_pListener = m_pPlayer;
    }
    // The player seen through the SDK's listener interface. Tests raise SDK events by calling it
    // directly, on whatever thread they choose.
    ZROpenSDK_PlayerListener* m_pListener = nullptr;
    Journal m_journal;
};

TEST_F(VideoPlayerCallbackTest, EveryContextGetsTheEventInAddressOrder) {
    // Two elements of one array, because the language then guarantees that pair[0] has the lower
    // address; two separate locals would give no such order.
    Receiver pair[2] = {{&m_journal, "low"}, {&m_journal, "high"}};
    // Registered high first: the lower address is still called first.
    for (Receiver* r : {&pair[1], &pair[0]}) {
        m_pVideo->SetPlayerResultCallback(r, &Receiver::Result);
        m_pVideo->SetResolutionChangedCallback(r, &Receiver::Resolution);
        m_pVideo->SetReceiveDataCallback(r, &Receiver::Data);
        m_pVideo->SetPlayBeganCallback(r, &Receiver::Began);
        m_pVideo->SetPlayFinishedCallback(r, &Receiver::Finished);
        m_pVideo->SetPlayerTimeCallback(r, &Receiver::Time);
        m_pVideo->SetTalkResultCallback(r, &Receiver::Talk);
    }
    m_pListener->onPlayerResult(3, "4", 0);
    m_pListener->onPlayerResult(3, "2", 0);  // calls nobody
    // The SDK reports its code as text and the callbacks get a number: here "503006" with type 5
    // arrives as status 12, while "4" with type 0 above arrives as 3.
    m_pListener->onPlayerResult(101, "503006", 5);
    m_pListener->onResolutionChanged(3, 640, 360);
    m_pListener->onReceiveData(3, 1000);
    m_pListener->onPlayBegan(3);
    m_pListener->onPlayerTime(150, 42);
    m_pListener->onPlayFinished(150);
    unsigned char bytes[4] = {0};
    m_pListener->onStreamCallback(3, bytes, 4);  // not passed on
    // Talk results enter through a listener of their own, which the scripted SDK hands back. The
    // assertion stops the test before a null pointer would be used.
    ZROpenSDK_TalkerListener* pTalker = m_sdk.Talker();
    ASSERT_NE(pTalker, nullptr);
    pTalker->onTalkResult("5", 0);
    pTalker->onTalkResult("-1000", 99);
    // Nine of the events are passed on to two contexts, which makes 18 lines, low before high each
    // time. Both talk results, "5" with type 0 and "-1000" with type 99, arrive as status 1.
    EXPECT_EQ(m_journal.Take(),
              (Calls{"low.result(3,3)", "high.result(3,3)", "low.result(101,12)", "high.result(101,12)",
                     "low.resolution(3,640,360)", "high.resolution(3,640,360)", "low.data(3,1000)",
                     "high.data(3,1000)", "low.began(3)", "high.began(3)", "low.time(150,42)",
                     "high.time(150,42)", "low.finished(150)", "high.finished(150)", "low.talk(1)",
                     "high.talk(1)", "low.talk(1)", "high.talk(1)"}));
    // The contexts live on the stack, so they have to leave the registries before the test
    // returns. The began event that follows shows that a removed context is no longer called.
    m_pVideo->RemoveCallbacks(&pair[0]);
    m_pVideo->RemoveCallbacks(&pair[1]);
    m_pListener->onPlayBegan(3);
    EXPECT_TRUE(m_journal.Take().empty());
}

TEST_F(VideoPlayerCallbackTest, FirstRegistrationOfAContextWins) {
    Receiver r{&m_journal, "r"};
    m_pVideo->SetPlayerResultCallback(&r, &Receiver::Result);
    // The second registration of the same context changes nothing: code "1" gives status 2 and is
    // recorded as r.result(1,2), not as r.other(1,2).
    m_pVideo->SetPlayerResultCallback(&r, &Receiver::OtherResult);
    m_pListener->onPlayerResult(1, "1", 0);
    EXPECT_EQ(m_journal.Take(), (Calls{"r.result(1,2)"}));
    // Removing the context first is what lets another function take its place, since the next
    // registration then counts as the first one again.
    m_pVideo->RemoveCallbacks(&r);
    m_pVideo->SetPlayerResultCallback(&r, &Receiver::OtherResult);
    m_pListener->onPlayerResult(1, "1", 0);
    EXPECT_EQ(m_journal.Take(), (Calls{"r.other(1,2)"}));
    // A null function or a null context is kept but never called.
    Receiver s{&m_journal, "s"};
    // The two halves of the rule: a real context with no function, then a real function with no
    // context. If the second were called, Began would use a null Receiver and crash instead of
    // adding a line.
    m_pVideo->SetPlayBeganCallback(&s, nullptr);
    m_pVideo->SetPlayBeganCallback(nullptr, &Receiver::Began);
    m_pListener->onPlayBegan(1);
    EXPECT_TRUE(m_journal.Take().empty());
    m_pVideo->RemoveCallbacks(&r);
    m_pVideo->RemoveCallbacks(&s);
    // Null is a key like the others here, so the entry made with a null context is taken out the
    // same way.
    m_pVideo->RemoveCallbacks(nullptr);
}

TEST_F(VideoPlayerCallbackTest, IvsDataReachesCallersOnlyWithAPtzLimit) {
    Receiver r{&m_journal, "r"};
    m_pVideo->SetIVSInfoCallback(&r, &Receiver::Ivs);
    // Both texts are valid JSON with a Ptz object and differ only in the key inside it, so the
    // filter has to look for PtzLimitStatus and not just for Ptz.
    const std::string strPtz = R"({"Ptz":{"PtzLimitStatus":1}})";
    const std::string strOther = R"({"Ptz":{"Speed":1}})";
    const std::string strBad = "not json {";
    // Nested far deeper than any reader allows: refused, never thrown.
    const std::string strDeep = std::string(100000, '[') + std::string(100000, ']');
    // The length is kept apart from the text, so a row can pass a length that differs from the
    // real size of its string.
    struct Case {
        const std::string* pText;
        int iType;
        int iLength;
        int iFifth;
        bool bCalled;
    };
    // Only the first row is delivered. The others vary it: type 4 instead of 5, a length of 10
    // with a fifth value of 0, a length of 0, and three texts without a readable PtzLimitStatus.
    const Case cases[] = {
        {&strPtz, 5, static_cast<int>(strPtz.size()), 1, true},
        {&strPtz, 4, static_cast<int>(strPtz.size()), 1, false},
        {&strPtz, 5, 10, 0, false},
        {&strPtz, 5, 0, 1, false},
        {&strOther, 5, static_cast<int>(strOther.size()), 1, false},
        {&strBad, 5, static_cast<int>(strBad.size()), 1, false},
        {&strDeep, 5, static_cast<int>(strDeep.size()), 1, false},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so the pointer compared below can only come from this row's
        // delivery.
        r.pIvsData = nullptr;
        m_pListener->onIVSInfo(7, c.pText->c_str(), c.iType, c.iLength, c.iFifth);
        const auto lines = m_journal.Take();
        EXPECT_EQ(lines.size(), c.bCalled ? 1u : 0u) << *c.pText << " " << c.iType << " " << c.iFifth;
        if (c.bCalled) {
            // The delivered text is 28 characters long, so the expected line is r.ivs(7,5,28,1).
            EXPECT_EQ(lines[0], "r.ivs(7,5," + std::to_string(c.iLength) + ",1)");
            // With two const char pointers EXPECT_EQ compares the addresses and not the
            // characters, so a copy with equal text would fail here.
            EXPECT_EQ(r.pIvsData, c.pText->c_str());  // the SDK's own buffer
        }
    }
    m_pVideo->RemoveCallbacks(&r);
}

// A receiver whose play-result callback blocks until released.
struct BlockingReceiver {
    // Guards bEntered and bRelease. The one condition variable serves both directions: the
    // callback announces that it is inside, and the test announces that it may leave.
    std::mutex mutex;
    std::condition_variable cond;
    bool bEntered = false;
    bool bRelease = false;
    // Atomic because the remover thread reads it without taking the mutex.
    std::atomic<bool> bFinished{false};

    // Waiting gives the mutex back, which lets the test set bRelease while the callback is still
    // running. bFinished is set only after the release, so a true value proves that the callback
    // got past its wait.
    static int Result(int, int, void* p) {
        auto* self = static_cast<BlockingReceiver*>(p);
        std::unique_lock<std::mutex> lock(self->mutex);
        self->bEntered = true;
        self->cond.notify_all();
        self->cond.wait(lock, [self] { return self->bRelease; });
        self->bFinished.store(true);
        return 0;
    }
};

TEST_F(VideoPlayerCallbackTest, RemoveCallbacksWaitsForADeliveryInProgress) {
    // Allocated on the heap so that the test can end its life at a chosen point, while the player
    // still exists and can deliver again.
    auto* pReceiver = new BlockingReceiver;
    m_pVideo->SetPlayerResultCallback(pReceiver, &BlockingReceiver::Result);
    // The delivery needs its own thread, because the callback blocks until the test thread
    // releases it.
    std::thread sdkThread([this] { m_pListener->onPlayerResult(1, "4", 0); });
    {
        // The remover may start only once the callback is inside. Otherwise the removal could come
        // first, and there would be no delivery in progress to wait for.
        std::unique_lock<std::mutex> lock(pReceiver->mutex);
        pReceiver->cond.wait(lock, [&] { return pReceiver->bEntered; });
    }
    std::atomic<bool> bFinishedWhenRemoved{false};
    // Copies bFinished right after RemoveCallbacks returns. bRelease is still false during the
    // pause below, so an early return would store false and fail the check at the end.
    std::thread remover([&] {
        m_pVideo->RemoveCallbacks(pReceiver);
        bFinishedWhenRemoved.store(pReceiver->bFinished.load());
    });
    // Give the remover a chance to return early (it must not).
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        // The flag changes under the mutex, so the notification cannot fall between the callback's
        // test of the flag and its wait.
        std::lock_guard<std::mutex> lock(pReceiver->mutex);
        pReceiver->bRelease = true;
        pReceiver->cond.notify_all();
    }
    // Both threads use the receiver, so both must have ended before it is deleted.
    remover.join();
    sdkThread.join();
    EXPECT_TRUE(bFinishedWhenRemoved.load());
    delete pReceiver;  // safe: no delivery can reach it any more
    // The receiver's memory is gone by now. An entry left in the registry would make this delivery
    // use it.
    m_pListener->onPlayerResult(1, "4", 0);
}

// A context that takes itself out on its first delivery. The counter is a plain int because this
// test delivers on its own thread only.
struct SelfRemover {
    IVideoPlayer* pVideo = nullptr;
    int iCalls = 0;
    static int Result(int, int, void* p) {
        auto* self = static_cast<SelfRemover*>(p);
        ++self->iCalls;
        self->pVideo->RemoveCallbacks(self);  // from inside its own callback: no deadlock
        return 0;
    }
};

TEST_F(VideoPlayerCallbackTest, RemoveCallbacksFromInsideTheCallback) {
    SelfRemover r;
    r.pVideo = m_pVideo;
    m_pVideo->SetPlayerResultCallback(&r, &SelfRemover::Result);
    // The first delivery raises the counter to 1 and removes the context, so the second finds
    // nobody. A removal that waited for the delivery it was called from would never let this line
    // return.
    m_pListener->onPlayerResult(1, "4", 0);
    m_pListener->onPlayerResult(1, "4", 0);
    EXPECT_EQ(r.iCalls, 1);
}

TEST_F(VideoPlayerCallbackTest, RegistrationsRaceWithDeliveries) {
    Journal journal;
    // Eight contexts with one name, so a correct line reads the same whichever receiver wrote it.
    // The vector is not resized afterwards, which keeps the registered addresses valid.
    std::vector<Receiver> receivers(8, Receiver{&journal, "x"});
    std::atomic<bool> bStop{false};
    std::thread sdk([&] {
        while (!bStop.load())
            m_pListener->onPlayerResult(2, "4", 0);
    });
    // Fifty rounds over eight receivers make 400 registrations and 400 removals against a thread
    // that delivers without a pause.
    for (int round = 0; round < 50; ++round) {
        for (Receiver& r : receivers)
            m_pVideo->SetPlayerResultCallback(&r, &Receiver::Result);
        for (Receiver& r : receivers)
            m_pVideo->RemoveCallbacks(&r);
    }
    // The delivering thread has to end before the journal is read and before the receivers go out
    // of scope.
    bStop.store(true);
    sdk.join();
    // How many lines there are depends on timing, and there may be none, so only their content is
    // checked.
    for (const std::string& line : journal.Take())
        EXPECT_EQ(line, "x.result(2,3)");
}

// Test mode: every 10 s the first line of ./mock_ivs.txt is fed to the IVS handler as play 0.
class VideoPlayerMockTest : public VideoPlayerFixture {};

// Collects IVS deliveries as text and wakes the waiting test. The data is copied during the
// callback, with the length given, because the pointer belongs to the caller.
struct IvsWaiter {
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<std::string> lines;
    static int Ivs(int iPlayId, const char* szData, int iType, int iLength, int iFifth, void* p) {
        auto* self = static_cast<IvsWaiter*>(p);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->lines.push_back(std::to_string(iPlayId) + "," +
                              std::string(szData, static_cast<size_t>(iLength)) + "," +
                              std::to_string(iType) + "," + std::to_string(iFifth));
        self->cond.notify_all();
        return 0;
    }
};

TEST_F(VideoPlayerMockTest, MockFileReachesTheIvsCallbacks) {
    // The file is read relative to the working folder: work in the test's folder meanwhile.
    char szOld[4096];
    // The old folder is saved before the change, since RestoreFolder needs it to go back.
    ASSERT_NE(getcwd(szOld, sizeof(szOld)), nullptr);
    ASSERT_EQ(chdir(m_dir.Path().c_str()), 0);
    // A failed ASSERT returns from the test at once. The destructor still runs then, so later
    // tests do not start in the wrong folder.
    struct RestoreFolder {
        const char* szPath;
        ~RestoreFolder() { (void)!chdir(szPath); }
    } restore{szOld};
    {
        // The inner block closes the stream, so the file is complete on disk before the player
        // starts.
        std::ofstream out("mock_ivs.txt");
        out << R"({"Ptz":{"PtzLimitStatus":2}})"
            << "\n"
            << "second line\n";
    }
    // Started here and not in a SetUp, because the working folder and the file must be ready
    // first.
    Start(true);
    IvsWaiter waiter;
    m_pVideo->SetIVSInfoCallback(&waiter, &IvsWaiter::Ivs);
    {
        std::unique_lock<std::mutex> lock(waiter.mutex);
        // Returns as soon as a line arrives; 40 seconds leaves room for several of the ten-second
        // rounds on a slow machine.
        waiter.cond.wait_for(lock, std::chrono::seconds(40), [&] { return !waiter.lines.empty(); });
        ASSERT_FALSE(waiter.lines.empty());
        // Play id 0, then the first line of the file with its line feed still attached, then type
        // 5 and a fifth value of 999. The second line of the file does not appear.
        EXPECT_EQ(waiter.lines[0], "0,{\"Ptz\":{\"PtzLimitStatus\":2}}\n,5,999");
    }
    // The waiter is a local and must be out of the registry before it goes. The player is then
    // shut down while the working folder is still the test's.
    m_pVideo->RemoveCallbacks(&waiter);
    m_impl->UnInit();
}

}  // namespace
