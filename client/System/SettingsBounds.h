#pragma once
// SettingsBounds: what the program takes from a settings file. A file that is empty, larger
// than kMaxFileBytes, binary (a NUL byte, or not UTF-8), cut off (its last line without a line
// break: the program's own writes always end in one) or holding a line that is neither a
// comment, a [group] nor a key=value line is damaged: the program starts from the shipped file
// instead. Every count or size read from a sound file is brought into its range before use,
// and a text longer than its place is taken as missing (its default).
//
// The values embedded pages keep ("WebLastingMap" of Settings.ini) have bounds of their own, far
// below the file's cap, so that no page can grow the file past it: at most kMaxWebLastingKeys
// keys, a value of at most kMaxWebLastingValueBytes (UTF-8), and all of them together at most
// kMaxWebLastingBytes of the file (WebLastingBytes: what one key and value take there at most).
//
// Pure functions: any thread (QSystem calls them on the GUI thread).
#include <QByteArray>
#include <QString>
#include <QtGlobal>

class SettingsBounds {
public:
    static constexpr qint64 kMaxFileBytes = qint64{4} << 20;
    static constexpr int kMaxLanguages = 64;           // LanguageCount, CurrentLanguage
    static constexpr int kMaxSeconds = 24 * 3600;      // MaxStreamTime, MaxRecordTime
    static constexpr int kMaxPort = 65535;
    static constexpr int kMaxLogLevel = 6;
    static constexpr int kMaxTextChars = 256;          // addresses, accounts, ids, file names
    static constexpr int kMaxPathChars = 4096;         // folders and files
    static constexpr int kMaxSecretChars = 4096;       // the remembered password (encrypted)
    static constexpr int kMaxAccounts = 64;            // AccountList entries
    static constexpr int kMaxLoginLogChars = 64 * 1024;
    static constexpr int kMaxWebLastingKeys = 1024;
    static constexpr int kMaxWebLastingValueBytes = 64 * 1024;
    static constexpr qint64 kMaxWebLastingBytes = qint64{1} << 20;

    // Why the file's content is damaged; empty when it is sound.
    static QString Damage(const QByteArray& content);

    // value when lo <= value <= hi, else fallback.
    static int Count(int value, int lo, int hi, int fallback);
    // A split of the video windows: one of the grid's counts, else fallback (a split of 0
    // would leave a grid without cells).
    static int Split(int value, int fallback);
    // text when it has at most maxChars characters, else fallback.
    static QString Text(const QString& text, int maxChars, const QString& fallback = QString());
    // The most bytes the line "key=value" of a page value takes in the file as the INI writer
    // writes it (escapes, quotes, the line break); never less than the line itself.
    static qint64 WebLastingBytes(const QString& key, const QString& value);
};
