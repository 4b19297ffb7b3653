/*
 * Records push calls as text; SetAppPush and CleanAppPush answer like requests, with a sequence
 * number, while SetAlarmPushEnable answers 0 unless a test sets another answer.
 */
#pragma once
// A recording push manager (module 5).
#include "FakeManager.h"
#include "PushManager/IPushManager.h"

class FakePushManager : public FakeManager<ZRLogic::IPushManager> {
public:
    explicit FakePushManager(FakeJournal* journal) : FakeManager(5, "push", journal) {}

    int SetAlarmPushEnable(bool b) override { return Sync("SetAlarmPushEnable", fake::Args(b), 0); }
    int SetAppPush(const char* a) override { return Request("SetAppPush", fake::Args(a)); }
    int CleanAppPush(const char* a) override { return Request("CleanAppPush", fake::Args(a)); }
};
