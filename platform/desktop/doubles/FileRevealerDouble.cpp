/*
 * Records files and folders handed over; a file the file manager refuses is not listed.
 */
#include "FileRevealerDouble.h"

namespace desktop {

bool FileRevealerDouble::ShowItem(const QString& fileUrl)
{
    if (!m_fileManager)
        return false;
    m_shown << fileUrl;
    return true;
}

bool FileRevealerDouble::OpenFolder(const QString& folder)
{
    m_folders << folder;
    return true;
}

}  // namespace desktop
