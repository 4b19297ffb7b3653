#pragma once
// SettingsSalvage: what can be kept of a damaged settings file (SettingsBounds::Damage). The
// file is read line by line and each flaw costs only its own line, never the rest:
//  - a line that is not UTF-8 or holds a NUL or another control character, a line that is
//    neither a comment, a group nor a setting and a line longer than kMaxLineBytes (no setting
//    of the program's own is that long) are left out; a last line without a line break is read
//    as any other (a whole one is kept, one cut off while it was written goes);
//  - a flawed group line (one that starts with '[' but is left out) takes the settings after
//    it along, up to the next sound group line: they never land in another group;
//  - a UTF-8 byte-order mark at the top of the file is skipped, as the settings reader does;
//  - whatever lies past the first kMaxScanBytes bytes of the file is not read;
//  - of the settings kept, the program's own come first when the bounds force a choice
//    (SettingsKeys: its own keys, then the page values within their own bounds, then other
//    keys of its groups, then other groups), together at most SettingsBounds::kMaxWrittenBytes
//    besides the page values;
//  - settings of the shipped file (Fill) fill in the keys the person's file lacks.
// The text made passes SettingsBounds::Damage as sound (or is empty when nothing was kept),
// holds the program's own groups first, each group once, the lines of a group in file order.
//
// Holds at most the bounds' worth of lines of each rank, never the file. One object per file
// salvaged; any thread (QSystem uses it on the GUI thread while it opens the settings files).
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QVector>
#include <QtGlobal>
#include <vector>

#include "System/SettingsKeys.h"

class QIODevice;

class SettingsSalvage {
public:
    static constexpr qint64 kMaxScanBytes = qint64{64} << 20;
    static constexpr int kMaxLineBytes = 512 * 1024;

    struct Result {
        QByteArray text;            // the lines kept, each ending in a line break
        int iLinesLeftOut = 0;      // lines of the person's file left out, but page values
        int iPageValuesLeftOut = 0; // page values left out by their bounds
        bool bCutOff = false;       // the last line had no line break and was left out
        bool bScanCut = false;      // the file goes on past kMaxScanBytes
    };

    explicit SettingsSalvage(SettingsKeys::File file);

    // The person's file (open for reading), from its current position.
    void Take(QIODevice* file);
    // The shipped file: its settings of keys that Take found no line of.
    void Fill(QIODevice* file);
    // The text of what is kept, and what was left out.
    Result Finish() const;

private:
    struct Kept {
        int iGroup;
        int iRank;
        qint64 iBytes;  // the line, and its group line as if it stood alone
        QByteArray line;
    };

    void Read(QIODevice* file, bool bShipped);
    // Keeps a setting line of the current group, within its rank's bounds.
    void Keep(const QByteArray& line, bool bShipped);
    // Counts a line of the person's file left out; bEnded false: it was the last line, without
    // its line break.
    void LeaveOut(bool bShipped, bool bEnded = true);
    int GroupIndex(const QByteArray& name);

    SettingsKeys::File m_file;
    QVector<QByteArray> m_groups;  // names as found, the keys before any group line as ""
    QHash<QByteArray, int> m_groupIndex;
    std::vector<Kept> m_kept;
    qint64 m_rankBytes[SettingsKeys::kRanks] = {};
    int m_pageKeys = 0;
    QSet<QByteArray> m_personKeys;  // "<group>\n<key>" of every setting line of the person's file
    // The group the lines read belong to; kFlawedGroup after a flawed group line.
    static constexpr int kFlawedGroup = -1;
    int m_currentGroup = 0;
    Result m_result;  // what reading left out
};
