/*
 * A thin front over desktop::CrashHandler: the one process-wide object hands it the folder, the
 * report name and a headline built from BuildInfo, and turns its yes or no into the ints that
 * callers expect.
 */
#include "DebugTool/MiniDumpHelper.h"

#include "BuildInfo.h"
#include "desktop/CrashHandler.h"

#include <cstdio>

MiniDumpHelper* MiniDumpHelper::Instance()
{
    static MiniDumpHelper helper;
    return &helper;
}

MiniDumpHelper::MiniDumpHelper() : m_pHandler(new desktop::CrashHandler) {}

// The handler stays in place until the process ends: a crash during exit is reported too.
MiniDumpHelper::~MiniDumpHelper() = default;

void MiniDumpHelper::SetCrashHandler(std::unique_ptr<desktop::CrashHandler> handler)
{
    if (handler)
        m_pHandler = std::move(handler);
}

QString MiniDumpHelper::Headline()
{
    return QStringLiteral("VeskPro %1, revision %2, built %3")
        .arg(BuildInfo::Version(), BuildInfo::Revision(), BuildInfo::Date());
}

int MiniDumpHelper::Install(const char* name, const QString& publicFolder)
{
    // Stored before the handler is asked, so DumpName gives the new name even after a -1.
    m_strDumpName = name ? name : " ";
    if (!m_pHandler->Install(publicFolder, QString::fromUtf8(m_strDumpName.c_str()), Headline()))
        return -1;
    return 0;
}

int MiniDumpHelper::DoMiniDump()
{
    if (m_pHandler->WriteReport())
        std::printf("DoMiniDump OK...\n");
    return 1;
}
