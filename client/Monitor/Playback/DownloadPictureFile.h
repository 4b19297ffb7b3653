#pragma once
// DownloadPictureFile: the picture a cloud record download saves beside the record (the record's
// name with ".jpg"). The record's folder is held from the start, so the picture is made and
// removed where the record's part file is, wherever that folder goes meanwhile: a download that
// ends without its record takes its picture with it, also from a folder renamed or moved. Before
// a download starts, the names it takes (the record's, its part file's, the picture's) are looked
// at: one another program holds (a link, another's file) fails the download with a reason a
// person can read, rather than having a file written through it. The picture itself is made new
// (vtl::FreshFile), never written through a link or a name that was there first.
// Threads: GUI thread.
#include <QByteArray>
#include <QString>

#include <vtl/FreshFile.h>

class DownloadPictureFile {
public:
    // The record file the download writes (its picture's name follows from it).
    explicit DownloadPictureFile(const QString& strRecordPath);

    // Holds the record's folder and looks at the names the download takes; false with Why()
    // when one is held by something the download must not take.
    bool Claim();
    // Makes the picture with these bytes; false with Why().
    bool Save(const QByteArray& bytes);
    // Removes the picture made, through the folder held, while its name still leads to it.
    void Remove();

    const QString& PicturePath() const { return m_strPicturePath; }
    QString Why() const { return m_strWhy.isEmpty() ? QString::fromStdString(m_file.Why()) : m_strWhy; }

private:
    const QString m_strRecordPath;
    const QString m_strPicturePath;
    vtl::FreshFile m_file;
    QString m_strWhy;  // a failed write's reason (the others are m_file's)
};
