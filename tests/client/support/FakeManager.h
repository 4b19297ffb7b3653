#pragma once
// The six operations every manager shares, for a fake of one manager interface; the fake adds
// the interface's own operations and records them through Core(). Any thread.
#include "FakeManagerCore.h"

template <typename Interface>
class FakeManager : public Interface {
public:
    FakeManager(int iModuleId, const char* name, FakeJournal* journal) : m_core(iModuleId, name, journal) {}
    virtual ~FakeManager() = default;

    int Init() override { return m_core.Record("Init", std::string(), 0); }
    int UnInit() override { return m_core.Record("UnInit", std::string(), 0); }
    int AddObserver(ZRLogic::IZRLogicObserver* pObserver) override { return m_core.AddObserver(pObserver); }
    int RemoveObserver(ZRLogic::IZRLogicObserver* pObserver) override { return m_core.RemoveObserver(pObserver); }
    int SetString(const char* szKey, const char* szValue) override { return m_core.SetString(szKey, szValue); }
    const char* GetString(const char* szKey) override { return m_core.GetString(szKey); }

    FakeManagerCore& Core() { return m_core; }

protected:
    // A request: recorded, answered with its sequence number (or the test's answer).
    int Request(const char* op, const std::string& args) { return m_core.Record(op, args); }
    // A synchronous call: recorded, answered with `answer` (or the test's answer).
    int Sync(const char* op, const std::string& args, int answer) { return m_core.Record(op, args, answer); }

    FakeManagerCore m_core;
};
