// Copies of events: member-wise for value fields; the events that own a record through a
// pointer give each copy its own record (run under ASan: no double free, no leak).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceManagerEvents.h"
#include "InternalEvents.h"
#include "PushManagerEvents.h"
#include "UserManagerEvents.h"

namespace {

using namespace ZRLogic;

// Per owning event: its record type, the pointer field and a way to tell two records apart.
struct ConnectTraits {
    using Event = UserManagerConnectEvent;
    using Record = ConnectParam_t;
    // Returns a reference to the pointer itself, not a copy of it, so that Fill can free and
    // replace the record and a test can set the field to null.
    static Record*& Ptr(Event& ev) { return ev.pConnectParam; }
    // Equal n must give equal records: the tests call Sample again to build the expected value
    // instead of keeping the first one. Sample(1) is host-1, port 8001, pns-1.
    static Record Sample(int n) {
        Record r;
        r.strHost = "host-" + std::to_string(n);
        r.iPort = 8000 + n;
        r.strPnsHost = "pns-" + std::to_string(n);
        return r;
    }
    // Compares records by the fields that Sample sets. Sample(1) gives host-1/8001/pns-1 and
    // Sample(2) gives host-2/8002/pns-2. A field added to Sample is not checked until it is added
    // here too.
    static std::string Key(const Record& r) {
        return r.strHost + "/" + std::to_string(r.iPort) + "/" + r.strPnsHost;
    }
};

// The record is a whole vector, so a correct copy has to duplicate the elements and not just the
// pointer to the vector.
struct AdvertisementTraits {
    using Event = UserManagerGetAdvertisementEvent;
    using Record = std::vector<AdvertisementInfo_t>;
    static Record*& Ptr(Event& ev) { return ev.pVecAdvertisement; }
    static Record Sample(int n) {
        // Each of the two elements gets a different field set, so the key changes if an element is
        // lost or if the two swap places.
        Record r(2);
        r[0].iAdvertisementId = n;
        r[1].strLinkUrl = "link-" + std::to_string(n);
        return r;
    }
    static std::string Key(const Record& r) {
        // The size leads the key, so a vector of another length gives another key even when the
        // extra elements hold nothing but defaults.
        std::string key = std::to_string(r.size());
        for (const AdvertisementInfo_t& a : r)
            key += "/" + std::to_string(a.iAdvertisementId) + a.strLinkUrl;
        return key;
    }
};

struct MoveChannelTraits {
    using Event = DeviceManagerMoveChannelEvent;
    using Record = std::vector<int>;
    static Record*& Ptr(Event& ev) { return ev.pVecItem; }
    // Neighbouring samples overlap but still differ: n = 1 gives the key 1,2,3, and n = 2 gives
    // 2,3,4, with the trailing comma in both.
    static Record Sample(int n) { return Record{n, n + 1, n + 2}; }
    static std::string Key(const Record& r) {
        std::string key;
        for (int v : r)
            key += std::to_string(v) + ",";
        return key;
    }
};

struct PushMessageTraits {
    using Event = PushManagerNotifyMessageEvent;
    using Record = PushMessage_t;
    static Record*& Ptr(Event& ev) { return ev.pPushMessage; }
    static Record Sample(int n) {
        Record r;
        r.iMsgId = n;
        r.strMsgType = "offline";
        // One element in the nested vector makes the key depend on a container inside the record,
        // not just on its plain fields.
        r.vecLinkChannels.resize(1);
        r.vecLinkChannels[0].strDeviceId = "dev-" + std::to_string(n);
        return r;
    }
    static std::string Key(const Record& r) {
        // Sample(1) gives 1offline1dev-1. The first link channel is read only when there is one,
        // because indexing an empty vector is undefined behaviour.
        return std::to_string(r.iMsgId) + r.strMsgType + std::to_string(r.vecLinkChannels.size()) +
               (r.vecLinkChannels.empty() ? "" : r.vecLinkChannels[0].strDeviceId);
    }
};

struct StartPushTraits {
    using Event = InternalNotifyStartPushEvent;
    using Record = PushStartInfo_t;
    static Record*& Ptr(Event& ev) { return ev.pStartInfo; }
    // Just the host depends on n; the port and the flag are the same in each sample. The key of
    // Sample(1) is broker-18283s, that is broker-1, 8283 and s.
    static Record Sample(int n) {
        Record r;
        r.strHost = "broker-" + std::to_string(n);
        r.iPort = 8283;
        r.bSecure = true;
        return r;
    }
    static std::string Key(const Record& r) {
        return r.strHost + std::to_string(r.iPort) + (r.bSecure ? "s" : "p");
    }
};

// Each TYPED_TEST of this fixture runs once for each traits struct in OwningTraits. To cover
// another owning event, write its traits with Event, Record, Ptr, Sample and Key, and add it to
// that list.
template <class Traits>
class OwningEventCopyTest : public ::testing::Test {
protected:
    using Event = typename Traits::Event;
    using Record = typename Traits::Record;

    // An event that owns a record made from n, with a few header values set.
    static void Fill(Event& ev, int n) {
        // A new event may already own a record: the advertisement event starts with an empty
        // vector. It is freed here so that the next line does not leak it. Deleting null does
        // nothing.
        delete Traits::Ptr(ev);
        Traits::Ptr(ev) = new Record(Traits::Sample(n));
        ev.iKind = 1;
        // Depends on n so that a test can tell whose header it sees: 101 after Fill(ev, 1), 104
        // after Fill(ev, 4). iResult is set to 0 because a new event starts with 1, and a copy
        // that skipped the header would show that.
        ev.iSeq = 100 + n;
        ev.iResult = 0;
    }
};

using OwningTraits = ::testing::Types<ConnectTraits, AdvertisementTraits, MoveChannelTraits,
                                      PushMessageTraits, StartPushTraits>;
// Ties the fixture to its type list; this has to stand before the first TYPED_TEST of the fixture.
TYPED_TEST_SUITE(OwningEventCopyTest, OwningTraits);

// Both events are on the heap so that the source can be destroyed while the copy is still in use.
TYPED_TEST(OwningEventCopyTest, CopyConstructionDuplicatesTheRecord) {
    using Event = typename TypeParam::Event;
    auto* src = new Event();
    // Fill lives in a base class that depends on the template parameter, so it is found only
    // through this-> or a qualified name.
    this->Fill(*src, 1);
    auto* copy = new Event(*src);
    // ASSERT and not EXPECT: the lines below dereference the pointer, so the test has to stop here
    // when it is null.
    ASSERT_NE(TypeParam::Ptr(*copy), nullptr);
    EXPECT_NE(TypeParam::Ptr(*copy), TypeParam::Ptr(*src));
    EXPECT_EQ(TypeParam::Key(*TypeParam::Ptr(*copy)), TypeParam::Key(TypeParam::Sample(1)));
    EXPECT_EQ(copy->iType, Event::kTypeId);
    EXPECT_EQ(copy->iSeq, 101);
    EXPECT_EQ(copy->iResult, 0);
    delete src;  // the copy's record outlives the source
    // If both events shared one record, this would read memory freed by the delete above and ASan
    // would stop the run.
    EXPECT_EQ(TypeParam::Key(*TypeParam::Ptr(*copy)), TypeParam::Key(TypeParam::Sample(1)));
    delete copy;
}

TYPED_TEST(OwningEventCopyTest, AssignmentReplacesTheOwnRecord) {
    using Event = typename TypeParam::Event;
    Event src;
    this->Fill(src, 1);
    Event dst;
    this->Fill(dst, 2);
    // dst owns Sample(2) at this point. The assignment has to free it and take a copy of
    // Sample(1); copying just the pointer would leak the old record and free the new one twice at
    // the end of the test.
    dst = src;
    ASSERT_NE(TypeParam::Ptr(dst), nullptr);
    EXPECT_NE(TypeParam::Ptr(dst), TypeParam::Ptr(src));
    EXPECT_EQ(TypeParam::Key(*TypeParam::Ptr(dst)), TypeParam::Key(TypeParam::Sample(1)));
    EXPECT_EQ(dst.iSeq, 101);
    // The two records are independent.
    *TypeParam::Ptr(dst) = TypeParam::Sample(3);
    // dst was overwritten with n = 3, so a shared record would show host-3 and the like here
    // instead of the values for n = 1.
    EXPECT_EQ(TypeParam::Key(*TypeParam::Ptr(src)), TypeParam::Key(TypeParam::Sample(1)));
}

TYPED_TEST(OwningEventCopyTest, SelfAssignmentKeepsTheRecord) {
    using Event = typename TypeParam::Event;
    Event ev;
    this->Fill(ev, 4);
    Event& alias = ev;
    // An assignment operator that deletes its own record before it reads the source would copy
    // from freed memory here, since both are the same object.
    ev = alias;
    ASSERT_NE(TypeParam::Ptr(ev), nullptr);
    EXPECT_EQ(TypeParam::Key(*TypeParam::Ptr(ev)), TypeParam::Key(TypeParam::Sample(4)));
    EXPECT_EQ(ev.iSeq, 104);
}

TYPED_TEST(OwningEventCopyTest, NullRecordCopiesAsNull) {
    using Event = typename TypeParam::Event;
    Event empty;
    // Some events start with a record of their own, so it is freed before the pointer is cleared;
    // otherwise the advertisement case would leak its empty vector.
    delete TypeParam::Ptr(empty);
    TypeParam::Ptr(empty) = nullptr;
    // The copy constructor must test for null before it reads the record it copies from.
    Event copy(empty);
    EXPECT_EQ(TypeParam::Ptr(copy), nullptr);
    Event dst;
    this->Fill(dst, 5);
    dst = empty;  // the record dst owned is freed (ASan's leak check)
    EXPECT_EQ(TypeParam::Ptr(dst), nullptr);
    // Self-assignment once more, this time with no record: the operator must neither dereference
    // null nor make a new record.
    Event& alias = dst;
    dst = alias;
    EXPECT_EQ(TypeParam::Ptr(dst), nullptr);
}

// The values differ from the known defaults where these matter: iArg2 is 44 and not 500, iResult
// is 0 and not 1. A field that a copy leaves out therefore shows up as a mismatch.
TEST(EventCopyTest, ValueEventCopiesEveryFieldAndTheParvixValues) {
    DeviceManagerSetDeviceConfigEvent src;
    src.iKind = 1;
    src.iSeq = 9;
    src.iResult = 0;
    src.iCreateTime = 1700000000000;
    src.lParvixRet = -7;
    // Needs more than 32 bits: cut to 32 bits it would read 2, so this also catches a copy through
    // a narrower type. The creation time above has the same effect.
    src.lParvixLastError = 0x100000002LL;
    src.strDefinedData = "ctx";
    src.strArg1 = "a1";
    src.strArg2 = "a2";
    src.iArg1 = 3;
    src.strInBuffer = "{\"cfg\":1}";
    src.iArg2 = 44;
    src.iError = 12;
    src.iRestart = 1;
    DeviceManagerSetDeviceConfigEvent copy(src);
    DeviceManagerSetDeviceConfigEvent assigned;
    assigned = src;
    // Runs the same checks on the copy-constructed and on the assigned event. A field added to the
    // event needs a value above and a check in this loop.
    for (const DeviceManagerSetDeviceConfigEvent* ev : {&copy, &assigned}) {
        EXPECT_EQ(ev->iType, 1062);
        EXPECT_EQ(ev->iKind, 1);
        EXPECT_EQ(ev->iSeq, 9);
        EXPECT_EQ(ev->iResult, 0);
        EXPECT_EQ(ev->iCreateTime, 1700000000000);
        // Not set on src, so this is the header default carried over unchanged.
        EXPECT_EQ(ev->iTimeout, 10);
        EXPECT_EQ(ev->lParvixRet, -7);
        EXPECT_EQ(ev->lParvixLastError, 0x100000002LL);
        EXPECT_EQ(ev->strDefinedData, "ctx");
        EXPECT_EQ(ev->strArg1, "a1");
        EXPECT_EQ(ev->strArg2, "a2");
        EXPECT_EQ(ev->iArg1, 3);
        EXPECT_EQ(ev->strInBuffer, "{\"cfg\":1}");
        EXPECT_EQ(ev->iArg2, 44);
        EXPECT_EQ(ev->iError, 12);
        EXPECT_EQ(ev->iRestart, 1);
    }
}

TEST(EventCopyTest, ContainerFieldsAreCopiedWhole) {
    UserManagerGetCoreMiniAppListEvent src;
    src.strUuid = "uuid";
    src.vecCorpInfo.resize(2);
    src.vecCorpInfo[1].strCorpId = "corp-2";
    src.vecCorpInfo[1].vecMiniApp.resize(1);
    src.vecCorpInfo[1].vecMiniApp[0].strAppId = "1";
    UserManagerGetCoreMiniAppListEvent copy(src);
    // Emptying the source after the copy shows that the copy holds its own elements, the nested
    // mini app list included.
    src.vecCorpInfo.clear();
    ASSERT_EQ(copy.vecCorpInfo.size(), 2u);
    EXPECT_EQ(copy.vecCorpInfo[1].strCorpId, "corp-2");
    ASSERT_EQ(copy.vecCorpInfo[1].vecMiniApp.size(), 1u);
    EXPECT_EQ(copy.vecCorpInfo[1].vecMiniApp[0].strAppId, "1");

    UserManagerSetLogReportInfo reports;
    // Only the last of the ten elements is marked, so the check passes only if the copy reaches
    // the end of the container. This half uses assignment, the half above copy construction.
    reports.lstLogReport.resize(10);
    reports.lstLogReport.back().strName = "lpm-flow";
    UserManagerSetLogReportInfo reportsCopy;
    reportsCopy = reports;
    ASSERT_EQ(reportsCopy.lstLogReport.size(), 10u);
    EXPECT_EQ(reportsCopy.lstLogReport.back().strName, "lpm-flow");
}

TEST(EventCopyTest, EventsOfOneLayoutCopyAlike) {
    DeviceManagerGetTransferEnableEvent get;
    get.strDeviceId = "SN1";
    get.iChannelId = 2;
    get.strType = "cloud";
    get.bEnable = true;
    DeviceManagerSetTransferEnableEvent set;
    set.strDeviceId = get.strDeviceId;
    set.iChannelId = get.iChannelId;
    set.strType = get.strType;
    set.bEnable = get.bEnable;
    // One event goes through the copy constructor and the other through assignment. Both must end
    // with the same field values while each keeps its own type id, 1056 or 1057.
    const DeviceManagerGetTransferEnableEvent getCopy(get);
    DeviceManagerSetTransferEnableEvent setCopy;
    setCopy = set;
    EXPECT_EQ(getCopy.iType, 1056);
    EXPECT_EQ(setCopy.iType, 1057);
    EXPECT_EQ(getCopy.strDeviceId, setCopy.strDeviceId);
    EXPECT_EQ(getCopy.iChannelId, setCopy.iChannelId);
    EXPECT_EQ(getCopy.strType, setCopy.strType);
    EXPECT_EQ(getCopy.bEnable, setCopy.bEnable);
}

}  // namespace
