#pragma once
// SettingsFit: an opened settings file measured as the INI writer will write it back
// (SettingsBounds::WrittenBytes), so that the program never writes a file its next start calls
// damaged: a file whose settings take more than SettingsBounds::kMaxWrittenBytes besides the page
// values, or whose page values pass their own bounds, is damaged (Excess); a salvaged file is
// brought within them (Trim), the settings of the highest rank (SettingsKeys) left out first.
//
// GUI thread only (like IniConfig).
#include <QString>
#include <QtGlobal>

#include "System/SettingsKeys.h"

class IniConfig;

class SettingsFit {
public:
    struct Tally {
        qint64 iWrittenBytes = 0;  // every setting and group but the page values
        qint64 iPageBytes = 0;
        int iPageKeys = 0;
    };

    static Tally Measure(IniConfig* ini, SettingsKeys::File file);
    // Why the tally passes the bounds; empty when it is within them.
    static QString Excess(const Tally& tally);
    // Removes settings until the file is within bounds: the highest rank first, of one rank the
    // last keys first. The number removed (nothing is written: the caller syncs).
    static int Trim(IniConfig* ini, SettingsKeys::File file);
};
