/*
 * Makes and removes the picture saved beside a downloaded record. Claim comes first: it has m_file
 * hold the record's folder, and Save and Remove then name the picture by its bare file name. A
 * write that fails removes the unfinished picture.
 */
#include "Monitor/Playback/DownloadPictureFile.h"

#include <unistd.h>

#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "Monitor/Playback/RecordListRules.h"

namespace {
std::string LocalName(const QString& path)
{
    return QFileInfo(path).fileName().toLocal8Bit().toStdString();
}
}  // namespace

DownloadPictureFile::DownloadPictureFile(const QString& strRecordPath)
    : m_strRecordPath(strRecordPath), m_strPicturePath(RecordListRules::ThumbnailPath(strRecordPath))
{
}

bool DownloadPictureFile::Claim()
{
    if (!m_file.HoldFolder(QFileInfo(m_strRecordPath).path().toLocal8Bit().toStdString()))
        return false;
    // The record's own name is never taken from a file already there; a part file or a picture
    // the program left behind is moved out of the way when it is made.
    return m_file.IsFree(LocalName(m_strRecordPath)) &&
           m_file.MayTake(LocalName(m_strRecordPath + QStringLiteral(".part"))) &&
           m_file.MayTake(LocalName(m_strPicturePath));
}

bool DownloadPictureFile::Save(const QByteArray& bytes)
{
    const std::string name = LocalName(m_strPicturePath);
    // Cleared first, so that a failing Make is explained by m_file's reason and not by an earlier
    // write's.
    m_strWhy.clear();
    const int fd = m_file.Make(name, 0, 0666);
    if (fd < 0)
        return false;
    qint64 written = 0;
    // A write may take fewer bytes than asked, so the loop goes on from there; an interrupted call
    // is repeated, and a write of 0 bytes is reported as a full disk.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_strWhy = QStringLiteral("the picture could not be written: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC)));
            ::close(fd);
            m_file.Remove(name);
            return false;
        }
        written += n;
    }
    // Some file systems report a failed write only at close, so its answer decides the save too.
    if (::close(fd) != 0) {
        m_strWhy = QStringLiteral("the picture could not be written: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        m_file.Remove(name);
        return false;
    }
    return true;
}

void DownloadPictureFile::Remove()
{
    m_file.Remove(LocalName(m_strPicturePath));
}
