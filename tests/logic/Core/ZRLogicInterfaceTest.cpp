// The chief header stands on its own and gives the client program what it uses.
#include "ZRLogicInterface.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

// Plays the part of a client program: it includes the chief header before anything else,
// implements the observer interface and calls it through a base pointer, as the library would. The
// two callbacks return different fields, the sequence number and the type, so the result shows
// which one ran.
class ClientObserver : public ZRLogic::IZRLogicObserver {
public:
    virtual ~ClientObserver() = default;
    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override { return pEvent ? pEvent->iSeq : -1; }
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override { return pEvent ? pEvent->iType : -1; }
};

TEST(ZRLogicInterfaceTest, ManagerInterfacesDeriveFromTheBase) {
    // The base relation is what lets a client turn the IZRLogic pointer from GetLogicMdl into the
    // interface of the manager it asked for.
    EXPECT_TRUE((std::is_base_of<ZRLogic::IZRLogic, ZRLogic::IUserManager>::value));
    EXPECT_TRUE((std::is_base_of<ZRLogic::IZRLogic, ZRLogic::IDeviceManager>::value));
    EXPECT_TRUE((std::is_base_of<ZRLogic::IZRLogic, ZRLogic::IRecordManager>::value));
    EXPECT_TRUE((std::is_base_of<ZRLogic::IZRLogic, ZRLogic::IAlarmManager>::value));
    EXPECT_TRUE((std::is_base_of<ZRLogic::IZRLogic, ZRLogic::IPushManager>::value));
    EXPECT_TRUE((std::is_base_of<ZRLogic::IZRLogic, ZRLogic::IVideoPlayer>::value));
    EXPECT_TRUE((std::is_base_of<ZRLogic::IZRLogic, ZRLogic::IMonitorManager>::value));
}

TEST(ZRLogicInterfaceTest, ClientObserverReadsEvents) {
    ClientObserver obs;
    ZRLogic::ZRLogicEvent ev(1002);
    ev.iSeq = 42;
    ZRLogic::IZRLogicObserver* p = &obs;
    EXPECT_EQ(p->OnLogicEvent(&ev), 42);
    EXPECT_EQ(p->OnNotifyEvent(&ev), 1002);
    // The interface passes a raw pointer, so this observer answers null with -1 instead of reading
    // it.
    EXPECT_EQ(p->OnLogicEvent(nullptr), -1);
}

}  // namespace
