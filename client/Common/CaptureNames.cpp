#include "Common/CaptureNames.h"

#include <algorithm>

#include <vtl/FreshFile.h>

QString CaptureNames::FreeBase(const QString& strFolder, const QString& strStamp,
                               const QStringList& extensions) {
    if (strStamp != m_strLastStamp) {
        m_strLastStamp = strStamp;
        m_given.clear();
    }
    vtl::FreshFile folder;
    const bool held = folder.HoldFolder(strFolder.toLocal8Bit().toStdString());
    // A folder that answers no look (not searchable) would take every name: the stamp is then
    // given, and the player says why it failed.
    constexpr int kMostTries = 1000;
    for (int n = 1;; ++n) {
        const QString base = n == 1 ? strStamp : QStringLiteral("%1_%2").arg(strStamp).arg(n);
        const bool taken = std::any_of(extensions.begin(), extensions.end(), [&](const QString& ext) {
            const QString name = base + ext;
            // A folder that cannot be opened takes no name here: the player says why it failed.
            return m_given.count(strFolder + QLatin1Char('/') + name) != 0 ||
                   (held && !folder.IsFree(name.toLocal8Bit().toStdString()));
        });
        if (taken && n < kMostTries)
            continue;
        for (const QString& ext : extensions)
            m_given.insert(strFolder + QLatin1Char('/') + base + ext);
        return base;
    }
}
