/*
 * Keeps copies of the structures passed to Connect and SetLogReportInfo. Each copy is stored, and
 * m_mutex released, before the call is recorded, so a hook on that call can already read it back.
 */
#include "FakeUserManager.h"

std::vector<ZRLogic::ConnectParam_t> FakeUserManager::ConnectParams() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connects;
}

std::vector<ZRLogic::LogReportInfo_t> FakeUserManager::Reports() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reports;
}

int FakeUserManager::Connect(const ZRLogic::ConnectParam_t* pParam)
{
    if (pParam) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connects.push_back(*pParam);
    }
    const int seq = Request("Connect", fake::Args(pParam));
    // A null parameter is still recorded and uses up a sequence number, but the caller gets -1.
    return pParam ? seq : -1;
}

int FakeUserManager::SetLogReportInfo(ZRLogic::LogReportInfo_t stuInfo)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.push_back(stuInfo);
    }
    return Sync("SetLogReportInfo", fake::Args(stuInfo.strName), 0);
}
