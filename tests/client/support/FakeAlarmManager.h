/*
 * Turns each alarm call into its name and an argument text and passes both to the base's Request,
 * whose result goes back to the caller. No alarm data is kept here.
 */
#pragma once
// A recording alarm manager (module 4).
#include "AlarmManager/IAlarmManager.h"
#include "FakeManager.h"

class FakeAlarmManager : public FakeManager<ZRLogic::IAlarmManager> {
public:
    explicit FakeAlarmManager(FakeJournal* journal) : FakeManager(4, "alarm", journal) {}

    int QueryAlarmBitmap(int64_t id, int y, int m, int u1, int u2) override
    {
        return Request("QueryAlarmBitmap", fake::Args(id, y, m, u1, u2));
    }
    int QueryAlarm(int64_t id, const char* b, const char* e, const char* last, int n) override
    {
        return Request("QueryAlarm", fake::Args(id, b, e, last, n));
    }
    int DeleteAlarm(int64_t id, const std::vector<ZRLogic::AlarmMsgInfo_t>* p) override
    {
        // Only the size of the list is recorded; -1 marks a null list, so it stays distinct from
        // an empty one, which gives 0.
        return Request("DeleteAlarm", fake::Args(id, p ? static_cast<int>(p->size()) : -1));
    }
};
