// The event base classes and the bus message.
#include <gtest/gtest.h>

#include "ZRLogicEvent.h"
#include "ZRLogicMsg.h"
#include "vtl/DMsgHandler.h"
#include "vtl/DRef.h"
#include "vtl/DTime.h"

namespace {

using ZRLogic::ZRLogicEvent;
using ZRLogic::ZRLogicMsg;
using ZRLogic::ZRLogicParvixEvent;

// Builds events and messages directly, with no bus running, and checks the values they start with,
// that copying keeps base and derived fields alike, and how a message makes its event. ZRLogicMsg
// takes a type number and holds an event of that type stamped with the current time, except for
// some types that travel with no event at all.
TEST(ZRLogicEventBaseTest, NewEventValues) {
    ZRLogicEvent ev(1042);
    EXPECT_EQ(ev.iKind, 0);
    EXPECT_EQ(ev.iType, 1042);
    EXPECT_EQ(ev.iSeq, 0);
    EXPECT_EQ(ev.iResult, 1);
    EXPECT_EQ(ev.iCreateTime, 0);
    EXPECT_EQ(ev.iTimeout, 10);
    ZRLogicParvixEvent pe(1047);
    EXPECT_EQ(pe.iType, 1047);
    EXPECT_EQ(pe.iResult, 1);
    EXPECT_EQ(pe.lParvixRet, 0);
    EXPECT_EQ(pe.lParvixLastError, 0);
}

TEST(ZRLogicEventBaseTest, CopiesCarryEveryField) {
    ZRLogicParvixEvent src(1061);
    // Every value set here differs from what the constructor gives, and the type differs from the
    // 1062 of the assignment target, so a field left out of either copy shows up.
    src.iKind = 1;
    src.iSeq = 77;
    src.iResult = 0;
    src.iCreateTime = 1700000000123;
    src.iTimeout = 3;
    src.lParvixRet = -5;
    // Needs all 64 bits: cut to 32 bits it would read back as 1.
    src.lParvixLastError = 0x7fffffff00000001LL;
    ZRLogicParvixEvent copy(src);
    ZRLogicParvixEvent assigned(1062);
    assigned = src;
    for (const ZRLogicParvixEvent* p : {&copy, &assigned}) {
        EXPECT_EQ(p->iKind, 1);
        EXPECT_EQ(p->iType, 1061);
        EXPECT_EQ(p->iSeq, 77);
        EXPECT_EQ(p->iResult, 0);
        EXPECT_EQ(p->iCreateTime, 1700000000123);
        EXPECT_EQ(p->iTimeout, 3);
        EXPECT_EQ(p->lParvixRet, -5);
        EXPECT_EQ(p->lParvixLastError, 0x7fffffff00000001LL);
    }
}

TEST(ZRLogicEventBaseTest, MessageStampsItsEvent) {
    // The clock is read on both sides of the construction, so the stamp can be checked without
    // knowing its exact value; equality is allowed because all three readings may fall in one
    // tick.
    const int64_t before = vtl::DTime::Now();
    vtl::DRef<ZRLogicMsg> refMsg(new ZRLogicMsg(1002));
    const int64_t after = vtl::DTime::Now();
    EXPECT_EQ(refMsg->GetType(), 1002);
    EXPECT_EQ(refMsg->GetSrcID(), vtl::DMsgHandler::kNoId);
    EXPECT_EQ(refMsg->GetDstID(), vtl::DMsgHandler::kNoId);
    ASSERT_NE(refMsg->GetEvent(), nullptr);
    EXPECT_EQ(refMsg->GetEvent()->iType, 1002);
    EXPECT_GE(refMsg->GetEvent()->iCreateTime, before);
    EXPECT_LE(refMsg->GetEvent()->iCreateTime, after);
}

TEST(ZRLogicEventBaseTest, MessageWithoutEvent) {
    // GetEvent gives null for these types, so code that handles messages by type must test it
    // before use.
    for (int type : {0, 1034, 1075, 1076, 1147}) {
        vtl::DRef<ZRLogicMsg> refMsg(new ZRLogicMsg(type));
        EXPECT_EQ(refMsg->GetEvent(), nullptr) << type;
        EXPECT_EQ(refMsg->GetType(), type);
    }  // released without an event: ASan sees any fault
}

}  // namespace
