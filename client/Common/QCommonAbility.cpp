// QCommon's channel capability and right tests: each reads the channel's record from the
// device manager of the application object and answers from its ability words, platform or
// catalog, or from the device manager's right table.
#include <functional>

#include "Common/QCommon.h"
#include "MainFrame/QGRTClientApp.h"
#include "ZRLogicInterface.h"

namespace {

using Rule = std::function<bool(const ZRLogic::ChannelInfo_t&)>;

// Runs `rule` on a copy of the channel's record; `unknown` when the channel is not known.
template <typename Result>
Result WithChannel(int64_t iChnlUID, Result unknown, const std::function<Result(const ZRLogic::ChannelInfo_t&)>& rule)
{
    // The manager is looked up on each call and nothing is cached, so an answer follows the record
    // as it is now. A missing manager is answered just like an unknown channel.
    ZRLogic::IDeviceManager* devices = theClientApp.m_pDeviceManager;
    if (!devices)
        return unknown;
    ZRLogic::ChannelInfo_t info;
    // Zero means the record was filled in; with any other result the rule is not run, so rules may
    // rely on a filled record.
    if (devices->GetChannelInfo(iChnlUID, &info) != 0)
        return unknown;
    return rule(info);
}

// Since an unknown channel also answers false, a caller cannot tell it from a known channel that
// lacks the ability.
bool Test(int64_t iChnlUID, const Rule& rule)
{
    return WithChannel<bool>(iChnlUID, false, rule);
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// Case-sensitive substring test.
bool Contains(const std::string& abilities, const char* word)
{
    // A match inside a longer word counts too: "TCM" is found in "TCMV2". Use HasWord where a
    // longer word must not match.
    return Text(abilities).contains(QLatin1String(word), Qt::CaseSensitive);
}

// The channel's abilities first; the device's only when the channel's hold no match.
bool ChannelFirst(const ZRLogic::ChannelInfo_t& info, const char* word)
{
    return Contains(info.strChannelAbility, word) || Contains(info.strDeviceAbility, word);
}

// One of the device's comma-separated words, trimmed, equals `word`.
bool HasWord(const std::string& abilities, const char* word)
{
    // "Siren, WhiteLight" splits into "Siren" and " WhiteLight", and trimming makes the second one
    // match. "SirenV2" does not match "Siren", as whole words are compared.
    const QStringList words = Text(abilities).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& w : words) {
        if (w.trimmed() == QLatin1String(word))
            return true;
    }
    return false;
}

// The position of each word is its RightKind value, so 6 gives "Ptz". A new kind needs its word at
// the same place in this list.
const char* RightWord(int iKind)
{
    static const char* const words[] = {"Real", "RecordReplay", "Alarm", "Config",
                                        "Capture", "Recording", "Ptz", "Talk"};
    // The upper bound comes from the array itself and grows with it; a kind outside it gives null,
    // which HasRight turns into a refusal.
    if (iKind < 0 || iKind >= static_cast<int>(sizeof(words) / sizeof(words[0])))
        return nullptr;
    return words[iKind];
}

}  // namespace

bool QCommon::IsSupportPTZ(int64_t iChnlUID)
{
    // "PT" also matches every text holding "PTZ".
    return Test(iChnlUID, [](const ZRLogic::ChannelInfo_t& i) { return ChannelFirst(i, "PT"); });
}

bool QCommon::IsSupportZoomFocus(int64_t iChnlUID)
{
    return Test(iChnlUID, [](const ZRLogic::ChannelInfo_t& i) { return ChannelFirst(i, "ZoomFocus"); });
}

bool QCommon::IsSupportCloseCamera(int64_t iChnlUID)
{
    return Test(iChnlUID, [](const ZRLogic::ChannelInfo_t& i) { return ChannelFirst(i, "CloseCamera"); });
}

bool QCommon::IsSupportAudioTalk(int64_t iChnlUID)
{
    // Two platforms qualify by name alone, whatever their ability words say. The channel's own
    // abilities are not consulted here.
    return Test(iChnlUID, [](const ZRLogic::ChannelInfo_t& i) {
        return Contains(i.strDeviceAbility, "AudioTalk") || i.strPlatform == "Nimbrel" || i.strPlatform == "P2P";
    });
}

bool QCommon::IsSupportSiren(int64_t iChnlUID)
{
    // Compared as a whole word, unlike the substring tests around it, so a longer word that starts
    // with "Siren" does not count.
    return Test(iChnlUID, [](const ZRLogic::ChannelInfo_t& i) { return HasWord(i.strDeviceAbility, "Siren"); });
}

bool QCommon::IsSupportWhiteLight(int64_t iChnlUID)
{
    return Test(iChnlUID, [](const ZRLogic::ChannelInfo_t& i) { return HasWord(i.strDeviceAbility, "WhiteLight"); });
}

bool QCommon::IsSupportPlaybackByFilename(int64_t iChnlUID)
{
    return Test(iChnlUID,
                [](const ZRLogic::ChannelInfo_t& i) { return Contains(i.strDeviceAbility, "PlaybackByFilename"); });
}

bool QCommon::IsSupportPlaybackByFilename2(int64_t iChnlUID)
{
    // Both names share one rule, so a change to that rule affects the callers of either.
    return IsSupportPlaybackByFilename(iChnlUID);
}

bool QCommon::IsSupportPBSV1(int64_t iChnlUID)
{
    return Test(iChnlUID, [](const ZRLogic::ChannelInfo_t& i) { return Contains(i.strDeviceAbility, "PBSV1"); });
}

bool QCommon::IsSupportTCM(int64_t iChnlUID)
{
    // GetEncryptMode makes the same test on its own, so the two have to change together.
    return Test(iChnlUID, [](const ZRLogic::ChannelInfo_t& i) { return Contains(i.strDeviceAbility, "TCM"); });
}

bool QCommon::IsSupportDormant(int64_t iChnlUID)
{
    return Test(iChnlUID, [](const ZRLogic::ChannelInfo_t& i) { return HasWord(i.strDeviceAbility, "Dormant"); });
}

bool QCommon::IsSupportHSEncrypt(int64_t iChnlUID)
{
    return Test(iChnlUID, [](const ZRLogic::ChannelInfo_t& i) { return Contains(i.strDeviceAbility, "HSEncrypt"); });
}

bool QCommon::IsSupportAudioEncodeControlV2(int64_t iChnlUID)
{
    return Test(iChnlUID,
                [](const ZRLogic::ChannelInfo_t& i) { return Contains(i.strDeviceAbility, "AudioEncodeControlV2"); });
}

bool QCommon::IsSupportRTSV1(int64_t iChnlUID)
{
    return Test(iChnlUID, [](const ZRLogic::ChannelInfo_t& i) { return Contains(i.strDeviceAbility, "RTSV1"); });
}

bool QCommon::IsSupportTSV1(int64_t iChnlUID)
{
    return Test(iChnlUID, [](const ZRLogic::ChannelInfo_t& i) {
        // A whole-word test is needed because "RTSV1" contains "TSV1": a device listing only
        // "RTSV1" answers false here and true in IsSupportRTSV1. The words are not trimmed, so "
        // TSV1" with a leading blank does not match.
        return Text(i.strDeviceAbility).split(QLatin1Char(','), Qt::KeepEmptyParts).contains(QStringLiteral("TSV1"));
    });
}

bool QCommon::IsSupportHeaderDetect(int64_t iChnlUID)
{
    return Test(iChnlUID, [](const ZRLogic::ChannelInfo_t& i) { return ChannelFirst(i, "HeaderDetect"); });
}

bool QCommon::HasAbility(int64_t iChnlUID, const QString& strWord)
{
    // Capturing the word by reference is fine because the rule runs before Test returns. An empty
    // word is contained in every text, so it answers true for any known channel.
    return Test(iChnlUID, [&strWord](const ZRLogic::ChannelInfo_t& i) {
        return Text(i.strChannelAbility).contains(strWord, Qt::CaseSensitive) ||
               Text(i.strDeviceAbility).contains(strWord, Qt::CaseSensitive);
    });
}

bool QCommon::IsPlatform(int64_t iChnlUID, const QString& strWord)
{
    // The whole platform text must be equal, including case; a part of it is not enough.
    return Test(iChnlUID, [&strWord](const ZRLogic::ChannelInfo_t& i) { return Text(i.strPlatform) == strWord; });
}

bool QCommon::IsDoorbellDevice(int64_t iChnlUID)
{
    return Test(iChnlUID, [](const ZRLogic::ChannelInfo_t& i) { return i.strCatalog == "Doorbell"; });
}

int QCommon::GetEncryptMode(int64_t iChnlUID)
{
    return WithChannel<int>(iChnlUID, -1, [](const ZRLogic::ChannelInfo_t& i) {
        // The order decides for a device that lists both words: "HSEncrypt,TCM" gives 3, not 1.
        if (Contains(i.strDeviceAbility, "TCM"))
            return 3;
        if (Contains(i.strDeviceAbility, "HSEncrypt"))
            return 1;
        return 0;
    });
}

bool QCommon::HasRight(int64_t iChnlUID, int iKind)
{
    // The kind is turned into the word the manager expects. An invalid kind or a missing manager
    // refuses the right.
    const char* word = RightWord(iKind);
    ZRLogic::IDeviceManager* devices = theClientApp.m_pDeviceManager;
    if (!word || !devices)
        return false;
    // The -1 stands in the department's place and asks for a grant from any of them.
    return devices->HasChannelRight(-1, iChnlUID, word);
}

bool QCommon::IsDeviceEncryptMode(const QString& strDeviceId)
{
    ZRLogic::IDeviceManager* devices = theClientApp.m_pDeviceManager;
    if (!devices)
        return false;
    // Only the value 1 counts as encrypted; every other result, an error code included, gives
    // false.
    return devices->GetDeviceEncryptMode(strDeviceId.toUtf8().constData()) == 1;
}

void QCommon::GetDeviceIdAndChannelName(int64_t iChnlUID, QString* pDeviceId, QString* pChannelName)
{
    // Test serves only to fetch the record, and its answer is dropped. The caller is not told
    // about an unknown channel, so it should set both texts beforehand. Either pointer may be null
    // when that text is not wanted.
    Test(iChnlUID, [pDeviceId, pChannelName](const ZRLogic::ChannelInfo_t& i) {
        if (pDeviceId)
            *pDeviceId = Text(i.strDeviceId);
        if (pChannelName)
            *pChannelName = Text(i.strDisplayName);
        return true;
    });
}

int QCommon::CloudRecordTypeToInt(const QString& strType)
{
    static const struct {
        const char* text;
        int value;
    } types[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"1001", 1001}, {"1004", 1004}, {"2000", 2000}};
    // The text must match exactly, so "01" is not taken as 1.
    for (const auto& t : types) {
        if (strType == QLatin1String(t.text))
            return t.value;
    }
    // Every other text, an empty one included, falls back to 1000.
    return 1000;
}

QString QCommon::RecordTypeToText(int iType)
{
    // This is not the reverse of CloudRecordTypeToInt: it takes 1 and 2, so that function's result
    // 1001 would give "1000" here.
    if (iType == 1)
        return QStringLiteral("1001");
    if (iType == 2)
        return QStringLiteral("1004");
    return QStringLiteral("1000");
}

void QCommon::ClassifyAlarmType(const QString& strType, bool* pFirst, bool* pSecond)
{
    // Both flags are cleared first, so an unknown type leaves them false and no earlier value
    // survives. Either pointer may be null.
    if (pFirst)
        *pFirst = false;
    if (pSecond)
        *pSecond = false;
    // These types set both flags: "human" gives true and true.
    static const char* const both[] = {"videoMotion", "human", "doorbell", "tamper", "motionDetect", "call"};
    for (const char* type : both) {
        if (strType == QLatin1String(type)) {
            if (pFirst)
                *pFirst = true;
            if (pSecond)
                *pSecond = true;
            return;
        }
    }
    // The storage types set only the first flag: "storageEmpty" gives true and false.
    if (strType == QLatin1String("storageEmpty") || strType == QLatin1String("storageAbnormal")) {
        if (pFirst)
            *pFirst = true;
    }
}

int64_t QCommon::InvalidId64()
{
    return -1;
}
