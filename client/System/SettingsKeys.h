#pragma once
// SettingsKeys: which groups and keys of the two settings files the program writes are its own,
// so that when a damaged file cannot be kept whole the person's own settings are kept first.
// A setting's rank says what goes first (a lower rank is kept before a higher one):
//  - kOwnKey: a key the program reads or writes, in its group (the cloud address, the language,
//    the splits, the sign-in);
//  - kPageValue: a value an embedded page keeps ("WebLastingMap" of Settings.ini), bounded on
//    its own (SettingsBounds);
//  - kOwnGroup: any other key of one of the program's groups;
//  - kForeign: keys of any other group, and keys before the first group line.
//
// Pure functions: any thread (QSystem calls them on the GUI thread).
#include <QByteArray>

class SettingsKeys {
public:
    enum class File { kSettings, kSystemConfig };
    enum Rank { kOwnKey = 0, kPageValue = 1, kOwnGroup = 2, kForeign = 3 };
    static constexpr int kRanks = 4;

    // group: the name between the brackets; key: the text before '=' (both trimmed). An empty
    // group means the keys before the first group line.
    static Rank RankOf(File file, const QByteArray& group, const QByteArray& key);
    static bool IsOwnGroup(File file, const QByteArray& group);
};
