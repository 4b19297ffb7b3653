#pragma once
// SettingsFile: the files that settings name by text (the style sheet, the translations) are read
// only from the program's own folders and only when they are what they claim: a setting holds a
// plain file name (no folder part, not "." or ".."), which is looked up in the folder its kind of
// file lives in, and a file is read only when it is a regular file under its size cap, checked on
// the opened file itself (a FIFO or a device is never waited on). Anything else falls back to the
// file the program ships, with a log line.
//
// Pure functions but for the reads and the log: any thread (start-up calls them on the GUI thread).
#include <QByteArray>
#include <QString>
#include <QtGlobal>

class SettingsFile {
public:
    static constexpr qint64 kMaxStyleSheetBytes = qint64{4} << 20;
    static constexpr qint64 kMaxTranslationBytes = qint64{16} << 20;

    // Whether name is a plain file name: not empty, no '/' or '\\', not "." or "..".
    static bool IsPlainName(const QString& name);
    // name when it is a plain file name, else shipped (logged with the setting's key); empty when
    // neither is one.
    static QString NameOrShipped(const char* key, const QString& name, const QString& shipped);
    // Reads the file at path into *bytes when it is a regular file of at most maxBytes; false,
    // with *why (when given) saying what it is instead, otherwise.
    static bool ReadRegular(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* why = nullptr);
};
