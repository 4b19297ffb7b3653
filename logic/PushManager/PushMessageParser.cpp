#include "PushManager/PushMessageParser.h"

#include "vtl/Json.h"
#include "vtl/JsonText.h"

namespace ZRLogic {

namespace {

constexpr int kJsonStackLimit = 64;

// A member that is absent or null reads as the JSON library's default (0 or empty);
// present with another type makes the element unusable.
bool ReadText(const vtl::Json::Value& alert, const char* szKey, std::string& out) {
    const vtl::Json::Value& v = alert[szKey];
    if (v.isNull()) {
        out.clear();
        return true;
    }
    if (!v.isString())
        return false;
    out = v.asString();
    return true;
}

bool ReadInt64(const vtl::Json::Value& alert, const char* szKey, int64_t& out) {
    const vtl::Json::Value& v = alert[szKey];
    if (v.isNull()) {
        out = 0;
        return true;
    }
    if (!v.isIntegral() || !v.isInt64())
        return false;
    out = v.asInt64();
    return true;
}

bool ReadInt32(const vtl::Json::Value& alert, const char* szKey, int& out) {
    const vtl::Json::Value& v = alert[szKey];
    if (v.isNull()) {
        out = 0;
        return true;
    }
    if (!v.isIntegral() || !v.isInt())
        return false;
    out = v.asInt();
    return true;
}

std::string Styled(const vtl::Json::Value& v) {
    vtl::Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    return vtl::Json::writeString(builder, v) + "\n";
}

// Fills one record from an alert object; false when a member it reads has the wrong type.
bool FillRecord(const vtl::Json::Value& alert, PushMessage_t& rec) {
    rec.strAlertJson = Styled(alert);
    if (!ReadInt64(alert, "msgId", rec.iMsgId) || !ReadText(alert, "msgType", rec.strMsgType) ||
        !ReadInt64(alert, "msgTime", rec.iMsgTime) || !ReadText(alert, "msgTitle", rec.strMsgTitle) ||
        !ReadText(alert, "msgBody", rec.strMsgBody))
        return false;
    if (PushMessageParser::IsAlarmType(rec.strMsgType)) {
        return ReadText(alert, "msgDeviceId", rec.strDeviceId) &&
               ReadInt32(alert, "msgChannelId", rec.iChannelId) &&
               ReadText(alert, "msgChannelName", rec.strChannelName) &&
               ReadText(alert, "msgToken", rec.strToken) && ReadText(alert, "msgPicUrl", rec.strPicUrl) &&
               ReadText(alert, "msgRemark", rec.strRemark);
    }
    if (PushMessageParser::IsOnlineType(rec.strMsgType) || PushMessageParser::IsOfflineType(rec.strMsgType)) {
        return ReadText(alert, "msgDeviceId", rec.strDeviceId) &&
               ReadInt32(alert, "msgChannelId", rec.iChannelId);
    }
    return true;
}

}  // namespace

bool PushMessageParser::IsAlarmType(const std::string& strType) {
    return strType == "videoMotion" || strType == "human";
}

bool PushMessageParser::IsOnlineType(const std::string& strType) {
    return strType == "online";
}

bool PushMessageParser::IsOfflineType(const std::string& strType) {
    return strType == "offline" || strType == "offlineNotify";
}

int PushMessageParser::Parse(const char* szText, size_t uLength, bool bAlarmPushEnable, Result& out) {
    out = Result();
    if (!szText)
        return -1;
    vtl::Json::Value root;
    if (!vtl::JsonText::Read(szText, uLength, &root, vtl::JsonReadOptions::Lenient(kJsonStackLimit)))
        return -1;  // not JSON, or nested deeper than the limit
    if (!root.isArray()) {
        out.iSkipped = 1;
        return 0;
    }
    for (vtl::Json::ArrayIndex i = 0; i < root.size(); ++i) {
        const vtl::Json::Value& element = root[i];
        if (!element.isObject() || !element["content"].isObject() ||
            !element["content"]["alert"].isObject() || !element["content"]["alert"].isMember("msgType")) {
            ++out.iSkipped;
            continue;
        }
        const vtl::Json::Value& alert = element["content"]["alert"];
        PushMessage_t rec;
        // A muted alarm is passed over alone: the messages after it in the same delivery (system
        // messages, a device going on- or offline) are still used, not lost with it.
        if (!FillRecord(alert, rec) || (IsAlarmType(rec.strMsgType) && !bAlarmPushEnable)) {
            ++out.iSkipped;
            continue;
        }
        out.vecMessages.push_back(std::move(rec));
    }
    return 0;
}

}  // namespace ZRLogic
