/*
 * Tests a bus that queues messages and hands them to registered handlers by destination id on its
 * own thread. A test posts counted messages, Recorder handlers note the types they receive, and
 * the test thread polls with Eventually before it compares the lists, because delivery is
 * asynchronous. Where a delivery has to be caught midway, a hook blocks it on one Gate after
 * reporting through another. The live-message counter is shared by all tests and has to be back at
 * zero after each one.
 */
#include "vtl/DMsgBus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "TestWait.h"

namespace {

using vtl::DMsg;
using vtl::DMsgBus;
using vtl::DMsgHandler;
using vtl::DRef;
using vtltest::Eventually;
using vtltest::Gate;

// Atomic because messages are created on the posting threads and can be released on the bus's
// thread.
std::atomic<int> gLiveMsgs{0};

// A message that counts the live instances, so tests see every one released.
class CountedMsg : public DMsg {
public:
    CountedMsg(int type, unsigned dst) : DMsg(type, DMsgHandler::kNoId, dst) { ++gLiveMsgs; }
    ~CountedMsg() override { --gLiveMsgs; }
};

DRef<DMsg> Msg(int type, unsigned dst) {
    return DRef<DMsg>(new CountedMsg(type, dst));
}

// Records the types it receives; an optional hook runs on each delivery.
class Recorder : public DMsgHandler {
public:
    explicit Recorder(const char* name = "recorder") : DMsgHandler(name) {}

    // The hook runs outside the lock, so it may block without blocking Count() or Types(). The
    // type is recorded after the hook returns, so a delivery held in its hook is not counted yet.
    int HandleMsg(DRef<DMsg>& msg) override {
        if (hook)
            hook(msg);
        std::lock_guard<std::mutex> l(lock);
        types.push_back(msg->GetType());
        return 0;
    }
    // Returns a copy, so the caller can compare it while deliveries go on.
    std::vector<int> Types() {
        std::lock_guard<std::mutex> l(lock);
        return types;
    }
    size_t Count() {
        std::lock_guard<std::mutex> l(lock);
        return types.size();
    }

    // The bus's thread reads it without the lock, hence the required order.
    std::function<void(DRef<DMsg>&)> hook;  // set before the handler is registered

private:
    std::mutex lock;
    std::vector<int> types;
};

class DMsgBusTest : public ::testing::Test {
protected:
    // Runs after the test body, so the bus declared there is already destroyed and whatever it
    // still queued must be gone.
    void TearDown() override { EXPECT_EQ(gLiveMsgs.load(), 0); }
};

TEST_F(DMsgBusTest, DeliversInPostingOrderToTheDestinationAndDropsUnknownIds) {
    DMsgBus bus(1, 0xFFFF);
    DRef<Recorder> a(new Recorder("a"));
    DRef<Recorder> b(new Recorder("b"));
    unsigned idA = bus.AddHandler(a);
    unsigned idB = bus.AddHandler(b);
    ASSERT_NE(idA, DMsgHandler::kNoId);
    ASSERT_NE(idB, DMsgHandler::kNoId);
    ASSERT_EQ(bus.Start(), 0);

    std::vector<int> wantA, wantB;
    // Ids that no handler has, used in turn by every third message. PushMsg still returns 0 for
    // them: an unknown destination is no error for the poster, the message is just released.
    const unsigned unknown[] = {0xFFFE, 0xFFFF, DMsgHandler::kNoId, 40000};
    for (int i = 0; i < 3000; ++i) {
        switch (i % 3) {
            case 0:
                ASSERT_EQ(bus.PushMsg(Msg(i, idA), 0), 0);
                wantA.push_back(i);
                break;
            case 1:
                ASSERT_EQ(bus.PushMsg(Msg(i, idB), 0), 0);
                wantB.push_back(i);
                break;
            default:
                ASSERT_EQ(bus.PushMsg(Msg(i, unknown[(i / 3) % 4]), 0), 0);
        }
    }
    ASSERT_TRUE(Eventually([&] { return a->Count() == wantA.size() && b->Count() == wantB.size(); }));
    // One more message to each, delivered after everything above: nothing else came in.
    bus.PushMsg(Msg(-1, idA), 0);
    bus.PushMsg(Msg(-2, idB), 0);
    ASSERT_TRUE(Eventually([&] { return a->Count() == wantA.size() + 1 && b->Count() == wantB.size() + 1; }));
    wantA.push_back(-1);
    wantB.push_back(-2);
    EXPECT_EQ(a->Types(), wantA);
    EXPECT_EQ(b->Types(), wantB);
    // Polled, because the bus may still hold the last message for a moment after the handler has
    // recorded it.
    EXPECT_TRUE(Eventually([] { return gLiveMsgs.load() == 0; }));
    bus.Stop();
}

TEST_F(DMsgBusTest, NullMessageIsRefused) {
    DMsgBus bus(1, 16);
    EXPECT_EQ(bus.PushMsg(DRef<DMsg>(), 0), -1);
}

TEST_F(DMsgBusTest, MessagesPostedBeforeStartAreDeliveredAfterIt) {
    DMsgBus bus(1, 0xFFFF);
    DRef<Recorder> h(new Recorder);
    unsigned id = bus.AddHandler(h);
    std::vector<int> want;
    for (int i = 0; i < 50; ++i) {
        bus.PushMsg(Msg(i, id), 0);
        want.push_back(i);
    }
    EXPECT_FALSE(bus.IsRunning());
    EXPECT_EQ(h->Count(), 0u);
    ASSERT_EQ(bus.Start(), 0);
    EXPECT_TRUE(bus.IsRunning());
    EXPECT_EQ(bus.Start(), 0);  // already running
    ASSERT_TRUE(Eventually([&] { return h->Count() == want.size(); }));
    EXPECT_EQ(h->Types(), want);
}

// The order between posters is open; only the order within each one is checked. The type carries
// both numbers: 3000042 is message 42 of poster 3, which works as long as kEach stays below
// 1000000.
TEST_F(DMsgBusTest, PostersOnManyThreadsKeepTheirOwnOrder) {
    DMsgBus bus(1, 0xFFFF);
    DRef<Recorder> h(new Recorder);
    unsigned id = bus.AddHandler(h);
    bus.Start();
    const int kThreads = 6, kEach = 5000;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                bus.PushMsg(Msg(t * 1000000 + i, id), 0);
        });
    }
    for (auto& p : posters)
        p.join();
    ASSERT_TRUE(Eventually([&] { return h->Count() == size_t(kThreads) * kEach; }));
    std::vector<int> next(kThreads, 0);
    for (int type : h->Types()) {
        int t = type / 1000000, i = type % 1000000;
        // Each poster's next number must come exactly in turn, so a lost, doubled or overtaken
        // message fails here.
        ASSERT_EQ(i, next[t]) << "poster " << t;
        ++next[t];
    }
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(next[t], kEach);
}

TEST_F(DMsgBusTest, HandlerMayPostFromInsideAndRepostTheSameMessage) {
    DMsgBus bus(1, 0xFFFF);
    DRef<Recorder> echo(new Recorder("echo"));
    DRef<Recorder> sink(new Recorder("sink"));
    unsigned echoId = bus.AddHandler(echo);
    unsigned sinkId = bus.AddHandler(sink);
    std::atomic<bool> onWorker{true};
    echo->hook = [&](DRef<DMsg>& msg) {
        // Runs on the bus's thread, so a failure is noted in an atomic flag and checked by the
        // test thread at the end.
        if (!bus.IsWorkerThread())
            onWorker = false;
        // Counts down on itself, and hands the same object on to the sink as it goes.
        if (msg->GetType() > 0)
            bus.PushMsg(Msg(msg->GetType() - 1, echoId), 0);
        // The destination is read from the message itself, so changing the id and posting it again
        // is all it takes to pass it on.
        msg->SetSrcID(echoId);
        msg->SetDstID(sinkId);
        bus.PushMsg(msg, 0);
    };
    bus.Start();
    bus.PushMsg(Msg(20, echoId), 0);
    // Types 20 down to 0 make 21 messages, each seen once by echo and once by sink.
    ASSERT_TRUE(Eventually([&] { return sink->Count() == 21; }));
    std::vector<int> want;
    for (int i = 20; i >= 0; --i)
        want.push_back(i);
    EXPECT_EQ(echo->Types(), want);
    EXPECT_EQ(sink->Types(), want);
    EXPECT_TRUE(onWorker.load());
    EXPECT_FALSE(bus.IsWorkerThread());
    bus.Stop();
}

TEST_F(DMsgBusTest, StopReleasesQueuedMessagesAndTheBusStartsAgain) {
    DMsgBus bus(1, 0xFFFF);
    DRef<Recorder> h(new Recorder);
    Gate entered, release;
    // Message 0 holds the bus's thread here, so that the next hundred are certain to be still
    // queued when Stop comes.
    h->hook = [&](DRef<DMsg>& msg) {
        if (msg->GetType() == 0) {
            entered.Open();
            release.Wait();
        }
    };
    unsigned id = bus.AddHandler(h);
    bus.Start();
    bus.PushMsg(Msg(0, id), 0);
    ASSERT_TRUE(entered.Wait());
    for (int i = 1; i <= 100; ++i)
        bus.PushMsg(Msg(i, id), 0);

    // Needs a thread of its own: Stop waits for the delivery in progress, which ends only when
    // this test opens the gate below.
    std::thread stopper([&] { bus.Stop(); });
    // The stop must have taken effect before message 0 is let go; otherwise the bus could go on to
    // deliver message 1.
    ASSERT_TRUE(Eventually([&] { return !bus.IsRunning(); }));
    release.Open();
    stopper.join();
    // Only the message in progress was delivered; the queued ones are gone.
    EXPECT_EQ(h->Types(), std::vector<int>{0});
    // Checked without polling, since the queue has to be empty by the time Stop returns.
    EXPECT_EQ(gLiveMsgs.load(), 0);

    // Posting while stopped queues; a new Start delivers.
    for (int i = 200; i < 205; ++i)
        bus.PushMsg(Msg(i, id), 0);
    ASSERT_EQ(bus.Start(), 0);
    // Message 0 from the first run plus the five posted while stopped.
    ASSERT_TRUE(Eventually([&] { return h->Count() == 6; }));
    EXPECT_EQ(h->Types(), (std::vector<int>{0, 200, 201, 202, 203, 204}));
    bus.Stop();
    EXPECT_FALSE(bus.IsRunning());
}

TEST_F(DMsgBusTest, DestroyingABusReleasesItsQueueAndUnregistersHandlers) {
    DRef<Recorder> h(new Recorder);
    {
        // The bus is never started, so all ten messages are still queued when the scope ends and
        // only the destructor can release them.
        DMsgBus bus(1, 0xFFFF);
        unsigned id = bus.AddHandler(h);
        for (int i = 0; i < 10; ++i)
            bus.PushMsg(Msg(i, id), 0);
        EXPECT_EQ(gLiveMsgs.load(), 10);
    }
    EXPECT_EQ(gLiveMsgs.load(), 0);
    EXPECT_EQ(h->GetID(), DMsgHandler::kNoId);
    EXPECT_EQ(h->refcount(), 1);  // only ours is left
}

// The second constructor argument limits the ids: with a limit of 5 they are below 5, so five
// handlers fill the table.
TEST_F(DMsgBusTest, HandlerIdsAreUniqueAndBelowTheLimit) {
    const unsigned kMax = 5;
    DMsgBus bus(1, kMax);
    std::vector<DRef<Recorder>> handlers;
    std::set<unsigned> ids;
    for (unsigned i = 0; i < kMax; ++i) {
        handlers.emplace_back(new Recorder);
        unsigned id = bus.AddHandler(handlers.back());
        ASSERT_LT(id, kMax);
        EXPECT_EQ(handlers.back()->GetID(), id);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), kMax);
    DRef<Recorder> extra(new Recorder);
    EXPECT_EQ(bus.AddHandler(extra), DMsgHandler::kNoId) << "table full";
    EXPECT_EQ(extra->GetID(), DMsgHandler::kNoId);
    EXPECT_EQ(bus.AddHandler(handlers[0]), DMsgHandler::kNoId) << "already registered";
    EXPECT_EQ(bus.AddHandler(DRef<DMsgHandler>()), DMsgHandler::kNoId) << "null";

    // A freed place is used again, and the id stays unique among the registered.
    unsigned freed = handlers[2]->GetID();
    // This leaves a single free place, so the next handler must get this id. With more room, ids
    // are not reused at once, as the next test shows.
    ASSERT_EQ(bus.DelHandler(handlers[2]), 0);
    unsigned id = bus.AddHandler(extra);
    EXPECT_EQ(id, freed);
    for (size_t i = 0; i < handlers.size(); ++i) {
        if (i != 2) {
            EXPECT_NE(handlers[i]->GetID(), id);
        }
    }
    // handlers[2] is already removed; the -1 returned for it is ignored.
    for (auto& h : handlers)
        bus.DelHandler(h);
    bus.DelHandler(extra);
}

// Reusing an id at once would let a message still queued for the removed handler reach a newcomer.
// With 0xFFFF as the limit, 100 rounds must not repeat any.
TEST_F(DMsgBusTest, IdsOfRemovedHandlersAreNotReusedAtOnce) {
    DMsgBus bus(1, 0xFFFF);
    std::set<unsigned> seen;
    for (int i = 0; i < 100; ++i) {
        DRef<Recorder> h(new Recorder);
        unsigned id = bus.AddHandler(h);
        EXPECT_TRUE(seen.insert(id).second) << "id " << id << " handed out twice";
        bus.DelHandler(h);
    }
}

TEST_F(DMsgBusTest, DelHandlerResetsTheIdAndLaterMessagesAreDropped) {
    DMsgBus bus(1, 0xFFFF);
    DRef<Recorder> h(new Recorder);
    DRef<Recorder> other(new Recorder);
    unsigned id = bus.AddHandler(h);
    unsigned otherId = bus.AddHandler(other);
    bus.Start();
    bus.PushMsg(Msg(1, id), 0);
    ASSERT_TRUE(Eventually([&] { return h->Count() == 1; }));
    EXPECT_EQ(bus.DelHandler(h), 0);
    EXPECT_EQ(h->GetID(), DMsgHandler::kNoId);
    EXPECT_EQ(bus.DelHandler(h), -1) << "not registered any more";
    EXPECT_EQ(bus.DelHandler(DRef<DMsgHandler>()), -1);

    bus.PushMsg(Msg(2, id), 0);
    // Posted after message 2, so once it has arrived message 2 has had its turn and the list of h
    // is final.
    bus.PushMsg(Msg(3, otherId), 0);
    ASSERT_TRUE(Eventually([&] { return other->Count() == 1; }));
    EXPECT_EQ(h->Types(), std::vector<int>{1});

    // An id is only meaningful on its own bus. The refusal must also leave the registration on the
    // first bus untouched.
    DMsgBus elsewhere(1, 0xFFFF);
    EXPECT_EQ(elsewhere.DelHandler(other), -1) << "registered on another bus";
    EXPECT_EQ(other->GetID(), otherId);
    bus.Stop();
}

// The caller may destroy what the handler uses as soon as DelHandler returns, so it must not
// return while HandleMsg still runs on the bus's thread.
TEST_F(DMsgBusTest, DelHandlerWaitsForADeliveryInProgress) {
    DMsgBus bus(1, 0xFFFF);
    DRef<Recorder> h(new Recorder);
    Gate entered, release;
    std::atomic<bool> finished{false};
    h->hook = [&](DRef<DMsg>&) {
        entered.Open();
        release.Wait();
        finished = true;
    };
    unsigned id = bus.AddHandler(h);
    bus.Start();
    bus.PushMsg(Msg(1, id), 0);
    ASSERT_TRUE(entered.Wait());

    std::atomic<bool> delReturned{false};
    std::thread remover([&] {
        bus.DelHandler(h);
        // The delivery has ended by the time DelHandler returns.
        EXPECT_TRUE(finished.load());
        delReturned = true;
    });
    // Gives a DelHandler that does not wait the time to return. A slow machine cannot cause a
    // false failure, since a correct one returns only after the gate opens.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(delReturned.load());
    release.Open();
    remover.join();
    EXPECT_TRUE(delReturned.load());
    EXPECT_EQ(h->GetID(), DMsgHandler::kNoId);
    bus.Stop();
}

// Called from inside a delivery, DelHandler and Stop must not wait for that delivery to end, or
// the bus's thread would wait for itself.
TEST_F(DMsgBusTest, HandlerMayRemoveItselfAndStopItsBus) {
    DMsgBus bus(1, 0xFFFF);
    DRef<Recorder> h(new Recorder);
    h->hook = [&](DRef<DMsg>& msg) {
        if (msg->GetType() == 1) {
            EXPECT_EQ(bus.DelHandler(h), 0);
        }
        if (msg->GetType() == 2) {
            EXPECT_EQ(bus.Stop(), 0);
        }
        if (msg->GetType() == 4) {  // stopped and started again at once: goes on
            EXPECT_EQ(bus.Stop(), 0);
            EXPECT_FALSE(bus.IsRunning());
            EXPECT_EQ(bus.Start(), 0);
            EXPECT_TRUE(bus.IsRunning());
        }
    };
    unsigned id = bus.AddHandler(h);
    bus.Start();
    bus.PushMsg(Msg(1, id), 0);
    // The id is reset while message 1 is still being handled, so that message may not be recorded
    // yet; the later count of 3 includes it.
    ASSERT_TRUE(Eventually([&] { return h->GetID() == DMsgHandler::kNoId; }));

    id = bus.AddHandler(h);
    bus.PushMsg(Msg(2, id), 0);
    // Message 3 must be posted after the stop, because Stop discards what is queued. It then waits
    // for the Start below.
    ASSERT_TRUE(Eventually([&] { return !bus.IsRunning(); }));
    bus.PushMsg(Msg(3, id), 0);
    ASSERT_EQ(bus.Start(), 0);
    ASSERT_TRUE(Eventually([&] { return h->Count() == 3; }));
    bus.PushMsg(Msg(4, id), 0);
    ASSERT_TRUE(Eventually([&] { return h->Count() == 4; }));
    // Shows that the restart made inside the handler left a bus that still delivers.
    bus.PushMsg(Msg(5, id), 0);
    ASSERT_TRUE(Eventually([&] { return h->Count() == 5; }));
    EXPECT_TRUE(bus.IsRunning());
    EXPECT_EQ(h->Types(), (std::vector<int>{1, 2, 3, 4, 5}));
    bus.Stop();
    bus.DelHandler(h);
}

}  // namespace
