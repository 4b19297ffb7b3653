#pragma once
// SqliteFile: opening the system's SQLite files, every one of which can be made again from
// scratch (the organisation caches fill again from the cloud, read marks start over). A file
// whose content is damaged (not a database, or its schema unreadable: SQLITE_NOTADB,
// SQLITE_CORRUPT) is set aside under a name of its own, "<file>.damaged-<yyyyMMdd-HHmmss>" (as a
// damaged settings file is: AsideCopies, which keeps only the newest copies), with its journal
// and write-ahead files beside it, and an empty file is made in its place: once per call,
// logged at the failure level under the caller's name. A file another connection holds locked is not damaged: it is opened as it is, and its
// statements fail until the lock goes (the callers go on without it).
//
// Threads: any (the caller's; one call touches only the files of its path).
#include <string>

struct sqlite3;

namespace vtl {

class SqliteFile {
public:
    // Opens the file at path (made when missing); null when it cannot be opened, also after
    // setting a damaged one aside. *pMadeAgain (when given) tells whether it was. The caller
    // closes the connection (sqlite3_close).
    static sqlite3* Open(const std::string& path, const char* logName, bool* pMadeAgain = nullptr);
    // Whether an SQLite result code says the file's content is damaged.
    static bool IsDamage(int code);
    // Sets the file at path aside (its connections closed by the caller): the new name, or ""
    // when it could be neither renamed nor removed. A file that cannot be renamed is removed.
    static std::string SetAside(const std::string& path, const char* logName);
};

}  // namespace vtl
