/*
 * Ranks a group and key by looking them up in constant tables, one set for each settings file.
 * Find picks the group's row, and RankOf then tests the key against that row's list and, for
 * Language, against the numbered words. Nothing is stored between calls. SettingsFit and
 * SettingsSalvage take their order of removal from these ranks, so an edit to a table changes what
 * they drop.
 */
#include "System/SettingsKeys.h"

#include <cctype>
#include <cstring>

namespace {

// A key added to the program needs an entry in its group's list too; otherwise it ranks kOwnGroup
// and is dropped before the listed ones.
struct GroupKeys {
    const char* group;
    const char* const* keys;  // ends with nullptr
};

const char* const kNative[] = {"Native", nullptr};
const char* const kLanguage[] = {"LanguageCount", "CurrentLanguage", nullptr};
// "<word><n>": one key of each listed language.
const char* const kLanguageNumbered[] = {"LanguageCode", "LanguageName", "AppLanFile",
                                         "GuiLanFile",   "QtLanFile",    "StyleSheetFile", nullptr};
const char* const kFunction[] = {"UpgradeConfigPath", "MaxStreamTime", "MaxRecordTime", "FirstInstalled",
                                 "FirstSwitchToVideo", "FirstSwitchToVideo1", "FirstSwitchToVideo2",
                                 "FirstSwitchToVideo3", "FirstSwitchToVideo4", "FirstSwitchToVideo5", "TestVersion",
                                 "RealPlaySplit", "CloudRecSplit", "DevRecSplit", "TourSplitNum",
                                 "TourIntervalTime", "CurCopId", nullptr};
const char* const kDomain[] = {"ServerAddress", "ServerPort", "Https", "ApiPrefix", "ApiName", "ApiVersion",
                               "FromServer", "P2PSvr", "P2PPort", "TrustedWebOrigins", nullptr};
// Lists hold per group: realm_name is an own key here but ranks kOwnGroup under Domain.
const char* const kDomainEn[] = {"ServerAddress", "ServerPort", "Https", "ApiPrefix", "ApiName", "ApiVersion",
                                 "FromServer", "realm_name", "P2PSvr_en", "P2PPort_en", "TrustedWebOrigins",
                                 nullptr};
const char* const kWebsite[] = {"Website", "Website_en", nullptr};
// Holds just the terminator, so a walk by Listed would end at once; RankOf answers for
// WebLastingMap before it gets there.
const char* const kNoKeys[] = {nullptr};

const GroupKeys kSettingsGroups[] = {
    {"Native", kNative},   {"Language", kLanguage}, {"Function", kFunction},     {"Domain", kDomain},
    {"Domain_en", kDomainEn}, {"Website", kWebsite}, {"WebLastingMap", kNoKeys},
};

const char* const kNormalConfig[] = {"AskExitChoice", "DefaultExitChoice", "MessageVoice", "DefaultVideoScale",
                                     "DefaultStreamType", "MessagePrompt", "UnlimitTipPrompt",
                                     "AlarmNoRecordPrompt", "RefreshPrompt", "LogLevel", nullptr};
const char* const kFileConfig[] = {"CapturePath", "RecordPath", nullptr};
const char* const kLoginConfig[] = {"AutoLogin", "CurrentAccount", "CurrentPassword", "AccountList", "LoginLog",
                                    nullptr};

const GroupKeys kSystemConfigGroups[] = {
    {"NormalConfig", kNormalConfig},
    {"FileConfig", kFileConfig},
    {"LoginConfig", kLoginConfig},
};

// The match is exact, case included. nullptr means the group is not one of this file's: "Website"
// is found for kSettings but not for kSystemConfig.
const GroupKeys* Find(SettingsKeys::File file, const QByteArray& group)
{
    const bool settings = file == SettingsKeys::File::kSettings;
    const GroupKeys* begin = settings ? kSettingsGroups : kSystemConfigGroups;
    const GroupKeys* end =
        settings ? begin + sizeof(kSettingsGroups) / sizeof(*begin) : begin + sizeof(kSystemConfigGroups) / sizeof(*begin);
    for (const GroupKeys* g = begin; g != end; ++g) {
        if (group == g->group)
            return g;
    }
    return nullptr;
}

bool Listed(const char* const* keys, const QByteArray& key)
{
    for (; *keys; ++keys) {
        if (key == *keys)
            return true;
    }
    return false;
}

// "<word><n>" with n of 1 to 3 digits.
bool NumberedLanguageKey(const QByteArray& key)
{
    for (const char* const* word = kLanguageNumbered; *word; ++word) {
        const int length = static_cast<int>(std::strlen(*word));
        // "LanguageCode12" has 14 characters and the word 12, which leaves 2 digits. The bare word
        // leaves 0 and is refused, so it ranks kOwnGroup.
        const int digits = key.size() - length;
        if (digits < 1 || digits > 3 || !key.startsWith(*word))
            continue;
        bool all = true;
        // The cast matters: std::isdigit is undefined for negative values other than EOF, which a
        // plain char of a non-ASCII byte can be.
        for (int i = length; i < key.size(); ++i)
            all = all && std::isdigit(static_cast<unsigned char>(key[i]));
        if (all)
            return true;
    }
    return false;
}

}  // namespace

bool SettingsKeys::IsOwnGroup(File file, const QByteArray& group)
{
    return Find(file, group) != nullptr;
}

SettingsKeys::Rank SettingsKeys::RankOf(File file, const QByteArray& group, const QByteArray& key)
{
    const GroupKeys* own = Find(file, group);
    if (!own)
        return kForeign;
    // Tested before the key list, which is empty for this group and would give kOwnGroup. The key
    // plays no part, and SettingsSalvage::LeaveOut relies on that when it passes an empty one.
    if (group == "WebLastingMap")
        return kPageValue;
    if (Listed(own->keys, key) || (group == "Language" && NumberedLanguageKey(key)))
        return kOwnKey;
    return kOwnGroup;
}
