#pragma once
// SettingsBounds: what the program takes from a settings file. A file that is empty, larger
// than kMaxFileBytes, binary (a NUL byte, or not UTF-8), holding a control character or a line
// that is neither a comment, a [group] nor a key=value line is damaged (when that line is the
// last one and has no line break, the file was cut off): the program keeps what it can of it
// line by line (SettingsSalvage). Files as editors save them are read as the settings reader
// reads them: a UTF-8 byte-order mark at the top is no part of the first line, lines may end
// in CRLF, and a whole last line needs no line break. Every count or size read from a sound
// file is brought into its range before use, and a text longer than its place is taken as
// missing (its default).
//
// What the program writes back stays below the cap too: the settings of a file, measured as
// the INI writer writes them (WrittenBytes: escapes, quotes, list separators), take at most
// kMaxWrittenBytes besides the page values, which leaves room for the page values' own bounds
// and for what the program's own keys grow by while it runs. A file measured larger is
// damaged as well.
//
// The values embedded pages keep ("WebLastingMap" of Settings.ini) have bounds of their own, far
// below the file's cap, so that no page can grow the file past it: at most kMaxWebLastingKeys
// keys, a value of at most kMaxWebLastingValueBytes (UTF-8), and all of them together at most
// kMaxWebLastingBytes of the file (WebLastingBytes: what one key and value take there at most).
//
// Pure functions: any thread (QSystem calls them on the GUI thread).
#include <QByteArray>
#include <QString>
#include <QVariant>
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
    // What the program's own keys may grow by while it runs (paths, the account list, the
    // login log), written back after the file was measured.
    static constexpr qint64 kRunningRoomBytes = qint64{512} << 10;
    static constexpr qint64 kMaxWrittenBytes = kMaxFileBytes - kMaxWebLastingBytes - kRunningRoomBytes;

    // The UTF-8 byte-order mark some editors write at the top of a file.
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

    // Why the file's content is damaged; empty when it is sound.
    static QString Damage(const QByteArray& content);
    // content without the byte-order mark at its top, when it has one.
    static QByteArray WithoutByteOrderMark(const QByteArray& content);
    // Whether a line (without its '\n') holds a control character other than a tab, or a
    // carriage return before its end. The writer never writes one (it escapes them), and the
    // reader's escapes would take up to four times the room when written back.
    static bool HasControl(const QByteArray& line);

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
    // The most bytes the INI writer takes for the setting "key" (the part after the group,
    // escaped as the writer escapes keys) with this value, its line break included.
    static qint64 WrittenBytes(const QString& key, const QVariant& value);
    // The most bytes the writer takes for the line "[group]" and the blank line after it.
    static qint64 GroupBytes(const QString& group);
};
