/*
 * Carries out no monitor operation: each one turns its arguments into text for Request, and the
 * caller gets the next sequence number or the answer a test set.
 */
#pragma once
// A recording monitor manager (module 7).
#include "FakeManager.h"
#include "MonitorManager/IMonitorManager.h"

class FakeMonitorManager : public FakeManager<ZRLogic::IMonitorManager> {
public:
    explicit FakeMonitorManager(FakeJournal* journal) : FakeManager(7, "monitor", journal) {}

    int GetAllTourSetting() override { return Request("GetAllTourSetting", ""); }
    int GetTourSetting() override { return Request("GetTourSetting", ""); }
    int SetTourSetting(int a, int b) override { return Request("SetTourSetting", fake::Args(a, b)); }
    int PTZControl(int64_t id, double d1, double d2, double d3, int a) override
    {
        // Doubles are written with six decimals: (5, 0.5, 0, 0, 1) is recorded as
        // "5|0.500000|0.000000|0.000000|1".
        return Request("PTZControl", fake::Args(id, d1, d2, d3, a));
    }
    int GetZoomFocus(int64_t id) override { return Request("GetZoomFocus", fake::Args(id)); }
    int SetZoomFocus(int64_t id, int a, double v) override { return Request("SetZoomFocus", fake::Args(id, a, v)); }
    int GetUnlimitPlayWindow() override { return Request("GetUnlimitPlayWindow", ""); }
};
