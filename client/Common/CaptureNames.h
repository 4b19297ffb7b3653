#pragma once
// CaptureNames: the base name of a snapshot or a local recording (and its cover picture): the
// stamp of the moment, or "<stamp>_2", "<stamp>_3" ... when that name is taken. A name is taken
// when anything at all stands under it with one of the extensions (looked at in the folder
// opened once, without following a link: a dangling link or a hard link takes the name as a file
// does), or when this object gave it out already for the same stamp (two captures in one
// millisecond). The player makes the file new under the name and refuses it when something came
// to stand there meanwhile.
// Threads: the GUI thread (one object per engine).
#include <QString>
#include <QStringList>

#include <set>

class CaptureNames {
public:
    QString FreeBase(const QString& strFolder, const QString& strStamp, const QStringList& extensions);

private:
    QString m_strLastStamp;
    std::set<QString> m_given;  // folder + "/" + name given out under m_strLastStamp
};
