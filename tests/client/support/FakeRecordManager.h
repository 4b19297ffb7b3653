/*
 * Records each record query or deletion as one line of text and answers it as a request; results
 * reach the page only when a test delivers an event through Core().
 */
#pragma once
// A recording record manager (module 3).
#include "FakeManager.h"
#include "RecordManager/IRecordManager.h"

class FakeRecordManager : public FakeManager<ZRLogic::IRecordManager> {
public:
    explicit FakeRecordManager(FakeJournal* journal) : FakeManager(3, "record", journal) {}

    int QueryCloudRecordBitmap(int64_t id, const char* a, int by, int bm, int ey, int em) override
    {
        return Request("QueryCloudRecordBitmap", fake::Args(id, a, by, bm, ey, em));
    }
    int QueryCloudRecord(int64_t id, const char* a, const char* b, const char* e, const char* last, int n) override
    {
        return Request("QueryCloudRecord", fake::Args(id, a, b, e, last, n));
    }
    int DeleteCloudRecord(int64_t id, const std::vector<ZRLogic::CloudRecordInfo_t>* p) override
    {
        // Only the size of the list is recorded, so the text does not tell which entries were
        // passed: id 5 with three entries gives "5|3", a null list "5|-1" and an empty one "5|0".
        return Request("DeleteCloudRecord", fake::Args(id, p ? static_cast<int>(p->size()) : -1));
    }
    int QueryLocalRecordBitmap(int64_t id, int by, int bm, int ey, int em) override
    {
        return Request("QueryLocalRecordBitmap", fake::Args(id, by, bm, ey, em));
    }
    int QueryLocalRecord(int64_t id, const char* b, const char* e, int a1, int a2) override
    {
        return Request("QueryLocalRecord", fake::Args(id, b, e, a1, a2));
    }
    int QueryDevRecordFile(const char* sn, int ch, int u, int by, int bm, int bd, int bh, int bmi, int bs, int ey,
                           int em, int ed, int eh, int emi, int es, int a1, int a2) override
    {
        // The 17 fields follow the order of the signature, and tests that compare the text depend
        // on it. A null sn is written as "(null)".
        return Request("QueryDevRecordFile",
                       fake::Args(sn, ch, u, by, bm, bd, bh, bmi, bs, ey, em, ed, eh, emi, es, a1, a2));
    }
    int GetCloudRecordByToken(const char* sn, const char* ch, const char* token) override
    {
        return Request("GetCloudRecordByToken", fake::Args(sn, ch, token));
    }
};
