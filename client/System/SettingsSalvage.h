#pragma once
// SettingsSalvage: what can be kept of a settings file that is too large to load
// (SettingsBounds::kMaxFileBytes). Such a file is no longer loaded whole, but the person's own
// settings in it (the cloud's address, the language, the remembered sign-in) are not given up
// for the bytes something else put there: the file is read line by line and a sound file is
// made of what fits the bounds:
//  - every group line, and every setting line of the program's own groups, as long as the
//    whole stays under the file's cap;
//  - of the embedded pages' values ("WebLastingMap"), the first ones within the pages' bounds
//    (SettingsBounds: count and bytes); the others are left out;
//  - nothing else: a line longer than kMaxLineBytes (no setting of the program's own is that
//    long), a line that is not UTF-8 or holds a NUL, a line that is neither a comment, a group
//    nor a setting, and whatever lies past the first kMaxScanBytes bytes of the file.
// The text made passes SettingsBounds::Damage as sound (or is empty when nothing was kept).
//
// Pure but for reading the device it is given: any thread (QSystem calls it on the GUI thread
// while it opens the settings files).
#include <QByteArray>
#include <QtGlobal>

class QIODevice;

class SettingsSalvage {
public:
    static constexpr qint64 kMaxScanBytes = qint64{64} << 20;
    static constexpr int kMaxLineBytes = 512 * 1024;

    struct Result {
        QByteArray text;        // the lines kept, each ending in a line break
        int iLinesLeftOut = 0;  // setting lines of the program's own groups left out
        int iPageValuesLeftOut = 0;
        bool bScanCut = false;  // the file goes on past kMaxScanBytes
    };

    // Reads `file` (open for reading) from its current position.
    static Result Salvage(QIODevice* file);
};
