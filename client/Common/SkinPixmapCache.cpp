/*
 * Shares loaded pixmaps through a list searched by path or pointer, where Acquire counts users up
 * and Release counts them down to deletion, so the two calls must pair up.
 */
#include "Common/SkinPixmapCache.h"

#include <QPixmap>
#include <list>

namespace {

// Created empty before main runs; entries live while a dialog holds them.
std::list<SkinPixmapEntry>& Entries()
{
    static std::list<SkinPixmapEntry> entries;
    return entries;
}

}  // namespace

bool SkinPixmapCache::Acquire(const QString& path, QPixmap*& pixmap)
{
    // An earlier pointer in pixmap is overwritten without being released, so a caller changing
    // skins must keep the old one and release it itself.
    pixmap = nullptr;
    if (path.isEmpty())
        return false;
    for (SkinPixmapEntry& entry : Entries()) {
        if (entry.path == path) {
            ++entry.refCount;
            pixmap = entry.pixmap;
            return true;
        }
    }
    auto* loaded = new QPixmap;
    if (!loaded->load(path)) {
        delete loaded;
        return false;
    }
    Entries().push_back(SkinPixmapEntry{loaded, path, 1});
    pixmap = loaded;
    return true;
}

void SkinPixmapCache::Release(const QPixmap* pixmap)
{
    if (!pixmap)
        return;
    auto& entries = Entries();
    for (auto it = entries.begin(); it != entries.end();) {
        // The count drops only on the matching entry, because && stops at the first false part.
        // erase already returns the next entry, so ++it must be skipped.
        if (it->pixmap && it->pixmap == pixmap && --it->refCount == 0) {
            delete it->pixmap;
            it = entries.erase(it);
            continue;
        }
        ++it;
    }
}

int SkinPixmapCache::RefCount(const QString& path)
{
    for (const SkinPixmapEntry& entry : Entries()) {
        if (entry.path == path)
            return entry.refCount;
    }
    return 0;
}

int SkinPixmapCache::EntryCount()
{
    return static_cast<int>(Entries().size());
}
