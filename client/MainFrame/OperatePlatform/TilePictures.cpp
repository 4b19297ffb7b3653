#include "MainFrame/OperatePlatform/TilePictures.h"

#include <QFileInfo>
#include <QHash>

namespace {

QHash<QString, QImage>& Pictures()
{
    static QHash<QString, QImage> pictures;
    return pictures;
}

}  // namespace

QImage TilePictures::Get(const QString& strPath)
{
    // By the file itself: the program's relative paths follow its current folder.
    const QString key = QFileInfo(strPath).absoluteFilePath();
    QHash<QString, QImage>& pictures = Pictures();
    const auto found = pictures.constFind(key);
    if (found != pictures.constEnd())
        return found.value();
    QImage picture(strPath);
    if (picture.isNull())
        return picture;
    if (pictures.size() >= kMaxPictures)
        pictures.clear();  // never with the program's own few; tiles keep the pictures they hold
    pictures.insert(key, picture);
    return picture;
}
