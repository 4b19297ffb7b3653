#pragma once
// TilePictures: the shipped pictures the workbench tiles draw (the backgrounds chosen by
// application id, the working tag), each decoded once and shared by every tile that draws it
// (a QImage shares its pixels between copies): a thousand tiles hold one copy of each picture,
// not one each, and building them decodes nothing after the first.
//
// Only the program's own files are asked for (WorkbenchLayout names them), by path from the
// program's folder; the cache holds at most kMaxPictures of them (a new one beyond that starts
// it afresh). A file that cannot be read gives a null picture, and it is tried again at the
// next ask.
//
// GUI thread only (no lock).
#include <QImage>
#include <QString>

class TilePictures {
public:
    static constexpr int kMaxPictures = 16;

    static QImage Get(const QString& strPath);
};
