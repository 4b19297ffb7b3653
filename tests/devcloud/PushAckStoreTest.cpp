// The acknowledgements devcloud keeps for the control API: short ones only, at most so many per
// push id and in all (whoever holds the most gives way), listed in pages; and what the
// publisher keeps of a flood of long acknowledgements (in-process, without a broker).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PushAckStore.h"
#include "PushPublisher.h"
#include "vtl/JsonText.h"

namespace devcloud {
namespace {

std::string AckPayload(const std::string& id, const std::string& reply) {
    vtl::Json::Value v(vtl::Json::objectValue);
    v["id"] = id;
    v["reply"] = reply;
    return vtl::JsonText::WriteCompact(v);
}

// The ids of a page, in order.
std::vector<std::string> IdsOf(const PushAckStore::Page& page) {
    std::vector<std::string> ids;
    for (const auto& a : page.acks) {
        const vtl::Json::Value& id = a["id"];
        ids.push_back(a["pushId"].asString() + ":" +
                      (id.isString() ? id.asString() : std::to_string(id.asInt64())));
    }
    return ids;
}

TEST(PushAckStoreTest, KeepsOnlyShortAcknowledgements) {
    PushAckStore store;
    struct Case {
        const char* name;
        vtl::Json::Value id;
        std::string reply;
        bool kept;
    };
    const Case cases[] = {
        {"what the program sends", "d1a2b3c4-17", "200", true},
        {"an integer id", vtl::Json::Value(vtl::Json::Int64(1234567890123)), "200", true},
        {"the longest id and reply", std::string(64, 'i'), std::string(64, 'r'), true},
        {"an id too long", std::string(65, 'i'), "200", false},
        {"a reply too long", "d1", std::string(65, 'r'), false},
        {"an id of another type", vtl::Json::Value(1.5), "200", false},
        {"an object as id", vtl::Json::Value(vtl::Json::objectValue), "200", false},
    };
    size_t kept = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(store.Add("pc-a", c.id, c.reply, 1), c.kept) << c.name;
        kept += c.kept ? 1 : 0;
        EXPECT_EQ(store.Count(), kept) << c.name;
    }
    EXPECT_EQ(store.TextBytes(), 11u + 3 + 3 + 64 + 64);
}

TEST(PushAckStoreTest, OneClientsFloodDropsOnlyItsOwnOldest) {
    PushAckLimits limits;
    limits.perPushId = 3;
    limits.total = 5;
    PushAckStore store(limits);
    ASSERT_TRUE(store.Add("pc-few", "f1", "200", 1));
    ASSERT_TRUE(store.Add("pc-some", "s1", "200", 1));
    ASSERT_TRUE(store.Add("pc-some", "s2", "200", 1));
    for (int i = 1; i <= 10; ++i) {
        ASSERT_TRUE(store.Add("pc-flood", "x" + std::to_string(i), "200", 1));
    }
    // The flood keeps its own bound; the others keep theirs.
    EXPECT_EQ(store.CountOf("pc-flood"), 2u);  // the total took one more of it, the largest
    EXPECT_EQ(store.CountOf("pc-few"), 1u);
    EXPECT_EQ(store.CountOf("pc-some"), 2u);
    EXPECT_EQ(store.Count(), 5u);
    EXPECT_EQ(IdsOf(store.List(0, 10)), (std::vector<std::string>{"pc-few:f1", "pc-some:s1", "pc-some:s2",
                                                                  "pc-flood:x9", "pc-flood:x10"}));
    // With the total reached, a new push id takes the place of the largest holder's oldest.
    ASSERT_TRUE(store.Add("pc-new", "n1", "200", 1));
    EXPECT_EQ(store.Count(), 5u);
    EXPECT_EQ(store.CountOf("pc-new"), 1u);
    EXPECT_EQ(store.CountOf("pc-few"), 1u);
    EXPECT_EQ(store.CountOf("pc-some") + store.CountOf("pc-flood"), 3u);
}

TEST(PushAckStoreTest, ListsInPagesOldestFirst) {
    PushAckStore store;
    const char* order[] = {"pc-a", "pc-b", "pc-a", "pc-c", "pc-b", "pc-a"};
    int n = 0;
    for (const char* pushId : order) {
        ++n;
        ASSERT_TRUE(store.Add(pushId, vtl::Json::Value(n), "200", 1000 + n));
    }
    struct Case {
        uint64_t after;
        size_t limit;
        std::string pushId;
        std::vector<std::string> ids;
        bool more;
    };
    const Case cases[] = {
        {0, 1000, "", {"pc-a:1", "pc-b:2", "pc-a:3", "pc-c:4", "pc-b:5", "pc-a:6"}, false},
        {0, 2, "", {"pc-a:1", "pc-b:2"}, true},
        {2, 2, "", {"pc-a:3", "pc-c:4"}, true},
        {4, 2, "", {"pc-b:5", "pc-a:6"}, false},
        {6, 2, "", {}, false},
        {0, 2, "pc-a", {"pc-a:1", "pc-a:3"}, true},
        {3, 5, "pc-a", {"pc-a:6"}, false},
        {0, 5, "pc-none", {}, false},
    };
    for (const Case& c : cases) {
        const PushAckStore::Page page = store.List(c.after, c.limit, c.pushId);
        EXPECT_EQ(IdsOf(page), c.ids) << c.after << " " << c.limit << " " << c.pushId;
        EXPECT_EQ(page.more, c.more) << c.after << " " << c.limit << " " << c.pushId;
        const uint64_t last = page.acks.empty() ? c.after : page.acks[page.acks.size() - 1]["seq"].asUInt64();
        EXPECT_EQ(page.next, last);
    }
    // A page never holds more than kMaxPage.
    for (int i = 0; i < 1500; ++i) {
        ASSERT_TRUE(store.Add("pc-d" + std::to_string(i % 3), vtl::Json::Value(i), "200", 1));
    }
    EXPECT_EQ(store.List(0, 5000).acks.size(), PushAckStore::kMaxPage);
    // Sequence numbers go on after a clear: an old cursor finds only what came since.
    store.Clear();
    EXPECT_EQ(store.Count(), 0u);
    ASSERT_TRUE(store.Add("pc-a", "later", "200", 1));
    EXPECT_EQ(IdsOf(store.List(6, 10)), std::vector<std::string>{"pc-a:later"});
}

// 110,000 long acknowledgements (larger than a message may be, or with a reply longer than kept)
// leave nothing behind; another client's are kept; short ones of one client stop at its bound.
TEST(PushAckStoreTest, AFloodOfLongAcknowledgementsKeepsNothing) {
    PushPublisher publisher(PushBrokerSettings{});
    const std::string other = AckPayload("d0-1", "200");
    publisher.HandleAck("push/pc-other/ack", other.data(), other.size());
    const std::string large = AckPayload("d0-2", std::string(4000, 'r'));
    const std::string longReply = AckPayload("d0-3", std::string(600, 'r'));
    const std::string longId = AckPayload(std::string(600, 'i'), "200");
    constexpr int kLong = 110000;
    for (int i = 0; i < kLong; ++i) {
        // Most larger than a message may be (dropped unread), some read and found too long.
        const std::string& payload = i % 10 == 1 ? longReply : i % 10 == 2 ? longId : large;
        publisher.HandleAck("push/pc-flood/ack", payload.data(), payload.size());
    }
    EXPECT_EQ(publisher.DroppedAcks(), static_cast<uint64_t>(kLong));
    EXPECT_EQ(publisher.Acks().Count(), 1u);
    EXPECT_EQ(publisher.Acks().CountOf("pc-other"), 1u);

    const PushAckLimits limits;
    for (size_t i = 0; i < limits.perPushId + 500; ++i) {
        const std::string payload = AckPayload("d0-" + std::to_string(i), "200");
        publisher.HandleAck("push/pc-flood/ack", payload.data(), payload.size());
    }
    EXPECT_EQ(publisher.Acks().CountOf("pc-flood"), limits.perPushId);
    EXPECT_EQ(publisher.Acks().CountOf("pc-other"), 1u);
    EXPECT_LE(publisher.Acks().TextBytes(), limits.total * (limits.maxIdBytes + limits.maxReplyBytes));
    EXPECT_EQ(publisher.Acks().List(0, PushAckStore::kMaxPage, "pc-other").acks.size(), 1u);
}

}  // namespace
}  // namespace devcloud
