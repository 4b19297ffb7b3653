/*
 * Keeps the arguments of the first Install and refuses further ones until Uninstall.
 */
#include "CrashHandlerDouble.h"

#include "desktop/SignalSafeText.h"

namespace desktop {

bool CrashHandlerDouble::Install(const QString& folder, const QString& baseName, const QString& headline)
{
    ++m_installs;
    // A refused call still counts in Installs but leaves the stored texts unchanged.
    if (m_bInstalled)
        return false;
    m_folder = folder;
    m_baseName = baseName;
    m_headline = headline;
    m_bInstalled = true;
    return true;
}

bool CrashHandlerDouble::WriteReport(char* path, size_t size)
{
    ++m_reports;
    if (path && size > 0)
        SignalSafeText(path, size).Add("");
    return m_bInstalled && m_bReportResult;
}

}  // namespace desktop
