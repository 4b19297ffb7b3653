#pragma once
// File helpers of the widget library.
#include <QString>
#include <QStringList>

namespace KTGUI {

class KTFile {
public:
    // Any thread. Reads every listed file of `folder` (names relative to it) and returns their
    // texts (UTF-8) joined in name order, each followed by a line break, so that the joined
    // text is the same on every machine whatever order the folder listing gave. Files that
    // cannot be read are skipped.
    static QString ReadAll(const QStringList& fileNames, const QString& folder);
};

}  // namespace KTGUI
