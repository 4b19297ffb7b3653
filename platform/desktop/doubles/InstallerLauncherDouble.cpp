/*
 * Records each start before answering, so a failing start is listed too.
 */
#include "InstallerLauncherDouble.h"

namespace desktop {

bool InstallerLauncherDouble::StartDetached(const QString& program, const QStringList& arguments)
{
    m_starts.append({program, arguments});
    return m_answer;
}

}  // namespace desktop
