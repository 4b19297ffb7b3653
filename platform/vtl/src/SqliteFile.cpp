#include "vtl/SqliteFile.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <iterator>
#include <vector>

#include "vtl/AsideCopies.h"
#include "vtl/DPrintLog.h"

namespace vtl {

namespace {

// The files SQLite keeps beside a database.
const char* const kCompanions[] = {"-journal", "-wal", "-shm"};

bool Exists(const std::string& path) {
    struct stat st = {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Reads the schema: what every statement needs first. SQLITE_OK on a sound file (an empty
// one too), SQLITE_BUSY or SQLITE_LOCKED while another connection holds it.
int Probe(sqlite3* db) {
    return sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
}

}  // namespace

bool SqliteFile::IsDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string SqliteFile::SetAside(const std::string& path, const char* logName) {
    const std::string aside = AsideCopies::FreeName(path);
    if (std::rename(path.c_str(), aside.c_str()) != 0) {
        // Cannot be moved: it goes, so that it is not read again.
        if (std::remove(path.c_str()) != 0 && Exists(path)) {
            VTL_LOG(logName, 6, "%s is damaged and can be neither set aside nor removed", path.c_str());
            return std::string();
        }
        for (const char* suffix : kCompanions) {
            std::remove((path + suffix).c_str());
        }
        return "(removed)";
    }
    // Its journal belongs to it: left here, SQLite would play it into the new file.
    for (const char* suffix : kCompanions) {
        const std::string companion = path + suffix;
        if (Exists(companion) && std::rename(companion.c_str(), (aside + suffix).c_str()) != 0) {
            std::remove(companion.c_str());
        }
    }
    // Only the newest copies stay, so that a file damaged on every start does not fill the folder.
    const int pruned = AsideCopies::Prune(path, std::vector<std::string>(std::begin(kCompanions), std::end(kCompanions)));
    if (pruned > 0) {
        VTL_LOG(logName, 4, "%d older damaged copies of %s removed (the newest %d kept)", pruned, path.c_str(),
                AsideCopies::kMaxCopies);
    }
    return aside;
}

sqlite3* SqliteFile::Open(const std::string& path, const char* logName, bool* pMadeAgain) {
    if (pMadeAgain) {
        *pMadeAgain = false;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open(path.c_str(), &db);
    if (rc == SQLITE_OK) {
        rc = Probe(db);
        if (!IsDamage(rc)) {
            return db;
        }
    }
    const std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // sqlite3_open hands back a handle even on failure; it must be closed.
    sqlite3_close(db);
    db = nullptr;
    if (!IsDamage(rc)) {
        VTL_LOG(logName, 6, "cannot open %s: %s", path.c_str(), why.c_str());
        return nullptr;
    }
    const std::string aside = SetAside(path, logName);
    if (aside.empty()) {
        return nullptr;
    }
    VTL_LOG(logName, 6, "%s is damaged (%s): kept as %s, made again", path.c_str(), why.c_str(),
            aside.c_str());
    if (pMadeAgain) {
        *pMadeAgain = true;
    }
    rc = sqlite3_open(path.c_str(), &db);
    if (rc == SQLITE_OK && !IsDamage(rc = Probe(db))) {
        return db;
    }
    VTL_LOG(logName, 6, "cannot make %s again: %s", path.c_str(),
            db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close(db);
    return nullptr;
}

}  // namespace vtl
