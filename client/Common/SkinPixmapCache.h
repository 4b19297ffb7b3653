#pragma once
// The process-wide cache of dialog skins: one picture per path, shared by every dialog that
// uses it and counted, so a skin is decoded once while any dialog holds it and freed when the
// last one lets go. A failed load leaves no entry, so the next dialog tries the file again.
// GUI thread only (no lock).
#include <QString>

class QPixmap;

// One cached skin.
struct SkinPixmapEntry {
    QPixmap* pixmap = nullptr;  // owned by the entry
    QString path;               // the file it was loaded from (the key)
    int refCount = 0;           // dialogs that currently hold it
};

class SkinPixmapCache {
public:
    // The skin of `path` with one more reference: true and the shared picture, or false and
    // null for an empty path or a file that cannot be loaded.
    static bool Acquire(const QString& path, QPixmap*& pixmap);
    // Gives back one reference on `pixmap`; the last one frees the picture and its entry.
    // Null releases nothing.
    static void Release(const QPixmap* pixmap);
    // Inspection: the references held on `path` (0 when it has no entry) and the entry count.
    static int RefCount(const QString& path);
    static int EntryCount();
};
